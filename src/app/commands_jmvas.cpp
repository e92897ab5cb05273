// SPDX-License-Identifier: GPL-3.0-or-later
// The JMV-versus-AS likelihood-ratio test and the overall multisite test ("Sum of
// MultiSite TESTs"): both fit the two models per selected group and let the user confirm
// the ranks of their Hessians.
#include <string>
#include <vector>

#include "app/group_view.hpp"
#include "app/handlers.hpp"
#include "app/program.hpp"
#include "data/history_set.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"
#include "jmvas/jmvasfit.hpp"
#include "jmvas/overall.hpp"

namespace tallix::app {

namespace {

jmvas::FitHooks fit_hooks(CommandContext& p) {
  jmvas::FitHooks hooks;
  hooks.console = [&p](const std::string& line) { p.console(line); };
  hooks.progress.open = [&p](const std::string& message) { p.ui.progress_open(message); };
  hooks.progress.set = [&p](double fraction) { p.ui.progress_set(fraction); };
  hooks.progress.close = [&p] { p.ui.progress_close(); };
  return hooks;
}

// Both fits of one group and their ranks as the user validated them.
struct ValidatedFits {
  jmvas::JmvasFits fits;
  jmvas::LrtResult lrt;
};

// Both fits of one group, then the "Validation of ranks" dialog (JMV rank first).
ValidatedFits fit_and_validate(CommandContext& p, const gofms::GroupView& view) {
  const jmvas::JmvasFits fits = jmvas::jmvasfit(view, fit_hooks(p));
  const jmvas::Ranks computed{static_cast<double>(fits.jmv.rank), static_cast<double>(fits.as.rank)};
  // validate_ranks shows the dialog again only when its answers were refused.
  std::string refusal;
  const jmvas::Ranks ranks = jmvas::validate_ranks(computed, [&p, &refusal](const std::vector<std::string>& defaults) {
    auto answers = p.ui.input({std::string(jmvas::k_rank_dialog_title),
                               {std::string(jmvas::k_rank_prompt_jmv), std::string(jmvas::k_rank_prompt_as)},
                               defaults,
                               "The rank of a fit is the number of its parameters that the data can "
                               "estimate, read from its Hessian at the optimum; the df of the test is the "
                               "JMV rank minus the AS rank. Keep the ranks found unless you know from the "
                               "model and the data that a parameter cannot be estimated (a survival or "
                               "capture at 0 or 1, a last survival confounded with its capture) and the "
                               "numerical rank missed it, or counted one too few.",
                               refusal});
    refusal = "Type two ranks, numbers of 0 or more.";
    return answers;
  });
  return {fits, jmvas::lrt_input(fits, ranks)};
}

}  // namespace

namespace handlers {

void lrt_jmv_as(CommandContext& p) {
  // With one occasion there is no interval to fit.
  if (p.data.K() < 2) {
    p.fail(" You can not make LRT between JMV and AS if number of occasion <2");
    return;
  }
  // With one site the two models are the same model: there is nothing to test.
  if (data::max_site(p.data.X) <= 1) {
    p.fail(" You can not make LRT between JMV and AS for one site");
    return;
  }
  p.run_per_group(
      "LRT between JMV & AS",
      [&p](int j) {
        const gofms::GroupView view = view_of(p.data, j);
        const ValidatedFits v = fit_and_validate(p, view);
        results::TestResult r = jmvas::lrt_result(j, v.fits, v.lrt, jmvas::nominal_df(view.ns, view.nc));
        Lines lines = jmvas::render_lrt(r);
        p.add_test(std::move(r));
        return lines;
      },
      false);
}

// Test3G needs 3 occasions and Test M 4: the same refusals as their own commands.
void sum_multisite(CommandContext& p) {
  if (p.data.K() < 3) {
    p.fail(" You can not make TEST3G if the number of occasion <3");
    return;
  }
  if (p.data.K() < 4) {
    p.fail(" You can not make TEST M if number of occasion <4");
    return;
  }
  if (data::max_site(p.data.X) <= 1) {
    p.fail(" You can not make Sum of MultiSite TESTs for one site");
    return;
  }
  p.run_per_group("OVERALL MULTISITE GOF", [&](int j) {
    results::TestResult r = overall_of_group(p, j);
    Lines lines = jmvas::render_overall(r);
    p.add_test(std::move(r));
    return lines;
  });
}

}  // namespace handlers

results::TestResult overall_of_group(CommandContext& p, int j) {
  const gofms::Console console = [&p](const std::string& line) { p.console(line); };
  const gofms::GroupView view = view_of(p.data, j);
  const gofms::Components test3g = gofms::test3gbis(view, console).test3g;
  const gofms::Components testm = gofms::testmbis(view, console);
  const ValidatedFits v = fit_and_validate(p, view);
  results::TestResult r = jmvas::overall_result(j, test3g, testm, v.lrt);
  r.fits.push_back(jmvas::fit_of("AS", v.fits.as, v.lrt.as.rank));
  r.fits.push_back(jmvas::fit_of("JMV", v.fits.jmv, v.lrt.jmv.rank));
  p.overall_results[j] = r;
  return r;
}

}  // namespace tallix::app
