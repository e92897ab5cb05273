// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by every test executable.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/types.hpp"

namespace tallix::test {

// Folder of the source tree (for examples/ and committed fixtures).
std::filesystem::path source_dir();

// Path of a file under examples/.
std::filesystem::path example(const std::string& file_name);

// Reads a whole file as bytes.
std::string read_bytes(const std::filesystem::path& path);

// Writes bytes to a file, replacing it.
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// A fresh temporary folder, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Matrices written row by row, for fixtures and tables of cases:
// mat({{1, 2}, {3, 4}}), hist({{1, 0, 2}}), counts({{12, 7}, {3, -1}}).
// Every row must have the same length (std::invalid_argument otherwise); cols is the
// number of columns of a matrix given no row.
Mat mat(std::initializer_list<std::initializer_list<double>> rows, Index cols = 0);
HistoryMatrix hist(std::initializer_list<std::initializer_list<int>> rows, Index cols = 0);
CountMatrix counts(std::initializer_list<std::initializer_list<Count>> rows, Index cols = 0);

// Histories written as digit strings, one per row: histories({"110", "011"}). Every
// string must have the same length (std::invalid_argument otherwise).
HistoryMatrix histories(const std::vector<std::string>& rows);

// A column vector written in full: vec({1, 2, 3}).
Vec vec(std::initializer_list<double> values);

// True when a and b agree within a relative tolerance (absolute near zero);
// NaN equals NaN and infinities must match exactly.
bool close(double a, double b, double rel_tol);

}  // namespace tallix::test

// EXPECT_CLOSE(a, b, tol): relative comparison that treats NaN as equal to NaN.
#define EXPECT_CLOSE(a, b, tol) \
  EXPECT_TRUE(::tallix::test::close((a), (b), (tol))) << "  " #a " = " << (a) << "\n  " #b " = " << (b)
