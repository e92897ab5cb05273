// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/korvo.hpp"

#include <cassert>
#include <cmath>

#include "common/file_write.hpp"
#include "data/int_text.hpp"

namespace tallix::data {

KorvoTables korvo_tables(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows() && X.cols() >= 1);
  const Index K = X.cols();
  const Index S = K - 1;
  const Index g = effX.cols();
  KorvoTables t;
  // Each table has S rows per group. With g = 2 and K = 4, S = 3 and the tables have 6 rows.
  t.a = Mat::Zero(S * g, S);
  t.b = Vec::Zero(S * g);
  t.c = Mat::Zero(S * g, S);
  t.d = Mat::Zero(S * g, S);
  for (Index h = 0; h < X.rows(); ++h) {
    // A value of -1 left after the scan means the animal was never caught.
    Index first = -1;
    Index last = -1;
    for (Index o = 0; o < K; ++o) {
      if (X(h, o) > 0) {
        first = first < 0 ? o : first;
        last = o;
      }
    }
    // Never caught, or first caught at the last occasion: no cohort.
    if (first < 0 || first >= S) {
      continue;
    }
    for (Index k = 0; k < g; ++k) {
      const double e = effX(h, k);
      // A history with a zero count adds nothing to any table.
      if (e == 0) {
        continue;
      }
      // With S = 3, group k = 1 and first = 0, the row is r = 3.
      const Index r = k * S + first;
      t.b(r) += std::abs(e);
      for (Index o = first + 1; o < K; ++o) {
        if (X(h, o) > 0) {
          // A recapture at occasion o goes to column o - 1, so first = 0 and seen again at 2 adds
          // to a(r, 1).
          t.a(r, o - 1) += std::abs(e);
        }
      }
      if (last < S) {
        t.c(r, last) += std::abs(e);
        // A negative count marks animals removed at their last capture; d adds -e, so it stays
        // positive.
        if (e < 0) {
          t.d(r, last) -= e;
        }
      }
    }
  }
  return t;
}

std::string korvo_text(const KorvoTables& tables, Index k) {
  const Index S = tables.a.cols();
  // The rows of group k must exist in the tables.
  assert(k >= 0 && (k + 1) * S <= tables.a.rows());
  std::string out;
  detail::append_int(out, S);
  out += " \n";
  for (Index i = 0; i < S; ++i) {
    detail::append_count(out, tables.b(k * S + i));
    out += "  ";
  }
  out += '\n';
  for (const Mat* m : {&tables.a, &tables.c, &tables.d}) {
    for (Index i = 0; i < S; ++i) {
      // Starting at j = i writes only the upper triangle, so line i holds S - i values.
      for (Index j = i; j < S; ++j) {
        detail::append_count(out, (*m)(k * S + i, j));
        out += "  ";
      }
      out += '\n';
    }
  }
  return out;
}

Status w_korvo(const std::filesystem::path& path, const KorvoTables& tables, Index k) {
  return write_file_atomic(path, korvo_text(tables, k));
}

}  // namespace tallix::data
