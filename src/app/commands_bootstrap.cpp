// SPDX-License-Identifier: GPL-3.0-or-later
// "Bootstrap GOF and c-hat", in both goodness-of-fit menus: the parametric bootstrap of the
// global test of every group and, with several groups, of their sum (a summary of the data
// set, whatever the group pop-up selects). Single-site data bootstrap TEST3.SR + TEST3.SM +
// TEST2.CT + TEST2.CL under the CJS model phi(t) p(t); multisite data Test3G + Test M
// under the AS model. Both menu entries run the same command, which the data decide.
#include <numeric>
#include <string>
#include <vector>

#include "app/dialogs.hpp"
#include "app/group_view.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "bootstrap/bootstrap.hpp"
#include "bootstrap/result.hpp"
#include "common/stop.hpp"
#include "common/text.hpp"
#include "data/history_set.hpp"
#include "results/reading.hpp"

namespace tallix::app {

namespace {

constexpr const char* k_title = "Bootstrap GOF and c-hat";
constexpr long long k_max_replicates = 1'000'000;
constexpr long long k_max_seed = 4'294'967'295;  // 2^32 - 1

// Closes the progress window on every way out of a group, an exception included.
class ProgressWindow {
 public:
  ProgressWindow(UiPort& ui, const std::string& message) : m_ui(ui) { m_ui.progress_open(message); }
  ~ProgressWindow() { m_ui.progress_close(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

 private:
  UiPort& m_ui;
};

}  // namespace

void handlers::bootstrap_chat(CommandContext& p) {
  const bool single_site = p.data.max_site() <= 1;
  if (single_site && p.data.K() < 3) {
    p.fail(" You can not make Bootstrap GOF and c-hat if number of occasion <3");
    return;
  }
  if (!single_site && p.data.K() < 4) {
    p.fail(" You can not make Bootstrap GOF and c-hat in multi-site format if number of occasion <4");
    return;
  }
  const auto replicates = ask_whole_number(
      p.ui, {k_title, "Number of replicates:",
             "How many data sets to simulate from the fitted model; more give a steadier P-level and c-hat.", "1000",
             check_within(1, k_max_replicates)});
  if (!replicates) {
    p.display = Display::Nothing;
    return;
  }
  const auto seed = ask_whole_number(
      p.ui, {k_title, "Seed:", "The seed of the random numbers: the same seed gives the same replicates.", "1",
             check_within(0, k_max_seed)});
  if (!seed) {
    p.display = Display::Nothing;
    return;
  }
  const bootstrap::Design design = single_site ? bootstrap::Design::SingleSite : bootstrap::Design::Multisite;
  bootstrap::Options options;
  options.replicates = static_cast<int>(*replicates);
  options.seed = static_cast<std::uint64_t>(*seed);
  options.progress = [&p](double fraction) { p.ui.progress_set(fraction); };
  // The Cancel of the progress window: the replicates done are kept and listed, the
  // groups after the stopped one are not run.
  options.stop_requested = [] { return stop_requested(); };
  const jmvas::ConsoleFn console = [&p](const std::string& line) { p.console(line); };

  // The bootstrap's P and c-hat read with the directional tests of the same data. They run
  // whole even after a Cancel: the replicates done are listed with their reading, as the
  // Cancel promises.
  const auto read_with_evidence = [&p](const std::vector<int>& groups, const bootstrap::Distribution& d,
                                       double chat_bootstrap) {
    results::Evidence evidence = [&] {
      const StopScope whole(nullptr);
      return global_evidence(p, groups);
    }();
    evidence.bootstrap =
        results::BootstrapEvidence{d.p_value, chat_bootstrap, d.mean_df, d.computable, d.run(), d.requested, d.stopped};
    return results::read(evidence);
  };

  std::vector<int> groups(static_cast<size_t>(p.data.g()));
  std::iota(groups.begin(), groups.end(), 1);
  std::vector<bootstrap::GroupBootstrap> runs;
  bool stopped = false;
  Lines out;
  for (int j : groups) {
    if (stopped) {
      out.insert(out.end(), {"BOOTSTRAP GOF, group =" + num2str(j), "Not run: the bootstrap was stopped"});
      out.emplace_back(k_group_separator);
      continue;
    }
    const gofms::GroupView view = view_of(p.data, j);
    const ProgressWindow window(
        p.ui, "Bootstrap of group " + num2str(j) + ": " + num2str(options.replicates) + " replicates...");
    runs.push_back(bootstrap::bootstrap_group(design, j, view, options, console));
    const bootstrap::GroupBootstrap& result = runs.back();
    stopped = result.distribution.stopped;
    if (stopped) {
      p.last_partial = "stopped after " + num2str(result.distribution.run()) + " of " +
                       num2str(result.distribution.requested) + " replicates";
    }
    results::TestResult test = bootstrap::bootstrap_result(result);
    test.all_groups = groups.size() == 1;
    Lines lines = bootstrap::bootstrap_lines(result);
    const bootstrap::Distribution& d = result.distribution;
    if (result.observed.computable() && d.computable > 0) {
      test.reading = read_with_evidence({j}, d, result.chat_bootstrap());
      if (!result.model.converged) {
        test.reading->text += " The replicates were simulated from a fit that did not converge (" +
                              result.model.stop_reason + "): rerun the bootstrap once the fit converges.";
      }
      lines.push_back(std::string("Reading: ") + results::code_name(test.reading->code));
      lines.push_back("  " + test.reading->text);
      p.console(
          "Mean df of the replicates: the df of each simulated data set's global test, averaged. Pooling, "
          "exact tests and untestable components make it differ from the observed df; the bootstrap c-hat "
          "divides by the mean statistic of the replicates, not by a df.");
    }
    p.add_test(std::move(test));
    out.insert(out.end(), lines.begin(), lines.end());
    out.emplace_back(k_group_separator);
  }
  if (groups.size() > 1) {
    const bootstrap::SumBootstrap sum =
        stopped ? bootstrap::SumBootstrap{groups, design, 0, 0, {}, "the bootstrap was stopped before every group ran"}
                : bootstrap::bootstrap_sum(runs);
    results::TestResult test = bootstrap::bootstrap_sum_result(sum);
    test.all_groups = true;
    Lines lines = bootstrap::bootstrap_sum_lines(sum, "all groups");
    const bootstrap::Distribution& d = sum.distribution;
    if (sum.not_computable.empty() && d.computable > 0) {
      test.reading = read_with_evidence(groups, d, sum.chat_bootstrap());
      lines.push_back(std::string("Reading: ") + results::code_name(test.reading->code));
      lines.push_back("  " + test.reading->text);
    }
    p.add_test(std::move(test));
    out.insert(out.end(), lines.begin(), lines.end());
  }
  p.last_listing = std::move(out);
  p.last_title = k_title;
  p.display = Display::Result;
}

}  // namespace tallix::app
