// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale_util.hpp"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace tallix::test {

namespace {

// The folder of the locales generated for the tests, one per user.
std::filesystem::path generated_locales() {
  return std::filesystem::temp_directory_path() / ("tallix-test-locales-" + std::to_string(::getuid()));
}

// Generates the locale "xx_YY.UTF-8" under generated_locales(); the reason when it fails.
std::string generate_locale(const std::string& name) {
  namespace fs = std::filesystem;
  const size_t dot = name.find('.');
  if (dot == std::string::npos || name.find_first_of("'\"\\ ") != std::string::npos) {
    return "cannot generate the locale " + name + ": give it as language_COUNTRY.charset";
  }
  const fs::path folder = generated_locales();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (fs::exists(folder / name / "LC_NUMERIC")) {
    return {};
  }
  // Built beside its final place and renamed, so that test processes running side by
  // side never read a half-written locale.
  const fs::path work = folder / ("." + name + "." + std::to_string(::getpid()));
  const std::string command = "localedef -i '" + name.substr(0, dot) + "' -f '" + name.substr(dot + 1) + "' '" +
                              work.string() + "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (!fs::exists(work / "LC_NUMERIC")) {
    fs::remove_all(work, ec);
    return "localedef could not generate " + name + " (status " + std::to_string(status) +
           "; the Debian package 'locales' provides it)";
  }
  fs::rename(work, folder / name, ec);
  fs::remove_all(work, ec);  // another process was first
  return {};
}

}  // namespace

ProcessLocale::ProcessLocale(const std::string& name) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  m_previous = previous != nullptr ? previous : "C";
  if (name == "C" || name == "POSIX") {
    std::setlocale(LC_ALL, name.c_str());
    return;
  }
  // Generated before it is first asked for: the C library remembers a locale it did not
  // find and would not look again.
  const std::string generated = generate_locale(name);
  if (generated.empty()) {
    ::setenv("LOCPATH", generated_locales().c_str(), 1);
    if (std::setlocale(LC_ALL, name.c_str()) != nullptr) {
      return;
    }
  }
  ::unsetenv("LOCPATH");  // the system's own locales
  if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
    m_why = generated.empty() ? "the generated locale " + name + " cannot be set" : generated;
  }
}

ProcessLocale::~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }

}  // namespace tallix::test
