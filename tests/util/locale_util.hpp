// SPDX-License-Identifier: GPL-3.0-or-later
// Running a test under another locale of the process.
#pragma once

#include <string>

namespace tallix::test {

// The process runs under the locale `name` ("de_DE.UTF-8") for the object's lifetime
// (setlocale LC_ALL); the locale it had comes back afterwards. A locale the system lacks is
// generated with localedef into a folder shared by the test runs (found through LOCPATH).
// When it can be had neither way, ok() is false and why() says what failed.
class ProcessLocale {
 public:
  explicit ProcessLocale(const std::string& name);
  ~ProcessLocale();
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool ok() const { return m_why.empty(); }
  const std::string& why() const { return m_why; }

 private:
  std::string m_previous;
  std::string m_why;
};

}  // namespace tallix::test
