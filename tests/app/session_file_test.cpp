// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace tallix::app {
namespace {

// A hand-edited session: a state or a count that the data set cannot hold is refused with
// the value, never wrapped into another one.
TEST(SessionFile, RefusesStatesAndCountsTheDataCannotHold) {
  SessionFile s;
  s.program = "tallix";
  s.loaded = true;
  s.data.X = test::hist({{1, 0}, {0, 2}});
  s.data.effX = test::counts({{3}, {-4}});
  const nlohmann::json saved = nlohmann::json::parse(write_session(s));
  const std::string states = " where a whole number from 0 to 255 belongs";
  const std::string counts = " where a whole number from -9223372036854775807 to 9223372036854775807 belongs";
  struct Case {
    const char* matrix;
    nlohmann::json value;
    std::string refused;  // the end of the message; empty: read as written
  };
  const std::vector<Case> cases = {
      {"X", 255, ""},
      {"X", 256, "256" + states},
      {"X", -1, "-1" + states},
      {"X", 1.5, "1.5" + states},
      {"effX", INT64_MAX, ""},
      {"effX", -INT64_MAX, ""},
      {"effX", INT64_MIN, "-9223372036854775808" + counts},
      {"effX", std::uint64_t{1} << 63, "9223372036854775808" + counts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix + (" " + c.value.dump()));
    nlohmann::json doc = saved;
    doc["data"][c.matrix]["values"][1] = c.value;
    const auto r = read_session(doc.dump());
    if (c.refused.empty()) {
      ASSERT_TRUE(r.ok()) << r.error();
      const bool states_edited = std::string(c.matrix) == "X";
      EXPECT_EQ(states_edited ? static_cast<std::int64_t>(r->data.X(0, 1)) : r->data.effX(1, 0),
                c.value.get<std::int64_t>());
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), " This session file is damaged: the data hold " + c.refused);
    }
  }
}

// Saved results are read back as the tests they were: a session's results keep their
// readings and what treats one test apart from another.
TEST(SessionFile, ResultsAreReadBackAsTheTestsTheyWere) {
  SessionFile s;
  s.program = "tallix";
  SessionEntryRecord entry;
  entry.result = results::CommandResult{};
  for (int k = static_cast<int>(results::TestKind::MArray); k <= static_cast<int>(results::TestKind::Bootstrap); ++k) {
    entry.result->tests.push_back(results::make_test_result(static_cast<results::TestKind>(k), 1));
  }
  s.entries.push_back(entry);
  const auto r = read_session(write_session(s));
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->entries.size(), 1u);
  ASSERT_TRUE(r->entries[0].result);
  const auto& tests = r->entries[0].result->tests;
  ASSERT_EQ(tests.size(), entry.result->tests.size());
  for (std::size_t i = 0; i < tests.size(); ++i) {
    SCOPED_TRACE(entry.result->tests[i].test);
    EXPECT_EQ(tests[i].kind, entry.result->tests[i].kind);
    EXPECT_EQ(tests[i].test, entry.result->tests[i].test);
  }
}

}  // namespace
}  // namespace tallix::app
