// Group views and a recording console for the multistate tests.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"
#include "gofms/group_view.hpp"

namespace tallix::gofms::test {

inline GroupView view_of(HistoryMatrix his, Vec eff) {
  GroupView v;
  v.ns = his.size() ? his.maxCoeff() : 0;
  v.nc = static_cast<int>(his.cols());
  v.his = std::move(his);
  v.eff = std::move(eff);
  return v;
}

// A console that keeps its lines.
struct Recorder {
  std::vector<std::string> lines;
  auto sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

}  // namespace tallix::gofms::test
