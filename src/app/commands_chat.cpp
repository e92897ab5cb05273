// SPDX-License-Identifier: GPL-3.0-or-later
// "Summary and c-hat", in both goodness-of-fit menus: whatever groups the pop-up selects,
// the tests of every group are run on the data (src/chat says what each design reads),
// then summarised per group and, with several groups, over all of them.
#include <numeric>
#include <string>
#include <vector>

#include "app/group_view.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "chat/chat.hpp"
#include "gof/marray.hpp"

namespace tallix::app {

namespace {

std::vector<int> every_group(const CommandContext& p) {
  std::vector<int> groups(static_cast<size_t>(p.data.g()));
  std::iota(groups.begin(), groups.end(), 1);
  return groups;
}

gofms::Console console_of(CommandContext& p) {
  return [&p](const std::string& line) { p.console(line); };
}

// Runs the tests of every group (`tests_of(j)`), lists the summary of each group and, with
// several groups, the summary of all of them summed.
template <typename Tests, typename TestsOf>
void summarise(CommandContext& p, TestsOf tests_of) {
  const std::vector<int> groups = every_group(p);
  // Every group's tests are kept until the sum over groups is read.
  std::vector<Tests> kept;
  kept.reserve(groups.size());
  Lines lines;
  for (int j : groups) {
    kept.push_back(tests_of(j));
    results::TestResult r = chat::summary(std::vector<const Tests*>{&kept.back()});
    r.group = j;
    r.all_groups = groups.size() == 1;
    Lines block = chat::render(r);
    lines.insert(lines.end(), block.begin(), block.end());
    lines.emplace_back(k_group_separator);
    p.add_test(std::move(r));
  }
  if (groups.size() > 1) {
    std::vector<const Tests*> all;
    for (const Tests& t : kept) {
      all.push_back(&t);
    }
    results::TestResult total = chat::summary(all);
    total.group = 0;
    total.groups = groups;
    total.all_groups = true;
    Lines block = chat::render(total);
    lines.insert(lines.end(), block.begin(), block.end());
    p.add_test(std::move(total));
  }
  p.last_listing = std::move(lines);
  p.last_title = "c-hat";
  p.display = Display::Result;
}

chat::SingleSiteTests single_site_tests(CommandContext& p, const std::vector<Mat>& view, int j) {
  return chat::single_site_tests(j, p.data.X, p.data.effX.col(j - 1).cast<double>(), view[static_cast<size_t>(j - 1)]);
}

}  // namespace

void handlers::summary_and_chat(CommandContext& p) {
  if (data::max_site(p.data.X) <= 1) {
    if (p.data.K() < 3) {
      p.fail(" You can not make Summary and c-hat if number of occasion <3");
      return;
    }
    const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
    summarise<chat::SingleSiteTests>(p, [&](int j) { return single_site_tests(p, view, j); });
    return;
  }
  if (p.data.K() < 4) {
    p.fail(" You can not make Summary and c-hat in multi-site format if number of occasion <4");
    return;
  }
  summarise<chat::MultisiteTests>(p, [&p](int j) {
    chat::MultisiteTests t = chat::multisite_tests(j, view_of(p.data, j), console_of(p));
    // The AS model adds the likelihood-ratio test of JMV against AS: from the overall test
    // when it has been run on these data, else it is run now.
    auto it = p.overall_results.find(j);
    t.overall = it != p.overall_results.end() ? it->second : overall_of_group(p, j);
    return t;
  });
}

results::Evidence global_evidence(CommandContext& p, const std::vector<int>& groups) {
  if (data::max_site(p.data.X) <= 1) {
    const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
    std::vector<chat::SingleSiteTests> tests;
    for (int j : groups) {
      tests.push_back(single_site_tests(p, view, j));
    }
    std::vector<const chat::SingleSiteTests*> all;
    for (const auto& t : tests) {
      all.push_back(&t);
    }
    return chat::evidence(all);
  }
  // Without the fits: the JMV model's global test.
  std::vector<chat::MultisiteTests> tests;
  for (int j : groups) {
    tests.push_back(chat::multisite_tests(j, view_of(p.data, j), console_of(p)));
  }
  std::vector<const chat::MultisiteTests*> all;
  for (const auto& t : tests) {
    all.push_back(&t);
  }
  return chat::evidence(all);
}

}  // namespace tallix::app
