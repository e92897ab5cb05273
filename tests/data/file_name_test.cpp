// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/file_name.hpp"

#include <gtest/gtest.h>

namespace tallix::data {
namespace {

TEST(BaseName, KeepsTheFileNameUpToItsFirstDot) {
  struct Case {
    const char* chosen;
    const char* name;
  };
  const Case cases[] = {
      {"/home/ana/birds.rh", "birds"},
      {"/home/ana/birds.2001.inp", "birds"},  // first dot, not the last
      {"/data.v2/birds", ""},                 // a dot in a folder does not count
      {"birds", ""},
      {".rh", ""},
      {"relative/dipper.inp", "dipper"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base_name(c.chosen), c.name) << c.chosen;
  }
}

}  // namespace
}  // namespace tallix::data
