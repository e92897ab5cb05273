// Commands of the single-state goodness-of-fit: the m-array, the four component tests,
// their sum over groups, and the m-array file.
#include <filesystem>

#include "app/program.hpp"
#include "common/text.hpp"
#include "data/w_marray.hpp"
#include "gof/global.hpp"
#include "gof/marray.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"

namespace tallix::app {

namespace {

Vec group_counts(const Program& p, int j) { return p.data.effX.col(j - 1); }

bool single_site_with(const Program& p, Index min_occasions) {
  return p.data.nsite == 1 && p.data.K() >= min_occasions;
}

void m_array(Program& p) {
  p.marray = gof::marraymsite(p.data.X, p.data.effX);
  p.display = Display::MArray;
}

void test3_sr(Program& p) {
  if (!single_site_with(p, 3)) {
    p.fail(" You can not make TEST3.SR in multi-site format or if number of occasion <3");
    return;
  }
  p.run_per_group("Test3.SR", [&p](int j) { return gof::strt3_sr(j, gof::test3sr(p.data.X, group_counts(p, j))); });
}

void test3_sm(Program& p) {
  if (!single_site_with(p, 4)) {
    p.fail(" You can not make TEST3.SM in multi-site format or if number of occasion <4");
    return;
  }
  p.run_per_group("Test3.SM", [&p](int j) { return gof::strt3_sm(j, gof::test3sm(p.data.X, group_counts(p, j))); });
}

void test2_ct(Program& p) {
  if (!single_site_with(p, 4)) {
    p.fail(" You can not make TEST2.CT in multi-site format or if number of occasion <4");
    return;
  }
  const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
  p.run_per_group("Test2.CT", [&view](int j) {
    return gof::strt2_ct(j, gof::test2ct(view[static_cast<size_t>(j - 1)]));
  });
}

void test2_cl(Program& p) {
  if (!single_site_with(p, 5)) {
    p.fail(" You can not make TEST2.Cl in multi-site format or if number of occasion <5");
    return;
  }
  const std::vector<Mat> view = gof::single_site_view(p.ensure_marray());
  p.run_per_group("Test2.Cl", [&view](int j) {
    return gof::strt2_cl(j, gof::test2cl(view[static_cast<size_t>(j - 1)]));
  });
}

void sum_tests(Program& p) {
  if (p.data.nsite != 1) {
    p.fail(" You can not make global tests in multi-site format");
    return;
  }
  p.last_listing = gof::strtg(p.data.X, p.data.effX, gof::single_site_view(p.ensure_marray()));
  p.last_title = "Global tests";
  p.display = Display::Result;
}

// One file per group, each with its own dialog; a cancelled dialog skips its group only.
void write_marray(Program& p) {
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
    if (auto error = data::w_marray(*path, a, k - 1)) {
      p.fail(" " + *error);
    }
  }
}

}  // namespace

Lines marray_display(Program& p) { return gof::marray_listing(p.ensure_marray(), p.selected_groups); }

void register_gof_commands(HandlerMap& handlers) {
  handlers[16] = write_marray;
  handlers[31] = m_array;
  handlers[32] = test3_sr;
  handlers[33] = test3_sm;
  handlers[34] = test2_ct;
  handlers[35] = test2_cl;
  handlers[36] = sum_tests;
}

}  // namespace tallix::app
