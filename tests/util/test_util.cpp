// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_util.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tallix::test {

namespace {

// Fills a matrix of type M from rows of equal length.
template <typename M, typename T>
M from_rows(std::initializer_list<std::initializer_list<T>> rows, Index cols) {
  // A non-empty list overrides cols with the first row's length, so cols only matters for an empty
  // list. For example, {} with cols 3 gives a 0×3 matrix.
  if (rows.size() > 0) {
    cols = static_cast<Index>(rows.begin()->size());
  }
  M out(static_cast<Index>(rows.size()), cols);
  Index i = 0;
  for (const auto& r : rows) {
    // Every row is checked against the first row's length. The partly filled matrix is discarded
    // when the exception propagates.
    if (static_cast<Index>(r.size()) != cols) {
      throw std::invalid_argument("rows of different lengths");
    }
    Index j = 0;
    for (T v : r) {
      out(i, j++) = v;
    }
    ++i;
  }
  return out;
}

}  // namespace

// The path comes from the TALLIX_SOURCE_DIR macro, fixed when this file is compiled.
std::filesystem::path source_dir() { return TALLIX_SOURCE_DIR; }

std::filesystem::path example(const std::string& file_name) { return source_dir() / "examples" / file_name; }

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened throws
// rather than returning empty text.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// trunc makes the file hold exactly the given bytes, replacing any earlier content.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so up to 100 random names are
  // tried before giving up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tallix-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// The error_code overload keeps the destructor from throwing if the folder is already gone.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

// NaNs match only each other, and infinities only themselves.
bool close(double a, double b, double rel_tol) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b);
  }
  if (std::isinf(a) || std::isinf(b)) {
    return a == b;
  }
  // A scale of at least 1 makes the tolerance absolute near zero. For a = 1e-9, b = 0, tol 1e-6
  // the allowance is 1e-6, so they count as close. For a = 1000, b = 1000.5, tol 1e-3 the
  // allowance is about 1.0005, so they are also close.
  const double scale = std::max({std::abs(a), std::abs(b), 1.0});
  return std::abs(a - b) <= rel_tol * scale;
}

Mat mat(std::initializer_list<std::initializer_list<double>> rows, Index cols) { return from_rows<Mat>(rows, cols); }

HistoryMatrix hist(std::initializer_list<std::initializer_list<int>> rows, Index cols) {
  return from_rows<HistoryMatrix>(rows, cols);
}

CountMatrix counts(std::initializer_list<std::initializer_list<Count>> rows, Index cols) {
  return from_rows<CountMatrix>(rows, cols);
}

HistoryMatrix histories(const std::vector<std::string>& rows) {
  const Index K = rows.empty() ? 0 : static_cast<Index>(rows[0].size());
  HistoryMatrix X(static_cast<Index>(rows.size()), K);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<Index>(rows[i].size()) != K) {
      throw std::invalid_argument("histories of different lengths");
    }
    for (Index t = 0; t < K; ++t) {
      // Each character is one occasion: '2' - '0' gives site 2. A site above 9 cannot be written
      // this way.
      X(static_cast<Index>(i), t) = rows[i][static_cast<size_t>(t)] - '0';
    }
  }
  return X;
}

// The values are copied in order into a column vector of the same length.
Vec vec(std::initializer_list<double> values) {
  Vec v(static_cast<Index>(values.size()));
  Index i = 0;
  for (double x : values) {
    v(i++) = x;
  }
  return v;
}

}  // namespace tallix::test
