// SPDX-License-Identifier: GPL-3.0-or-later
// Test M: for each occasion t = 2..K-2, do the animals at large but not caught at t
// (released before t, next seen after t: the mixtures, one row per site of that release)
// behave afterwards like a mixture of the animals caught and released at t in the various
// sites (the bases)? The mixture model is fitted by maximum likelihood and tested with a
// Pearson chi-square statistic.
#pragma once

#include <optional>
#include <string>

#include "common/types.hpp"
#include "gofms/console.hpp"
#include "gofms/group_view.hpp"
#include "gofms/results.hpp"

namespace tallix::gofms {

// Bounds on the work of one occasion: merges of the pooling, passes of each inner loop of
// the fit, rounds of its outer loop.
inline constexpr int k_max_testm_pooling_passes = 10'000;
inline constexpr int k_max_fit_passes = 10'000;
inline constexpr int k_max_fit_rounds = 10'000;

// Multisite m-array of histories his (n x K) with counts eff, a = max(max(his)) sites:
// (K-1)*a rows, row (t-1)*a + (u-1) for release occasion t = 1..K-1 and site u, and
// (K-1)*a + 2 columns:
//   0: number released at (t, u);
//   1 + (j-2)*a + (v-1), j = 2..K: released at (t, u) and next caught at occasion j in site v;
//   last: total of the recapture columns of the row.
// Losses on capture: a history with count c releases |c| animals at every capture that is
// followed by another and max(c, 0) at its last capture, and adds |c| to its recapture
// cells (a negative count means the animals were removed at the last capture only).
// Histories without any capture are left out.
Mat multimarray(const HistoryMatrix& his, const Vec& eff);

// Starting values of the fit for M (ni categories x nk groups, the nj bases first):
//   A = [identity(nj), ones(nj, nk - nj) / nj],
//   P(i, j) = (M(i, j) + 1) / (totk(j) + ni), j < nj, totk the column totals of M.
struct MixtureStart {
  Mat A;  // nj x nk
  Mat P;  // ni x nj
};
MixtureStart init(const Mat& M, int nj);

// Cressie-Read power-divergence statistic of observed O and expected E (same length):
// stats::power_divergence under the name Test M has always used (no rule of its own).
// With lambda = 1 and expected counts adding up to the observed ones by group this is
// Pearson's chi-square.
double gof(double lambda, const Vec& observes, const Vec& theoriques);

// Test M pooling of a table whose last a rows are the bases (the other rows mixtures).
// With E = expvalct(table) and (nline, ncol) its smallest cell, while E(nline, ncol) < 2:
// a cell in a base row forces a merge of columns, otherwise columns are merged when
// (total of row nline) / columns > (total of column ncol) / rows, else rows. The table
// never gets below a + 1 rows or a + 1 columns: when columns cannot be merged for a base
// cell, the base rows are disregarded in the search for a low cell; when neither
// dimension can shrink, pooling ends with the console line "pooling maximal". A merge
// adds the column (row) with the smallest total, first on ties, into column ncol (row
// nline) and deletes it; base rows are never merged. Reaching max_passes writes a
// console line and sets stopped.
struct TestMPooled {
  Mat table;
  bool stopped = false;
  TableLabels labels;  // the names given, with every merge recorded
};
TestMPooled pool_testm(Mat table, int a, const Console& console, int max_passes = k_max_testm_pooling_passes,
                       TableLabels labels = {});

// Maximum-likelihood fit of the mixture model to M (ni x nk, bases first): each group g
// follows Q(:, g) = P * A(:, g), the bases' probabilities P (ni x nj, columns summing to
// 1) weighted by A (nj x nk, columns summing to 1, the first nj columns the identity).
// Alternates damped Newton passes on each base's probabilities with fixed-point passes
// on the mixture weights until a pass over the bases changes nothing (criterion 1e-7).
// Each inner loop stops after max_passes passes and the outer loop after max_rounds
// rounds; the fit then keeps the estimates reached and converged is false.
struct MixtureFit {
  Mat P;
  Mat A;
  Mat Q;
  bool converged = true;
  // Set by best_mixture_fit: the log-likelihood (mixture_loglik) of this fit and of the
  // defined start's, and how the fit was found when it is not the defined start's.
  double loglik = 0;
  double defined_loglik = 0;
  std::string found_by;
};

// The fit from the given starting values.
MixtureFit fit_mixture_from(const Mat& M, int nj, MixtureStart start, int max_passes = k_max_fit_passes,
                            int max_rounds = k_max_fit_rounds);

// The fit from the defined start, init(M, nj).
MixtureFit fit_mixture(const Mat& M, int nj, int max_passes = k_max_fit_passes, int max_rounds = k_max_fit_rounds);

// Multinomial log-likelihood of the counts M under the model probabilities Q: the sum of
// M(i, g) log Q(i, g) over the cells with M(i, g) != 0 (-Inf when such a cell has Q = 0).
double mixture_loglik(const Mat& M, const Mat& Q);

// The fit of highest likelihood among the fit from the defined start, the fits from
// further starts that differ in the mixture weights only (for each base b, every mixture
// at 0.9 on b, then at 0.7 on b, the rest shared equally by the other bases; none with
// one base), and the EM fit from the defined start. The passes of fit_mixture can stop
// where a weight has reached 0 although the likelihood is higher away from it; another
// start, or EM, which never sets a positive value to 0, reaches the maximum. A further
// fit from the passes counts only when it converged. It replaces the defined start's fit
// only when its log-likelihood is higher by more than 1e-6 (1 + |log-likelihood|):
// where the defined start reaches the maximum, its fit stays, to the last digit.
MixtureFit best_mixture_fit(const Mat& M, int nj, int max_passes = k_max_fit_passes, int max_rounds = k_max_fit_rounds);

// A cell that holds observations while its fitted model probability is numerically zero
// (below 2^-26): Pearson's statistic would divide by next to nothing.
struct ZeroExpectedCell {
  Index category = 0;  // row of M, 0-based
  Index group = 0;     // column of M, 0-based
  double observed = 0;
  double expected = 0;  // totk(group) Q(category, group)
};

// The first such cell, column by column; none when every observed cell has a model
// probability of at least 2^-26.
std::optional<ZeroExpectedCell> zero_expected_cell(const Mat& M, const Mat& Q);

// The Test M row of occasion t for the table M (ni categories x nk groups, the nj bases
// first) and its fit. Console: "the fit did not converge at occasion <t>" when a bound
// was reached; a line naming the further start when it gave the fit. When a cell holding
// observations has an expected count of numerically zero (zero_expected_cell) the
// occasion is not computable: the console line "Test M not computable at occasion <t>:
// ..." names the cell and the row is {NaN, NaN, 0, t}, which the sums leave out.
// Otherwise X2 = gof(1, M, E) with E(i, g) = totk(g) Q(i, g), df = (nk - nj)(ni - nj),
// p-value 1 - chisquared_prob(X2, df).
results::Component testm_component(const Mat& M, int nj, const MixtureFit& fit, int t, const Console& console);

// The Test M table of occasion t (2 <= t <= K-2) from the multisite m-array: 2a rows,
// the mixtures (released at 1..t-1 in site u, next seen after t; rows 0..a-1) then the
// bases (released at t in site u; rows a..2a-1); (K - t) a columns, the occasion t + d and
// site v of the next capture, column (d - 1) a + (v - 1).
Mat testm_table(const Mat& marray, int t, int a);

// Some base row (the last a rows of a mixture table) has no animal: the mixture model
// has nothing to mix.
bool basis_missing(const Mat& table, int a);

// A mixture table (mixture rows, then the a base rows last) pooled by pool_testm, fitted
// by best_mixture_fit and tested by testm_component, with the console lines of testmbis
// ("occasion :<t>, last column ..." and the pooled table under the name "data"). The row
// carries the pooled table's labels and what pooling merged.
results::Component test_mixture_table(const Mat& table, int a, int t, TableLabels labels, const Console& console);

// The row of an occasion that is not tested: {NaN, NaN, 0, t} with the reason.
results::Component unavailable_occasion(int t, std::string why);

// Test M of the group in view, one row per occasion t = 2..K-2 (none when K < 4), with
// a = max(max(view.his)) sites. Per occasion the console receives either "unavailable,
// at least one basis is missing, at occasion <t>" (some site released at t has no animal
// seen again), or the pooling notes, "occasion :<t>, last column : 1 for basis and 0 for
// mixture" with the pooled table (last column 1 on base rows) under the name "data",
// then the table is fitted by best_mixture_fit and tested by testm_component.
Components testmbis(const GroupView& view, const Console& console);

}  // namespace tallix::gofms
