// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/cohort_files.hpp"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "common/file_write.hpp"
#include "data/int_text.hpp"

namespace tallix::data {

std::vector<std::string> cohort_texts(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  const Index K = X.cols();
  const Index g = effX.cols();
  if (K < 1) {
    return {};
  }

  std::vector<Index> order(static_cast<size_t>(X.rows()));
  std::iota(order.begin(), order.end(), Index{0});
  std::stable_sort(order.begin(), order.end(), [&](Index p, Index q) {
    for (Index t = 0; t < K; ++t) {
      if (X(p, t) != X(q, t)) {
        return X(p, t) < X(q, t);
      }
    }
    return false;
  });

  // In ascending order the cohorts sit from the bottom up: rows first caught at the
  // first occasion last, those of the second occasion just above them, and so on, so
  // a bucket by first capture keeps the sorted order within each cohort.
  std::vector<std::vector<Index>> cohorts(static_cast<size_t>(K - 1));
  for (Index row : order) {
    Index first = 0;
    while (first < K && X(row, first) < 1) {
      ++first;
    }
    if (first < K - 1) {
      cohorts[static_cast<size_t>(first)].push_back(row);
    }
  }

  std::vector<std::string> files;
  files.reserve(cohorts.size());
  for (size_t i = 0; i < cohorts.size(); ++i) {
    std::string out;
    detail::append_int(out, static_cast<std::int64_t>(cohorts[i].size()));
    out += ' ';
    detail::append_int(out, K + g);
    out += "\n$\n$\n";
    for (Index row : cohorts[i]) {
      for (Index t = 0; t < K; ++t) {
        detail::append_int(out, static_cast<size_t>(t) == i ? 0 : X(row, t));
        out += ' ';
      }
      for (Index j = 0; j < g; ++j) {
        detail::append_count(out, effX(row, j));
        out += ' ';
      }
      out += '\n';
    }
    files.push_back(std::move(out));
  }
  return files;
}

std::filesystem::path cohort_file_path(const std::string& chosen, Index i) {
  return chosen + std::to_string(i + 1) + ".rh";
}

Status w_cohort_files(const std::string& chosen, const HistoryMatrix& X, const CountMatrix& effX) {
  std::vector<std::string> texts = cohort_texts(X, effX);
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  files.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    files.emplace_back(cohort_file_path(chosen, static_cast<Index>(i)), std::move(texts[i]));
  }
  return write_files_atomic(files, "cohort files");
}

}  // namespace tallix::data
