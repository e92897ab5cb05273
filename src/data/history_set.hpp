// SPDX-License-Identifier: GPL-3.0-or-later
// The capture-history data set that the program holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/types.hpp"

namespace tallix::data {

// Bounds the readers put on what they accept. Every analysis indexes its tables by site
// and occasion: the m-array alone holds sites^2 x (occasions - 1)^2 cells per group, so a
// site number above k_max_site or more than k_max_occasions occasions (a count read as an
// occasion, a stray digit string) is refused where it is read, before anything is built.
// A state is held in one byte (State): 255 sites is far beyond what any analysis can
// take (the m-array of one group at 20 occasions and 255 sites already holds 23 million
// cells), and the MARK format itself writes at most 26 states.
inline constexpr int k_max_site = 255;
inline constexpr Index k_max_occasions = 10000;

// What every command asks of the data before it works, computed in one pass over the data
// set and kept with it until the data change.
struct DataFacts {
  int max_site = 0;  // max(max(X)), 0 when no history holds a capture
  // Per group, the sum of the counts' magnitudes, held at 2^64 - 1 when it is larger.
  std::vector<std::uint64_t> magnitude;
  // The data the facts were computed from (their matrices' storage and shapes).
  const void* x_data = nullptr;
  const void* eff_data = nullptr;
  Index N = 0, K = 0, g = 0;
};

// The facts of a data set, computed on first use. A copy of the data set works its own out.
class FactsCache {
 public:
  FactsCache() = default;
  FactsCache(const FactsCache&) noexcept {}
  FactsCache& operator=(const FactsCache&) noexcept {
    forget();
    return *this;
  }
  std::shared_ptr<const DataFacts> get() const { return m_facts.load(std::memory_order_acquire); }
  void set(std::shared_ptr<const DataFacts> facts) const { m_facts.store(std::move(facts), std::memory_order_release); }
  void forget() { m_facts.store(nullptr, std::memory_order_release); }

 private:
  mutable std::atomic<std::shared_ptr<const DataFacts>> m_facts;
};

// The facts of histories X and counts effX, in one pass.
DataFacts compute_facts(const HistoryMatrix& X, const CountMatrix& effX);

// One data set: histories X (N x K), counts effX (N x g) and what the program derives
// and keeps beside them. Invariants: X.rows() == effX.rows(); X holds whole numbers >= 0.
// N, K and g are always the shapes of X and effX. The fields that follow the histories by
// a rule of their own (nsite, group, state_letters, group_names) are set by settle(), after
// whatever a command did to X and effX (see Change); name and kind_file are the file's.
struct HistorySet {
  HistoryMatrix X;
  CountMatrix effX;
  int nsite = 0;           // number of sites, max(max(X)) at load time
  std::string name;        // base name of the loaded file (up to its first '.')
  std::string kind_file;   // "Verdane" or "Mark"
  int group = 0;           // 1 when some row stands for more than one animal
  // Letters of a MARK file that wrote its states as letters: site s was read from
  // state_letters[s - 1], and "Write (MARK format)" writes it back so. Empty otherwise,
  // and emptied by the commands that renumber the sites or add histories without letters.
  std::string state_letters;
  // Names of the groups (from "glabel" comments of a MARK file or the group column of a
  // table): entry j - 1 names group j, empty for a group without a name. Either empty or
  // one entry per group: a change that makes other groups drops them, unless it names the
  // new groups itself (pooling, appending).
  std::vector<std::string> group_names;

  Index N() const { return X.rows(); }
  Index K() const { return X.cols(); }
  Index g() const { return effX.cols(); }
  bool empty() const { return X.size() == 0; }

  // max(max(X)) and the group totals, worked out once per change of X and effX: a
  // command asks for them without a pass over the data. facts() notices new matrices by
  // their storage and shape; a change in place is announced with forget_facts().
  std::shared_ptr<const DataFacts> facts() const;
  int max_site() const { return facts()->max_site; }
  void forget_facts() { m_facts.forget(); }

 private:
  FactsCache m_facts;
};

// What a command did to the histories of a data set, which decides the fields that follow
// them. The number of sites is counted when the data are read and when the sites are given
// new numbers, and kept otherwise (an appended file with more sites does not raise it); the
// "Grouped" flag is set by Group and Un-group here, and counted from the counts each time
// the data summary is shown.
enum class Change {
  Opened,      // read from a file: nsite = max(max(X)), group = 0; the file's letters stay
  SameSites,   // rows or groups kept, dropped, split, reordered: nsite, letters and group stay
  Appended,    // histories read as numbers joined them: nsite stays, the letters go
  Renumbered,  // the sites have new numbers: nsite = max(max(X)), the letters go
  OneSite,     // every capture is now in site 1: nsite = 1, the letters go
  Grouped,     // identical histories merged: group = 1
  Ungrouped,   // one row per animal: group = 0
};

// The one place where the fields that follow the histories are set: `d` holds the X and
// effX a command made (its other fields as they were before), and gets nsite, group and
// state_letters as `change` says, group names that no longer fit its groups dropped, and
// its facts worked out afresh.
void settle(HistorySet& d, Change change);

// The data set a transformation of `from` leaves: histories X and counts effX with the
// name, file kind, letters and flags of `from`, and `group_names` when the transformation
// names its groups itself (else those of `from`), settled after `change`.
HistorySet with_histories(const HistorySet& from, HistoryMatrix X, CountMatrix effX, Change change,
                          std::optional<std::vector<std::string>> group_names = std::nullopt);

// The name of group j (1-based), empty when it has none.
std::string group_name(const HistorySet& d, Index j);

// max(max(X)), 0 for an empty matrix.
int max_site(const HistoryMatrix& X);

// 1 when some |effX(i, j)| > 1, else 0.
int grouped_flag(const CountMatrix& effX);

}  // namespace tallix::data
