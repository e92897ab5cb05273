// SPDX-License-Identifier: GPL-3.0-or-later
// Group views and a recording console for the multistate tests.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"
#include "gofms/group_view.hpp"
#include "test_util.hpp"

namespace tallix::gofms::test {

inline GroupView view_of(HistoryMatrix his, Vec eff) {
  GroupView v;
  v.ns = his.size() ? his.maxCoeff() : 0;
  v.nc = static_cast<int>(his.cols());
  v.his = std::move(his);
  v.eff = std::move(eff);
  return v;
}

// Two sites, five occasions, with losses on capture: the third history (count -1) was
// removed at occasion 3 and the sixth (count -2) at occasion 2.
inline GroupView small_file() {
  return view_of(tallix::test::hist({{1, 1, 0, 2, 0},
                                     {0, 1, 2, 2, 1},
                                     {1, 0, 1, 0, 0},
                                     {2, 1, 1, 0, 0},
                                     {0, 2, 0, 0, 2},
                                     {1, 2, 0, 0, 0},
                                     {0, 0, 1, 1, 2}}),
                 tallix::test::vec({3, 2, -1, 1, 4, -2, 1}));
}

// A console that keeps its lines.
struct Recorder {
  std::vector<std::string> lines;
  auto sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

}  // namespace tallix::gofms::test
