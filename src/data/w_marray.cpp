// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/w_marray.hpp"

#include <cassert>
#include <vector>

#include "common/file_write.hpp"
#include "common/text.hpp"

namespace tallix::data {

// Each (i, a) line starts with an empty vector: first R, then the m cells for j running from i to
// k - 1 with sites inner, so lines get shorter as i grows. With k = 2 and s = 2, the i = 0 lines
// hold 5 values and the i = 1 lines hold 3.
std::string marray_file_bytes(const MArray& marray, int l) {
  assert(l >= 0 && l < marray.g);
  std::string out = format_values("%d %d", {static_cast<double>(marray.K), static_cast<double>(marray.s)});
  out += '\n';
  const int k = marray.releases();
  std::vector<double> values;
  for (int i = 0; i < k; ++i) {
    for (int a = 0; a < marray.s; ++a) {
      values.clear();
      values.push_back(marray.r_at(a, i, l));
      for (int j = i; j < k; ++j) {
        for (int b = 0; b < marray.s; ++b) {
          values.push_back(marray.m_at(a, b, i, j, l));
        }
      }
      out += format_values("%d ", values);
      out += '\n';
    }
  }
  return out;
}

Status w_marray(const std::filesystem::path& path, const MArray& marray, int l) {
  return write_file_atomic(path, marray_file_bytes(marray, l));
}

}  // namespace tallix::data
