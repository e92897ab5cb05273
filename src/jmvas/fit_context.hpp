// SPDX-License-Identifier: GPL-3.0-or-later
// Structure shared by the AS and JMV model fits: dimensions, parameter layout on the
// biological and link scales, the link functions both ways, packed m-array cells and the
// observed multisite m-array of one group.
//
// Notation: s sites, K occasions, T = K - 1 intervals, C = T(T+1)/2 packed cells. Indices
// in code are 0-based (site r = 0..s-1, interval t = 0..T-1); anything printed keeps the
// 1-based meaning.
//
// Biological vector B (length npar):
//   phi block  B[r + s*u + s^2*t]          phi(r, u, t): from site r at occasion t+1 to site
//                                            u at occasion t+2 (1-based occasions)
//   AS p       B[nphi + u + s*t]           p(u, t): capture in site u at occasion t+2
//   JMV p      B[nphi + r + s*u + s^2*t]   p(r, u, t): same, for an animal that was in r
// The last nfix = s (AS) or s^2 (JMV) entries, the capture probabilities of the last
// occasion, are fixed to 1. The link-scale vector has the same layout; the minimiser works
// on the free part b = its first npar - nfix entries (the full link vector is b followed by
// nfix ones). The constraint matrix of the model is the identity, so the selections of
// free and fixed positions are plain leading and trailing ranges.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "gofms/group_view.hpp"

namespace tallix::jmvas {

// Receives console diagnostic lines; may be empty (lines are then dropped).
using ConsoleFn = std::function<void(const std::string&)>;

// The model fitted.
enum class Model { AS = 0, JMV = 2 };

// Dimensions of one model.
// In 64 bits: s^2 T passes 2^31 for dimensions a file can announce; the command loop
// refuses such fits before they start, by the memory they would need.
struct ModelCounts {
  Index intervals = 0;  // T = K - 1
  Index nphi = 0;       // s^2 T
  Index ncapture = 0;   // s T (AS) or s^2 T (JMV)
  Index npar = 0;       // nphi + ncapture
  Index nfix = 0;       // s (AS) or s^2 (JMV): fixed capture probabilities of the last occasion
  Index nfree() const { return npar - nfix; }
};

// Counts of a model with ns sites and nc occasions.
ModelCounts model_counts(int ns, int nc, Model model);

// The observed multisite m-array of one group, packed as the fits read it.
struct MArray {
  Mat R;                         // s x T releases: R(a, t) animals released in site a at occasion t
  Vec m;                         // s^2 C first recaptures, m[a + s*b + s^2*c] for packed cell c
  Vec never;                     // s T released and never seen again, never[a + s*t]
  std::vector<int> first_row;    // T entries: first release occasion with a count in column j
                                 // (j itself when none before j); first_row[0] = -1
  std::vector<int> last_column;  // T entries: last column of row i that can hold a count
};

// The m-array of histories X with one count column eff and s sites, packed: the program's
// m-array (gof::marraymsite) of this group, where each pair of consecutive captures (t, u)
// of a history adds |count| to R(X(t), t) and to the cell (X(t), X(u), packed_cell(T, t, u - 1));
// its last capture t < K adds the count to R when it is positive (animals removed at their
// last capture are not released). never = R minus the
// row sums of m. Rows without capture add nothing. Writes "Calcul des m-array effectue" to
// the console as an unnamed result is displayed. Preconditions: X holds 0..s, eff.size() ==
// X.rows(), K >= 2.
MArray packed_marray(const HistoryMatrix& X, const Vec& eff, int s, const ConsoleFn& console);

// Packed cell of (release occasion i, next capture at occasion j + 1), 0-based, for
// 0 <= i <= j < T: i(2T - i - 1)/2 + j. Row i holds j = i..T-1 contiguously.
inline Index packed_cell(Index T, Index i, Index j) { return i * (2 * T - i - 1) / 2 + j; }

// Number of packed cells with T intervals: T(T+1)/2.
inline Index packed_cells(Index T) { return T * (T + 1) / 2; }

// The state of one fit: its model and the observed m-array, built afresh for each fit
// and never shared with the program's own m-array.
struct FitContext {
  int ns = 0;
  int nc = 0;
  Model model = Model::AS;
  ModelCounts counts;
  MArray data;
  std::vector<Index> counted_cells;  // positions of m with a non-zero count
  std::vector<Index> counted_never;  // positions of never with a non-zero count

  int T() const { return counts.intervals; }
  Index ncell() const { return packed_cells(T()); }
  int nfree() const { return counts.nfree(); }
};

// Sets up the fit of one model on one group: counts, observed m-array (with its console
// line). Uses his, eff (one group), ns and nc of the view (one group, one cohort).
// Preconditions: data.nc >= 2 == data.his.cols(); data.ns = max(max(data.his)) (0 gives a
// model without parameters).
FitContext make_fit_context(const gofms::GroupView& data, Model model, const ConsoleFn& console);

// Inverse logit, element by element, after clipping to +-log(2^52 - 1):
// inverse_logit(x) = exp(x) / (1 + exp(x)).
Mat inverse_logit(const Mat& P);

// Generalised inverse logit of each column of an s x n matrix of link values, death the
// reference category: after clipping to +-log((1 - s eps)/eps),
// result(u, c) = exp(V(u, c)) / (1 + sum_v exp(V(v, c))). s = V.rows().
Mat generalised_inverse_logit(const Mat& V);

// Generalised logit of the s transition probabilities of one departure site:
// result(u) = logprot(b(u)) - logprot(1 - sum(b)), logprot(v) = log(max(v, eps)) (log(eps)
// for v <= eps, so sums >= 1 and values 0 still map to finite numbers).
Vec generalised_logit(const Vec& b);

// Logit of probabilities, element by element: logprot(q) - logprot(1 - q).
Mat logit(const Mat& q);

// Full biological vector from the free link-scale vector b (b.size() == nfree): the
// generalised inverse logit per departure site and interval for phi, the inverse logit
// for capture probabilities, and exactly 1 for the fixed ones.
Vec biological_vector(const FitContext& ctx, const Vec& b);

// Same into a buffer of npar doubles (no allocation; the hot path of the objective).
void biological_vector_into(const FitContext& ctx, const double* b, double* B);

// Full link-scale vector from a full biological vector B (B.size() == npar), through
// generalised_logit per departure site and interval and logit for capture probabilities.
Vec link_vector(const FitContext& ctx, const Vec& B);

}  // namespace tallix::jmvas
