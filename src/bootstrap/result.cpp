// SPDX-License-Identifier: GPL-3.0-or-later
#include "bootstrap/result.hpp"

#include <string>

namespace tallix::bootstrap {

using results::make_statistic;

namespace {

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

}  // namespace

results::TestResult bootstrap_result(const GroupBootstrap& r) {
  results::TestResult out;
  out.test = "BOOTSTRAP";
  out.group = r.group;
  const std::string sum =
      r.design == Design::SingleSite ? "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL" : "Test3G + Test M";
  if (!r.observed.computable()) {
    results::Statistic observed =
        make_statistic("observed", "Observed Chi2 (" + sum + ")", results::k_nan, r.observed.df);
    observed.reading = "No component could be tested, so there is nothing to bootstrap.";
    out.statistics.push_back(std::move(observed));
    return out;
  }
  const Distribution& d = r.distribution;
  out.statistics.push_back(make_statistic("observed", "Observed Chi2 (" + sum + ")", r.observed.chi2, r.observed.df));
  if (!r.model.converged) {
    results::Statistic p = make_statistic("p-bootstrap", "Bootstrap P-level", results::k_nan);
    p.reading = "Not computable: the " + r.model.name + " fit did not converge (" + r.model.stop_reason + ")" + ".";
    out.statistics.push_back(std::move(p));
    out.fits.push_back(fit_of(r));
    return out;
  }

  results::Statistic p = make_statistic("p-bootstrap", "Bootstrap P-level", d.p_value);
  p.p = d.p_value;
  p.p_kind = "bootstrap: share of the replicates at or above the observed statistic";
  p.reading =
      "A small P-level says that the data fit the model worse than data simulated from the fitted model do: "
      "look at the components, or use c-hat to inflate the variances.";
  out.statistics.push_back(std::move(p));

  out.statistics.push_back(make_statistic("mean", "Mean of the replicates", d.mean, d.mean_df));

  results::Statistic chat = make_statistic("c-hat", "c-hat (observed/mean)", r.chat_bootstrap());
  chat.reading =
      "The variance inflation factor measured against the bootstrap: about 1 when the model fits, above 1 "
      "with extra-binomial variation (multiply the variances by it, use QAIC).";
  out.statistics.push_back(std::move(chat));
  out.statistics.push_back(make_statistic("c-hat-df", "c-hat (chi2/df)", r.chat_df(), r.observed.df));
  out.statistics.push_back(make_statistic("replicates", "Replicates run", d.run()));
  results::Statistic nc = make_statistic("not-computable", "Replicates not computable", d.not_computable);
  if (d.not_computable > 0) {
    nc.reading =
        "These replicates had no testable component or no finite statistic; they are left out of the "
        "P-level and the mean.";
  }
  out.statistics.push_back(std::move(nc));

  out.fits.push_back(fit_of(r));

  out.replicates = d.replicates;
  return out;
}

}  // namespace tallix::bootstrap
