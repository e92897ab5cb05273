// SPDX-License-Identifier: GPL-3.0-or-later
// The components of the single-state tests as values of the result model: one
// results::Component per occasion, with the table it was tested on, and the sums the
// listings and the global test take over them.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"
#include "gof/contingency.hpp"
#include "results/result.hpp"

namespace tallix::gof {

using results::Components;

// The words of a pooled component's note for a 2 x K table pooled by pool2k_tracked whose
// input column c stands for occasion first_occasion + c (1-based); `what` names the
// columns ("next captures at occasions"). Empty when nothing was merged.
std::string pooling_note(const Pooled2k& pooled, int first_occasion, const char* what);

// The names of the columns of such a pooled table: "occasion 5", or "occasions 5-7" for
// merged ones. Empty for an all-zero table (no spans).
std::vector<std::string> occasion_columns(const Pooled2k& pooled, int first_occasion);

// True when both rows and both columns of a 2 x 2 table have a positive total.
bool four_positive_totals(const Mat& table);

// (columns with a positive total - 1) (rows with a positive total - 1), 0 for an
// all-zero table: the df of a pooled 2 x K table.
int pooled_df(const Mat& table);

// The component of `occasion` (1-based) on the 2 x 2 table `table` whose rows and columns
// hold what `rows` and `cols` name. A table with four positive totals is tested with x222:
// df 1, the Pearson (or exact-equivalent) statistic, G2, z, LOR and its S.E., low, and the
// p-values; "exact" when some expected value was low. Any other table is not computable,
// with the reason and every figure absent (low 0). The component keeps the table and its
// expected counts.
results::Component component_2x2(int occasion, const Mat& table, std::vector<std::string> rows,
                                 std::vector<std::string> cols);

// The component of `occasion` on a 2 x K table pooled by pool2k_tracked, whose input
// column c stands for occasion first_column_occasion + c. Tested with x2 when the pooled
// table has df > 0 ("pooled", or "pooled-exact", when columns were merged, with the merge
// in the note); otherwise not computable, with the reason (and the merge, if any).
results::Component component_2xk(int occasion, const Pooled2k& pooled, int first_column_occasion,
                                 std::vector<std::string> rows);

// The sums over the tested components (not-computable ones are left out), each added in
// component order: df, statistic (chi2), G2, signed statistic (z), LOR, and over the
// tables with a log odds ratio (S.E. > 0) their count; the sum of the squared S.E.
struct ComponentSums {
  double df = 0;
  double chi2 = 0;
  double g2 = 0;
  double z = 0;
  double lor = 0;
  double lor_count = 0;
  double se_squared = 0;
};
ComponentSums sum_components(const Components& components);

}  // namespace tallix::gof
