// Small builders for the multistate tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "gofms/group_view.hpp"

namespace tallix::gofms::test {

inline HistoryMatrix hist(std::initializer_list<std::initializer_list<int>> rows) {
  HistoryMatrix X(static_cast<Index>(rows.size()), rows.size() ? static_cast<Index>(rows.begin()->size()) : 0);
  Index i = 0;
  for (const auto& r : rows) {
    Index t = 0;
    for (int v : r) X(i, t++) = v;
    ++i;
  }
  return X;
}

inline Mat mat(std::initializer_list<std::initializer_list<double>> rows) {
  Mat M(static_cast<Index>(rows.size()), rows.size() ? static_cast<Index>(rows.begin()->size()) : 0);
  Index i = 0;
  for (const auto& r : rows) {
    Index j = 0;
    for (double v : r) M(i, j++) = v;
    ++i;
  }
  return M;
}

inline Vec vec(std::initializer_list<double> values) {
  Vec v(static_cast<Index>(values.size()));
  Index i = 0;
  for (double x : values) v(i++) = x;
  return v;
}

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
