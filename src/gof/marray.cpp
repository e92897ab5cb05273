// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/marray.hpp"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/stop.hpp"
#include "common/text.hpp"
#include "gof/captures.hpp"

namespace tallix::gof {

data::MArray marraymsite(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  data::MArray out;
  // An empty X, or one with no capture, gives s = 0, which makes R empty, so the function returns
  // straight after sizing.
  out.s = X.size() == 0 ? 0 : X.maxCoeff();
  out.K = static_cast<int>(X.cols());
  out.g = static_cast<int>(effX.cols());
  const size_t s = static_cast<size_t>(out.s);
  const size_t k = static_cast<size_t>(out.releases());
  const size_t g = static_cast<size_t>(out.g);
  // All three arrays are flat and addressed with the strides below. Their sizes are products, so
  // any zero dimension (s, releases or groups) empties them.
  out.R.assign(s * k * g, 0.0);
  out.never.assign(s * k * g, 0.0);
  out.m.assign(s * s * k * k * g, 0.0);
  if (out.R.empty()) {
    return out;
  }

  const int K = out.K;
  const int ng = out.g;
  // Strides of R (site, occasion, group) and m (site, site, occasion, occasion, group).
  const size_t r_occ = s;
  const size_t r_grp = s * k;
  const size_t m_site2 = s;
  const size_t m_occ = s * s;
  const size_t m_occ2 = s * s * k;
  const size_t m_grp = s * s * k * k;
  for (Index r = 0; r < X.rows(); ++r) {
    // Row r starts at r * K in X and at r * ng in effX, which holds only because both matrices are
    // row-major.
    const std::int32_t* h = X.data() + r * K;  // both matrices are row-major
    const double* e = effX.data() + r * ng;
    int prev = -1;  // occasion of the previous capture of this row, -1 before the first
    for_each_capture(h, K, [&](int t) {
      if (prev >= 0) {
        // A capture followed by another one is always a release, whatever the sign.
        const size_t a = static_cast<size_t>(h[prev] - 1);
        const size_t b = static_cast<size_t>(h[t] - 1);
        const size_t ri = a + r_occ * static_cast<size_t>(prev);
        // Occasion t of the next capture is stored in column t - 1 of m. Since t > prev >= 0, the
        // column index is never negative.
        const size_t mi = a + m_site2 * b + m_occ * static_cast<size_t>(prev) + m_occ2 * static_cast<size_t>(t - 1);
        for (int l = 0; l < ng; ++l) {
          // Zero counts are skipped. A negative count still adds its magnitude here, because the
          // animal was released before this later capture.
          if (e[l] != 0) {
            const double ae = std::abs(e[l]);
            out.R[ri + r_grp * static_cast<size_t>(l)] += ae;
            out.m[mi + m_grp * static_cast<size_t>(l)] += ae;
          }
        }
      }
      // Updated after the pair is counted, so each capture is paired only with the one that
      // follows it.
      prev = t;
    });
    // A last capture at the final occasion (prev = K - 1) releases nothing that could be
    // recaptured, so it is left out.
    if (prev >= 0 && prev < K - 1) {
      // The last capture releases only the animals not removed there.
      const size_t ri = static_cast<size_t>(h[prev] - 1) + r_occ * static_cast<size_t>(prev);
      for (int l = 0; l < ng; ++l) {
        // Only positive counts are added: a negative count marks removal at this last capture, so
        // nothing is released.
        if (e[l] > 0) {
          out.R[ri + r_grp * static_cast<size_t>(l)] += e[l];
        }
      }
    }
  }

  for (int l = 0; l < ng; ++l) {
    for (int i = 0; i < out.releases(); ++i) {
      // Checked once per group and release occasion, so a stop request can end the loop between
      // blocks.
      throw_if_stop_requested();  // a large m-array takes long
      for (int a = 0; a < out.s; ++a) {
        double caught = 0;
        for (int j = 0; j < out.releases(); ++j) {
          for (int b = 0; b < out.s; ++b) {
            caught += out.m_at(a, b, i, j, l);
          }
        }
        // never is released minus recaptured at any later site and occasion. For example, R = 10
        // with 3 and 2 recaptured gives never = 5. The m entries for j < i stay zero, so summing
        // every j is harmless.
        out.never_at(a, i, l) = out.r_at(a, i, l) - caught;
      }
    }
  }
  return out;
}

std::vector<Mat> single_site_view(const data::MArray& marray) {
  const Index k = marray.releases();
  std::vector<Mat> view(static_cast<size_t>(marray.g), Mat::Zero(k, k));
  // With no site there is no site 1 to read, so the zero matrices are returned as they are.
  if (marray.s == 0) {
    return view;
  }
  for (int l = 0; l < marray.g; ++l) {
    for (Index i = 0; i < k; ++i) {
      for (Index j = 0; j < k; ++j) {
        // Only the site 1 to site 1 entries are copied; entries for any other site are not in the
        // view.
        view[static_cast<size_t>(l)](i, j) = marray.m_at(0, 0, static_cast<int>(i), static_cast<int>(j), l);
      }
    }
  }
  return view;
}

Lines marray_listing(const data::MArray& marray, const std::vector<int>& groups) {
  Lines lines;
  const int k = marray.releases();
  std::vector<double> row;
  for (int group : groups) {
    // Group numbers are 1-based in the listing and 0-based in storage.
    assert(group >= 1 && group <= marray.g);
    const int l = group - 1;
    for (int i = 0; i < k; ++i) {
      for (int a = 0; a < marray.s; ++a) {
        row.clear();
        // Each line holds the release count first, then the recaptures with occasion j outer and
        // site b inner, matching the m stride order.
        row.push_back(marray.r_at(a, i, l));
        for (int j = 0; j < k; ++j) {
          for (int b = 0; b < marray.s; ++b) {
            row.push_back(marray.m_at(a, b, i, j, l));
          }
        }
        lines.push_back(format_values("%4d", row));
        // Checked once per line, so a long listing can be stopped part way.
        throw_if_stop_requested();
      }
    }
    // The 34 dashes close each group whatever s or K is.
    lines.emplace_back(34, '-');
  }
  return lines;
}

}  // namespace tallix::gof
