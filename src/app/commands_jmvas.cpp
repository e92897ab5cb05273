// The JMV-versus-AS likelihood-ratio test (code 46) and, once the multistate tests are in,
// the overall multisite test (code 47): both fit the two models per selected group and let
// the user confirm the ranks of their Hessians.
#include <string>
#include <vector>

#include "app/program.hpp"
#include "data/history_set.hpp"
#include "jmvas/jmvasfit.hpp"

namespace tallix::app {

namespace {

jmvas::GroupData group_view(const Program& p, int j) {
  jmvas::GroupData view;
  view.his = p.data.X;
  view.eff = p.data.effX.col(j - 1);
  view.ns = data::max_site(p.data.X);
  view.nc = static_cast<int>(p.data.K());
  return view;
}

jmvas::FitHooks fit_hooks(Program& p) {
  jmvas::FitHooks hooks;
  hooks.console = [&p](const std::string& line) { p.ui.console(line); };
  hooks.progress.open = [&p](const std::string& message) { p.ui.progress_open(message); };
  hooks.progress.set = [&p](double fraction) { p.ui.progress_set(fraction); };
  hooks.progress.close = [&p] { p.ui.progress_close(); };
  return hooks;
}

// Both fits of group j, then the "Validation of ranks" dialog (JMV rank first).
struct LrtResult {
  double devAS, dfAS, devJMV, dfJMV;
};

LrtResult fit_and_validate(Program& p, int j) {
  const jmvas::JmvasFits fits = jmvas::jmvasfit(group_view(p, j), fit_hooks(p), p.uniform);
  const jmvas::Ranks computed{static_cast<double>(fits.jmv.rank), static_cast<double>(fits.as.rank)};
  const jmvas::Ranks ranks = jmvas::validate_ranks(computed, [&p](const std::vector<std::string>& defaults) {
    return p.ui.input({std::string(jmvas::k_rank_dialog_title),
                       {std::string(jmvas::k_rank_prompt_jmv), std::string(jmvas::k_rank_prompt_as)},
                       defaults});
  });
  return {fits.as.deviance, ranks.as, fits.jmv.deviance, ranks.jmv};
}

// With one occasion there is no interval to fit.
bool enough_occasions_for_lrt(Program& p) {
  if (p.data.K() < 2) {
    p.fail(" You can not make LRT between JMV and AS if number of occasion <2");
    return false;
  }
  return true;
}

void lrt_jmv_as(Program& p) {
  if (!enough_occasions_for_lrt(p)) {
    return;
  }
  p.run_per_group(
      "LRT between JMV & AS",
      [&p](int j) {
        const LrtResult r = fit_and_validate(p, j);
        return jmvas::lrt_lines(r.devAS, r.dfAS, r.devJMV, r.dfJMV);
      },
      false);
}

}  // namespace

void register_jmvas_commands(HandlerMap& handlers) { handlers[46] = lrt_jmv_as; }

}  // namespace tallix::app
