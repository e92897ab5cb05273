// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test2.hpp"

#include <cmath>

#include "gof/contingency.hpp"
#include "gof/listing.hpp"
#include "gof/result.hpp"

namespace tallix::gof {

Mat test2ct(const Mat& m, TestedTables* tables) {
  const Index km1 = m.rows();
  const Index components = std::max<Index>(km1 - 2, 0);
  Mat result = Mat::Zero(components, k22_columns);
  for (Index row = 0; row < components; ++row) {
    const Index i = row + 1;  // 0-based occasion of the component
    result(row, k22_component) = static_cast<double>(i + 1);
    const Index later = km1 - i - 1;  // columns c = i+1..km1-1
    Mat table(2, 2);
    table(0, 0) = m.block(0, i, i, 1).sum();
    table(0, 1) = m.block(0, i + 1, i, later).sum();
    table(1, 0) = m(i, i);
    table(1, 1) = m.block(i, i + 1, 1, later).sum();
    if (four_positive_totals(table)) {
      store_component(result, row, x222(table, k_low_expected));
    }
    if (tables != nullptr) {
      tables->push_back({table,
                         {},
                         {"missed at the occasion", "caught at it"},
                         {"next caught at the next occasion", "next caught later"}});
    }
  }
  return result;
}

Mat test2cl(const Mat& m, TestedTables* tables) {
  const Index km1 = m.rows();
  const Index components = std::max<Index>(km1 - 3, 0);
  Mat result = Mat::Zero(components, k2k_columns);
  for (Index row = 0; row < components; ++row) {
    const Index i = row + 1;
    result(row, k2k_component) = static_cast<double>(i + 1);
    const Index later = km1 - i - 1;
    Mat table(2, later);
    table.row(0) = m.block(0, i + 1, i, later).colwise().sum();
    table.row(1) = m.block(i, i + 1, 1, later);
    const Pooled2k pooled = pool2k_tracked(table, k_low_expected);
    if (pooled_df(pooled.table) > 0) {
      store_component(result, row, x2(pooled.table, k_low_expected));
    }
    if (tables != nullptr) {
      // Column c of component i's table: next capture at occasion i + 2 + c.
      const int component = static_cast<int>(i + 1);
      tables->push_back({pooled.table,
                         pooling_note(pooled, component + 2, "next captures at occasions"),
                         {"missed at the occasion", "caught at it"},
                         occasion_columns(pooled, component + 2)});
    }
  }
  return result;
}

Lines strt2_ct(int gg, const Mat& result) { return render_test2ct(test2ct_result(gg, result)); }

Lines strt2_cl(int gg, const Mat& result) { return render_test2cl(test2cl_result(gg, result)); }

}  // namespace tallix::gof
