// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the single-state goodness-of-fit: the m-array, the four component tests,
// their sum over groups, and the m-array file.
#include <algorithm>
#include <cassert>
#include <filesystem>
#include <iterator>
#include <vector>

#include "app/handlers.hpp"
#include "app/program.hpp"
#include "common/text.hpp"
#include "data/w_marray.hpp"
#include "gof/marray.hpp"
#include "gof/result.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"

namespace tallix::app {

namespace {

Vec group_counts(const CommandContext& p, int j) { return p.data.effX.col(j - 1).cast<double>(); }

bool single_site_with(const CommandContext& p, Index min_occasions) {
  return p.data.nsite == 1 && p.data.K() >= min_occasions;
}

// The m-array of group j as values: one matrix per site of release a, row i the release
// occasion, column j * s + b the next capture at occasion j + 1 in site b (0-based), and
// the releases R_i of each site (the rows' totals with those never seen again).
results::TestResult marray_result(const data::MArray& a, int j) {
  results::TestResult r = results::make_test_result(results::TestKind::MArray, j);
  const int T = a.releases();
  for (int from = 0; from < a.s; ++from) {
    Mat m = Mat::Zero(T, static_cast<Index>(T) * a.s);
    std::vector<double> released(static_cast<size_t>(T));
    for (int i = 0; i < T; ++i) {
      released[static_cast<size_t>(i)] = a.r_at(from, i, j - 1);
      for (int next = 0; next < T; ++next) {
        for (int b = 0; b < a.s; ++b) {
          m(i, static_cast<Index>(next) * a.s + b) = a.m_at(from, b, i, next, j - 1);
        }
      }
    }
    r.marray.push_back(std::move(m));
    r.releases.push_back(std::move(released));
  }
  return r;
}

// The four single-site component tests, each run for every selected group: the occasions
// it needs (and its refusal), the title of its listing, whether it is made from the
// m-array (TEST2) or from the histories (TEST3), and how group j's result and lines are
// made.
struct SingleSiteTest {
  Command command;
  Index min_occasions;
  const char* refusal;
  const char* title;
  bool on_marray;
  results::TestResult (*make)(const CommandContext& p, const std::vector<Mat>& view, int j);
  Lines (*render)(const results::TestResult& r);
};

const SingleSiteTest k_single_site_tests[] = {
    {Command::Test3SR, 3, " You can not make TEST3.SR in multi-site format or if number of occasion <3", "Test3.SR",
     false,
     [](const CommandContext& p, const std::vector<Mat>&, int j) {
       return gof::test3sr_result(j, gof::test3sr(p.data.X, group_counts(p, j)));
     },
     gof::render_test3sr},
    {Command::Test3SM, 4, " You can not make TEST3.SM in multi-site format or if number of occasion <4", "Test3.SM",
     false,
     [](const CommandContext& p, const std::vector<Mat>&, int j) {
       return gof::test3sm_result(j, gof::test3sm(p.data.X, group_counts(p, j)));
     },
     gof::render_test3sm},
    {Command::Test2CT, 4, " You can not make TEST2.CT in multi-site format or if number of occasion <4", "Test2.CT",
     true,
     [](const CommandContext&, const std::vector<Mat>& view, int j) {
       return gof::test2ct_result(j, gof::test2ct(view[static_cast<size_t>(j - 1)]));
     },
     gof::render_test2ct},
    {Command::Test2CL, 5, " You can not make TEST2.Cl in multi-site format or if number of occasion <5", "Test2.Cl",
     true,
     [](const CommandContext&, const std::vector<Mat>& view, int j) {
       return gof::test2cl_result(j, gof::test2cl(view[static_cast<size_t>(j - 1)]));
     },
     gof::render_test2cl},
};
}  // namespace

namespace handlers {

void m_array(CommandContext& p) {
  p.marray = gof::marraymsite(p.data.X, p.data.effX);
  for (int j : p.selected_groups) {
    p.add_test(marray_result(*p.marray, j));
  }
  p.display = Display::MArray;
}

// TEST3.SR, TEST3.SM, TEST2.CT, TEST2.CL: the command's row of k_single_site_tests run for
// every selected group.
void single_site_test(CommandContext& p) {
  const Command command = p.running().command;
  const auto* t = std::find_if(std::begin(k_single_site_tests), std::end(k_single_site_tests),
                               [command](const SingleSiteTest& s) { return s.command == command; });
  assert(t != std::end(k_single_site_tests));
  if (!single_site_with(p, t->min_occasions)) {
    p.fail(t->refusal);
    return;
  }
  const std::vector<Mat> view = t->on_marray ? gof::single_site_view(p.ensure_marray()) : std::vector<Mat>{};
  p.run_per_group(t->title, [&p, &view, t](int j) {
    results::TestResult r = t->make(p, view, j);
    Lines lines = t->render(r);
    p.add_test(std::move(r));
    return lines;
  });
}

void sum_tests(CommandContext& p) {
  if (p.data.nsite != 1) {
    p.fail(" You can not make global tests in multi-site format");
    return;
  }
  results::TestResult r = gof::global_result(p.data.X, p.data.effX, gof::single_site_view(p.ensure_marray()));
  p.last_listing = gof::render_global(r);
  p.add_test(std::move(r));
  p.last_title = "Global tests";
  p.display = Display::Result;
}

// One file per group, each with its own dialog; a cancelled dialog skips its group only.
void write_marray(CommandContext& p) {
  p.display = Display::Nothing;
  if (p.marray_empty()) {
    p.fail(" You need to create m-array before saving it");
    return;
  }
  const data::MArray& a = *p.marray;
  const std::string file_name = p.data.name + ".array";
  const std::string proposed =
      p.maindir.empty() ? file_name : (std::filesystem::path(p.maindir) / file_name).string();
  for (int k = 1; k <= a.g; ++k) {
    auto path = p.ui.save_file(
        {"file name for array format and group :" + num2str(k), "*.array", p.maindir, proposed});
    if (!path) {
      continue;
    }
    if (const Status written = data::w_marray(*path, a, k - 1); !written.ok()) {
      p.fail(" " + written.error());
    }
  }
}

}  // namespace handlers

Lines marray_display(CommandContext& p) { return gof::marray_listing(p.ensure_marray(), p.selected_groups); }

}  // namespace tallix::app
