// SPDX-License-Identifier: GPL-3.0-or-later
// The capture-history data set that the program holds.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"

namespace tallix::data {

// Bounds the readers put on what they accept. Every analysis indexes its tables by site
// and occasion: the m-array alone holds sites^2 x (occasions - 1)^2 cells per group, so a
// site number above k_max_site or more than k_max_occasions occasions (a count read as an
// occasion, a stray digit string) is refused where it is read, before anything is built.
inline constexpr int k_max_site = 1000;
inline constexpr Index k_max_occasions = 10000;

// One data set: histories X (N x K), counts effX (N x g) and what the program derives
// and keeps beside them. Invariants: X.rows() == effX.rows(); X holds whole numbers >= 0.
// N, K and g are always the shapes of X and effX; nsite and group follow their own rules
// (nsite is recomputed only after a load and "Recode strata", group by the data summary).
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
  // one entry per group; the commands that change the groups keep it so.
  std::vector<std::string> group_names;

  Index N() const { return X.rows(); }
  Index K() const { return X.cols(); }
  Index g() const { return effX.cols(); }
  bool empty() const { return X.size() == 0; }
};

// The name of group j (1-based), empty when it has none.
std::string group_name(const HistorySet& d, Index j);

// max(max(X)), 0 for an empty matrix.
int max_site(const HistoryMatrix& X);

// 1 when some |effX(i, j)| > 1, else 0.
int grouped_flag(const CountMatrix& effX);

}  // namespace tallix::data
