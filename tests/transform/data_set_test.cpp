// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/data_set.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace tallix::transform {
namespace {

using tallix::test::counts;
using tallix::test::hist;
using Names = std::vector<std::string>;

// A MARK file of three sites written as letters, two named groups. The only history in
// site 3 has no animal: cleaning leaves sites 1 and 2 only.
data::HistorySet three_sites() {
  data::HistorySet d;
  d.X = hist({{0, 1, 2}, {1, 0, 2}, {2, 2, 1}, {3, 0, 1}});
  d.effX = counts({{1, 0}, {2, 1}, {1, 1}, {0, 0}});
  d.name = "sites";
  d.kind_file = "Mark";
  d.state_letters = "ABC";
  d.group_names = {"males", "females"};
  data::settle(d, data::Change::Opened);
  return d;
}

template <typename T>
data::HistorySet value_of(Expected<T> e) {
  EXPECT_TRUE(e.ok());
  return e.ok() ? std::move(*e) : data::HistorySet{};
}

// What each command leaves beside its histories: nsite is counted at load and by Recode
// strata only, the letters go with the sites' numbers, Group and Un-group set the flag,
// the group names follow the groups.
TEST(DataSetTransformations, SetTheFieldsThatFollowTheHistories) {
  struct Case {
    const char* what;
    std::function<data::HistorySet(const data::HistorySet&)> run;
    int nsite;
    const char* letters;
    int group;
    Names names;
  };
  const Names both{"males", "females"};
  const std::vector<Case> cases{
      {"clean (site 3 gone, nsite kept)", [](const auto& d) { return cleanhist(d); }, 3, "ABC", 0, both},
      {"suppress first capture", [](const auto& d) { return remove_first_captures(d); }, 3, "ABC", 0, both},
      {"reverse time", [](const auto& d) { return value_of(reverse_time(d)); }, 3, "ABC", 0, both},
      {"one stratum", [](const auto& d) { return to_one_stratum(d); }, 1, "", 0, both},
      {"recode 1 2 3 to 2 2 0",
       [](const auto& d) {
         return recode_strata(d, {2, 2, 0});
       },
       2, "", 0, both},
      {"trap split", [](const auto& d) { return trap_split(d); }, 3, "ABC", 0, both},
      {"trap split by age (3 x 2 groups)", [](const auto& d) { return trap_split_by_age(d); }, 3, "ABC", 0, {}},
      {"group", [](const auto& d) { return value_of(group_data(d)); }, 3, "ABC", 1, both},
      {"un-group", [](const auto& d) { return ungroup_data(value_of(group_data(d))); }, 3, "ABC", 0, both},
      {"extract group 2", [](const auto& d) { return extract_groups(d, 1, 1); }, 3, "ABC", 0, {"females"}},
      {"pool groups 1-2", [](const auto& d) { return value_of(pool_groups(d, 0, 1)); }, 3, "ABC", 0, {"males+females"}},
      {"suppress group 1", [](const auto& d) { return value_of(suppress_groups(d, 0, 0)); }, 3, "ABC", 0, {"females"}},
      {"append a file with site 4",
       [](const auto& d) {
         return value_of(append(d, hist({{4, 0, 1}}), counts({{5}}), "more"));
       },
       3,
       "",
       0,
       {"males", "females", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const data::HistorySet d = three_sites();
    const data::HistorySet out = c.run(d);
    EXPECT_EQ(out.nsite, c.nsite);
    EXPECT_EQ(out.state_letters, c.letters);
    EXPECT_EQ(out.group, c.group);
    EXPECT_EQ(out.group_names, c.names);
    EXPECT_EQ(out.kind_file, "Mark");
    // The facts are those of the new histories, not of the data set they came from.
    EXPECT_EQ(out.max_site(), data::max_site(out.X));
    EXPECT_EQ(out.facts()->magnitude.size(), static_cast<std::size_t>(out.g()));
  }
}

TEST(DataSetTransformations, AppendNamesTheDataAfterTheFileAndPoolNamesUnnamedGroupsByNumber) {
  const data::HistorySet d = three_sites();
  const data::HistorySet appended = value_of(append(d, hist({{0, 1, 1}}), counts({{2}}), "more"));
  EXPECT_EQ(appended.name, "more");
  EXPECT_EQ(appended.effX, counts({{1, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 2}}));

  const data::HistorySet pooled = value_of(pool_groups(appended, 1, 2));
  EXPECT_EQ(pooled.group_names, (Names{"males", "females+3"}));

  const auto refused = append(d, hist({{1, 1}}), counts({{1}}), "short");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), " DATA has incompatible histories size");
}

}  // namespace
}  // namespace tallix::transform
