// SPDX-License-Identifier: GPL-3.0-or-later
// Column layout of the component result tables of the single-state tests: one row per
// occasion, whole numbers and statistics held as doubles.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"
#include "gof/contingency.hpp"

namespace tallix::gof {

// Tables of 2 x 2 components (TEST3.SR, TEST2.CT), 11 columns. When df = 0 every column
// after df is 0.
enum Col2x2 : Index {
  k22_component = 0,  // occasion number (1-based)
  k22_df,             // 1 when the table has four positive totals and was tested, else 0
  k22_z,              // signed statistic
  k22_lor,            // log odds ratio (0.5 added to every cell)
  k22_se_lor,         // its standard error
  k22_chi2,           // Pearson statistic, or the exact-test equivalent
  k22_g2,             // G2, or the exact-test equivalent
  k22_low,            // number of low expected values
  k22_p_chi2,         // p-value of chi2
  k22_p_cochran,      // continuity-corrected p-value
  k22_p_g2,           // p-value of G2
  k22_columns
};

// Tables of 2 x K components (TEST3.SM, TEST2.CL), 7 columns, after pooling.
enum Col2xK : Index {
  k2k_component = 0,  // occasion number (1-based)
  k2k_df,             // df of the pooled table, 0 when not tested
  k2k_chi2,
  k2k_g2,
  k2k_low,
  k2k_p_chi2,
  k2k_p_g2,
  k2k_columns
};

// The table one component was tested on, for the result model: the counts as tested
// (after pooling) and, when sparse columns were merged, which ones, in words.
struct TestedTable {
  Mat observed;
  std::string pooled;             // e.g. "pooled: next captures at occasions 8-10 merged"; empty if none
  std::vector<std::string> rows;  // what each row and column of `observed` holds
  std::vector<std::string> cols;
};
using TestedTables = std::vector<TestedTable>;

// The words of TestedTable::pooled for a 2 x K table pooled by pool2k_tracked whose input
// column c stands for occasion first_occasion + c (1-based); `what` names the columns
// ("next captures at occasions"). Empty when nothing was merged.
std::string pooling_note(const Pooled2k& pooled, int first_occasion, const char* what);

// The names of the columns of such a pooled table: "occasion 5", or "occasions 5-7" for
// merged ones. Empty for an all-zero table (no spans).
std::vector<std::string> occasion_columns(const Pooled2k& pooled, int first_occasion);

// True when both rows and both columns of a 2 x 2 table have a positive total.
bool four_positive_totals(const Mat& table);

// (columns with a positive total - 1) (rows with a positive total - 1), 0 for an
// all-zero table: the df of a pooled 2 x K table.
int pooled_df(const Mat& table);

// Stores a tested 2 x 2 table in row `row` of a Col2x2 table (the component number is
// set by the caller).
void store_component(Mat& result, Index row, const X222& u);

// Stores a tested 2 x K table in row `row` of a Col2xK table.
void store_component(Mat& result, Index row, const X2& u);

}  // namespace tallix::gof
