// Helpers shared by every test executable.
#pragma once

#include <filesystem>
#include <string>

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

// True when a and b agree within a relative tolerance (absolute near zero);
// NaN equals NaN and infinities must match exactly.
bool close(double a, double b, double rel_tol);

}  // namespace tallix::test

// EXPECT_CLOSE(a, b, tol): relative comparison that treats NaN as equal to NaN.
#define EXPECT_CLOSE(a, b, tol) \
  EXPECT_TRUE(::tallix::test::close((a), (b), (tol))) << "  " #a " = " << (a) << "\n  " #b " = " << (b)
