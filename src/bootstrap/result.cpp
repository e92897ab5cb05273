// SPDX-License-Identifier: GPL-3.0-or-later
#include "bootstrap/result.hpp"

#include <string>

namespace tallix::bootstrap {

using results::make_statistic;

namespace {

// Copies the fit summary into the result model. The model label is chosen by the design ("CJS" or
// "AS"), not taken from the fitted model's name.
results::Fit fit_of(const GroupBootstrap& r) {
  results::Fit fit;
  fit.model = r.design == Design::SingleSite ? "CJS" : "AS";
  fit.deviance = r.model.deviance;
  fit.parameters = r.model.parameters;
  fit.rank = r.model.rank;
  fit.iterations = r.model.iterations;
  fit.stop_reason = r.model.stop_reason;
  fit.converged = r.model.converged;
  return fit;
}

// The figures of a distribution against the observed statistic, after "observed".
void add_distribution(results::TestResult& out, const Distribution& d, double chat_bootstrap, double chat_df,
                      double observed_df) {
  // A stopped run is marked on its figures, not only in the listing.
  const std::string stopped =
      d.stopped ? " (stopped: " + std::to_string(d.run()) + " of " + std::to_string(d.requested) + " replicates)" : "";
  // The P-level is stored both as the value and as `p`, so a reader of either field gets it. The
  // stopped suffix marks figures that rest on a partial run.
  results::Statistic p = make_statistic("p-bootstrap", "Bootstrap P-level" + stopped, d.p_value);
  p.p = d.p_value;
  p.p_kind = "bootstrap: (k + 1)/(B + 1), k of the B computable replicates at or above the observed statistic";
  out.statistics.push_back(std::move(p));

  // Its df is the mean df of the replicates, not the observed df, so the two yardsticks of c-hat
  // stay distinguishable in the result.
  results::Statistic mean = make_statistic("mean", "Mean of the replicates" + stopped, d.mean, d.mean_df);
  mean.reading =
      "Its df is the mean df of the replicates: pooling, exact tests and untestable components make the df of "
      "each simulated data set differ from the observed one, and the mean statistic is what the test gives under "
      "the model with such sparse tables.";
  out.statistics.push_back(std::move(mean));

  out.statistics.push_back(make_statistic("c-hat", "c-hat (observed/mean)" + stopped, chat_bootstrap));
  // No stopped suffix here: chi2/df uses only the observed statistic and its df, never the
  // replicates.
  out.statistics.push_back(make_statistic("c-hat-df", "c-hat (chi2/df)", chat_df, observed_df));
  out.statistics.push_back(make_statistic("replicates", "Replicates run", d.run()));
  // Present only after a stop, with the number of replicates run as its value, e.g. 400 for a run
  // stopped at 400 of 1000.
  if (d.stopped) {
    results::Statistic s = make_statistic(
        "stopped", "Stopped after " + std::to_string(d.run()) + " of " + std::to_string(d.requested) + " replicates",
        d.run());
    s.reading = "The run was stopped before its end: the P-level, the mean and c-hat rest on these replicates alone.";
    out.statistics.push_back(std::move(s));
  }
  // Always pushed, even at 0. The explanatory reading is added only when some replicate was left
  // out.
  results::Statistic nc = make_statistic("not-computable", "Replicates not computable", d.not_computable);
  if (d.not_computable > 0) {
    nc.reading =
        "These replicates had no testable component or no finite statistic; they are left out of the "
        "P-level and the mean.";
  }
  out.statistics.push_back(std::move(nc));
  // The full per-replicate vector is copied, NaN entries included, so index i still matches
  // replicate i for a plot.
  out.replicates = d.replicates;
}

// Label of the summed tests shown in the "observed" statistic, chosen by design.
std::string summed(Design design) {
  return design == Design::SingleSite ? "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL" : "Test3G + Test M";
}

}  // namespace

results::TestResult bootstrap_result(const GroupBootstrap& r) {
  results::TestResult out = results::make_test_result(results::TestKind::Bootstrap, r.group);
  const std::string sum = summed(r.design);
  // Nothing was fitted or run, so the result holds the observed statistic alone: NaN value, but
  // its df kept. No fit is attached.
  if (!r.observed.computable()) {
    results::Statistic observed =
        make_statistic("observed", "Observed Chi2 (" + sum + ")", results::k_nan, r.observed.df);
    observed.reading = "No component could be tested, so there is nothing to bootstrap.";
    out.statistics.push_back(std::move(observed));
    return out;
  }
  const Distribution& d = r.distribution;
  out.statistics.push_back(make_statistic("observed", "Observed Chi2 (" + sum + ")", r.observed.chi2, r.observed.df));
  // An unconverged fit yields a NaN P-level with the stop reason, and no mean or c-hat. The fit is
  // still attached so its figures and stop reason stay visible.
  if (!r.model.converged) {
    results::Statistic p = make_statistic("p-bootstrap", "Bootstrap P-level", results::k_nan);
    p.reading = "Not computable: the " + r.model.name + " fit did not converge (" + r.model.stop_reason + ")" + ".";
    out.statistics.push_back(std::move(p));
    out.fits.push_back(fit_of(r));
    return out;
  }

  // c-hat figures come from GroupBootstrap, e.g. observed 30, mean 20, df 15 give 1.5
  // (observed/mean) and 2 (chi2/df).
  add_distribution(out, d, r.chat_bootstrap(), r.chat_df(), r.observed.df);
  out.fits.push_back(fit_of(r));
  return out;
}

results::TestResult bootstrap_sum_result(const SumBootstrap& r) {
  // Group 0 marks a sum; the groups it covers are carried in `groups`.
  results::TestResult out = results::make_test_result(results::TestKind::Bootstrap, 0);
  out.groups = r.groups;
  results::Statistic observed =
      make_statistic("observed", "Observed Chi2 (" + summed(r.design) + ")", r.observed, r.observed_df);
  // The observed value is replaced by NaN while its df is kept, and the reason goes into the
  // reading. Sums never carry a fit.
  if (!r.not_computable.empty()) {
    observed.value = results::k_nan;
    observed.reading = "Not computable: " + r.not_computable + ".";
    out.statistics.push_back(std::move(observed));
    return out;
  }
  out.statistics.push_back(std::move(observed));
  add_distribution(out, r.distribution, r.chat_bootstrap(), r.chat_df(), r.observed_df);
  return out;
}

}  // namespace tallix::bootstrap
