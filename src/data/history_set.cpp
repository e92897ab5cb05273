// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history_set.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallix::data {

std::string group_name(const HistorySet& d, Index j) {
  const auto k = static_cast<std::size_t>(j - 1);
  // A name is returned only while group_names holds exactly one entry per group; a list of another
  // length gives every group an empty name. The j >= 1 test comes before k is used.
  return j >= 1 && static_cast<Index>(d.group_names.size()) == d.g() && k < d.group_names.size() ? d.group_names[k]
                                                                                                 : std::string();
}

DataFacts compute_facts(const HistoryMatrix& X, const CountMatrix& effX) {
  DataFacts f;
  // The storage pointers and shapes are recorded so that facts() can tell later whether these
  // facts still belong to the matrices.
  f.x_data = X.data();
  f.eff_data = effX.data();
  f.N = X.rows();
  f.K = X.cols();
  f.g = effX.cols();
  // The largest byte of X, 16 bytes at a time where the processor has vector instructions.
  State most = 0;
  const State* x = X.data();
  const Index n = X.size();
  Index k = 0;
#if defined(__SSE2__)
  __m128i top = _mm_setzero_si128();
  // Each pass takes the unsigned byte maximum of 16 lanes at once. With n = 37, two passes cover
  // 32 bytes, and the scalar loop below covers the other 5 (or every byte without SSE2).
  for (; k + 16 <= n; k += 16) {
    top = _mm_max_epu8(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k)));
  }
  // The buffer is aligned to 16 because _mm_store_si128 needs an aligned address.
  alignas(16) State lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), top);
  for (const State lane : lanes) {
    most = std::max(most, lane);
  }
#endif
  for (; k < n; ++k) {
    most = std::max(most, x[k]);
  }
  f.max_site = most;
  f.magnitude.assign(static_cast<std::size_t>(effX.cols()), 0);
  for (Index i = 0; i < effX.rows(); ++i) {
    for (Index l = 0; l < effX.cols(); ++l) {
      const Count c = effX(i, l);
      // The readers refuse -2^63, the only count without a 64-bit magnitude.
      const auto m = static_cast<std::uint64_t>(c < 0 ? -c : c);
      std::uint64_t& total = f.magnitude[static_cast<std::size_t>(l)];
      // Once a group total reaches UINT64_MAX it stays there, since any later nonzero addition
      // overflows again.
      if (__builtin_add_overflow(total, m, &total)) {
        total = UINT64_MAX;
      }
    }
  }
  return f;
}

std::shared_ptr<const DataFacts> HistorySet::facts() const {
  auto held = m_facts.get();
  // Cached facts are reused only while both storage pointers and all three shapes match. Anything
  // else, including no facts yet, recomputes them and stores the result for the next call.
  if (!held || held->x_data != X.data() || held->eff_data != effX.data() || held->N != X.rows() ||
      held->K != X.cols() || held->g != effX.cols()) {
    held = std::make_shared<const DataFacts>(compute_facts(X, effX));
    m_facts.set(held);
  }
  return held;
}

void settle(HistorySet& d, Change change) {
  // This is cleared first so that the max_site() calls below work from the new X, not from facts
  // of the matrices before the change.
  d.forget_facts();
  switch (change) {
    case Change::Opened:
      d.nsite = d.max_site();
      d.group = 0;
      break;
    case Change::SameSites:
      break;
    case Change::Appended:
      // The appended histories hold site numbers, not letters.
      d.state_letters.clear();
      break;
    case Change::Renumbered:
      d.nsite = d.max_site();
      // The new numbers are no longer those the letters were read as.
      d.state_letters.clear();
      break;
    case Change::OneSite:
      d.nsite = 1;
      d.state_letters.clear();
      break;
    case Change::Grouped:
      d.group = 1;
      break;
    case Change::Ungrouped:
      d.group = 0;
      break;
  }
  // The trap-dependence splits by age make new groups: the old names no longer fit them.
  if (!d.group_names.empty() && static_cast<Index>(d.group_names.size()) != d.g()) {
    d.group_names.clear();
  }
}

HistorySet with_histories(const HistorySet& from, HistoryMatrix X, CountMatrix effX, Change change,
                          std::optional<std::vector<std::string>> group_names) {
  HistorySet d;
  d.X = std::move(X);
  d.effX = std::move(effX);
  d.nsite = from.nsite;
  d.name = from.name;
  d.kind_file = from.kind_file;
  d.group = from.group;
  d.state_letters = from.state_letters;
  // Names supplied by the transformation replace those of `from`; settle() still drops them if
  // they do not match g.
  d.group_names = group_names ? std::move(*group_names) : from.group_names;
  settle(d, change);
  return d;
}

// Eigen's maxCoeff is not defined on an empty matrix, hence the size check.
int max_site(const HistoryMatrix& X) { return X.size() == 0 ? 0 : X.maxCoeff(); }

// Absolute values are compared, so counts {1, -1, 1} give 0 and a count of -3 gives 1.
int grouped_flag(const CountMatrix& effX) { return (effX.size() > 0 && effX.cwiseAbs().maxCoeff() > 1) ? 1 : 0; }

}  // namespace tallix::data
