// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/reading.hpp"

#include <algorithm>
#include <cmath>

#include "common/text.hpp"
#include "stats/chi2.hpp"

namespace tallix::results {

namespace {

// Holds the wording of one effect: found opens the first sentence, model is the advice when it is
// the only effect found, and part is joined into "a model with ..." when several effects are
// found.
struct EffectWords {
  Code code;
  const char* found;  // what a significant test of the effect means
  const char* model;  // the model to fit next
  const char* part;   // that model's feature, where several are combined
};

// SiteDependence has no code of its own and reads as Code::Structural; the return after the switch
// only serves values outside the four enumerators.
EffectWords words(Effect effect) {
  switch (effect) {
    case Effect::Transience:
      return {Code::Transience,
              "transience: newly marked animals are seen again less often than animals marked before, as when "
              "some are only passing through",
              "a model with two age classes on survival (the first interval after marking apart from the later "
              "ones)",
              "two age classes on survival"};
    case Effect::TrapDependence:
      return {Code::TrapDependence,
              "trap-dependence: the chance of capture depends on whether the animal was caught at the previous "
              "occasion",
              "a model with trap-dependent capture (capture probability depending on capture at the previous "
              "occasion)",
              "trap-dependent capture"};
    case Effect::Memory:
      return {Code::Memory, "memory: animals tend to go back to the site where they were seen before",
              "a model with memory (movements depending on the previous site as well as the current one)",
              "memory of the previous site"};
    case Effect::SiteDependence:
      return {Code::Structural,
              "the AS model is rejected against the JMV model: capture depends on the previous site as well "
              "as on the current one",
              "the JMV model (capture probabilities depending on the sites of departure and of arrival)",
              "capture depending on the sites of departure and of arrival (JMV)"};
  }
  return {Code::Structural, "", "", ""};
}

// Used where an effect is named in a list: after the strongest effect, or among the effects found
// not significant.
std::string effect_name(Effect effect) {
  switch (effect) {
    case Effect::Transience:
      return "transience";
    case Effect::TrapDependence:
      return "trap-dependence";
    case Effect::Memory:
      return "memory";
    case Effect::SiteDependence:
      return "the JMV structure";
  }
  return "";
}

std::string fixed(double x, const char* format = "%.2f") { return format_values(format, {x}); }

// For example, p = 0.0004 gives "P < 0.001" and p = 0.0234 gives "P = 0.023".
std::string p_text(double p) { return p < 0.001 ? std::string("P < 0.001") : "P = " + fixed(p, "%.3f"); }

std::string df_text(double df) { return num2str(df) + " df"; }

std::string c_hat_text(double c, double df) { return "c-hat = " + fixed(c) + " on " + df_text(df); }

// The words as the first ones of a sentence: their first letter a capital.
std::string sentence_start(std::string words) {
  // Only an ASCII lowercase first letter is changed; any other first character is left as it is.
  if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') {
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
  }
  return words;
}

// The p-value of a directional test once its statistic is divided by `scale` (>= 1).
double scaled_p(const Directional& d, double scale) {
  // A NaN p stays NaN, and a scale of 1 or less keeps the test's own p.
  if (std::isnan(d.p) || scale <= 1) {
    return d.p;
  }
  switch (d.tail) {
    case Tail::ChiSquare:
      return std::isfinite(d.chi2) && d.df > 0 ? stats::chi2_upper_tail(std::max(d.chi2, 0.0) / scale, d.df) : d.p;
    case Tail::TwoSidedZ:
      // The two-sided p is turned back into the chi-square of z squared on 1 df, divided by scale
      // and turned into a tail again: p = 0.05 gives 3.84, which with scale 2 becomes 1.92, giving
      // p of about 0.166.
      return stats::chi2_upper_tail(stats::chi2_upper_quantile(d.p, 1) / scale, 1);
    // A one-sided p below 0.5 is doubled into a two-sided one, scaled as above and then halved:
    // 0.025 becomes 0.05, then 0.166, then 0.083.
    case Tail::OneSidedZ:
      // Only the side of the effect can become significant: the other keeps its p.
      return d.p < 0.5 ? stats::chi2_upper_tail(stats::chi2_upper_quantile(2 * d.p, 1) / scale, 1) / 2 : d.p;
  }
  return d.p;
}

}  // namespace

// The reading is built in stages. It starts from chi2/df, or from a bootstrap c-hat when at least
// k_min_bootstrap replicates were computable. A scale is then taken from the components that name
// no effect, and the directional effects whose scaled p falls below k_reading_level are collected.
// The strongest of these decides the code and model; if there are none, the global p and the
// test's power decide. Bootstrap and single-test notes come last, and they can overwrite
// c_hat_used.
Reading read(const Evidence& e) {
  Reading r;
  const bool one = e.scope == Scope::OneTest;
  // c_df is NaN when there are no degrees of freedom or the statistic is not finite, which leads
  // to the early low-power return below.
  const double c_df = e.df > 0 && std::isfinite(e.chi2) ? e.chi2 / e.df : k_nan;
  const BootstrapEvidence* boot = e.bootstrap ? &*e.bootstrap : nullptr;
  const bool boot_c_hat = boot != nullptr && boot->computable >= k_min_bootstrap && std::isfinite(boot->c_hat);
  // A finite bootstrap p replaces the asymptotic one even when too few replicates were computable
  // for a bootstrap c-hat.
  const double p = boot != nullptr && std::isfinite(boot->p) ? boot->p : e.p;
  r.c_hat_df = e.df;
  r.c_hat = boot_c_hat ? boot->c_hat : c_df;
  std::string text;
  // The c-hat read, as it was estimated: the bootstrap's has no df.
  const auto c_hat_read = [&](double c) { return boot_c_hat ? "bootstrap c-hat = " + fixed(c) : c_hat_text(c, e.df); };

  if (std::isnan(c_df)) {
    r.code = Code::LowPower;
    r.c_hat = k_nan;
    // A single test reports no c-hat to use, while a global test falls back to 1.
    r.c_hat_used = one ? k_nan : 1.0;
    r.text = "No component of " + e.test + " could be tested: the fit of the model cannot be assessed on these " +
             "data" + (one ? "." : ", and c-hat cannot be estimated; 1 is used, which assumes that the model fits.");
    return r;
  }

  // The c-hat of the components that name no effect scales the directional statistics.
  double chi2_plain = e.chi2;
  double df_plain = e.df;
  for (const auto& d : e.directional) {
    if (std::isfinite(d.chi2) && std::isfinite(d.df)) {
      chi2_plain -= d.chi2;
      df_plain -= d.df;
    } else {
      df_plain = 0;
    }
  }
  // The scale only ever inflates: a plain chi2/df at or below 1, or no df left, gives 1 and leaves
  // every p as it was.
  const double scale = df_plain > 0 && chi2_plain / df_plain > 1 ? chi2_plain / df_plain : 1.0;

  std::vector<const Directional*> found;
  std::string untested;
  for (const auto& d : e.directional) {
    const double p_d = scaled_p(d, scale);
    // A directional test with a NaN p is reported as untested, never as found, whatever the scale.
    if (std::isnan(d.p)) {
      untested += " " +
                  std::string(d.effect == Effect::Transience       ? "Transience"
                              : d.effect == Effect::TrapDependence ? "Trap-dependence"
                              : d.effect == Effect::Memory         ? "Memory"
                                                                   : "The JMV-AS structure") +
                  " could not be tested (" + d.test + " not computable).";
    } else if (p_d < k_reading_level) {
      found.push_back(&d);
    }
  }
  // Effects are ordered by unscaled p, strongest first. stable_sort keeps the evidence order for
  // ties, and that order decides which effect is said in full and which code is used.
  std::stable_sort(found.begin(), found.end(), [](const Directional* a, const Directional* b) { return a->p < b->p; });

  const std::string p_what = boot != nullptr && std::isfinite(boot->p) ? "bootstrap " + p_text(p) : p_text(p);
  if (!found.empty()) {
    // chi2_rest and df_rest start from the whole test and lose the figures of every found effect;
    // shares becomes false when any found effect has no finite figures to take out.
    double chi2_rest = e.chi2;
    double df_rest = e.df;
    bool shares = true;
    std::string set_aside;
    // The strongest effect is said in full; the others by name, and the model to fit
    // combines their features.
    std::string also;
    std::string parts;
    for (size_t k = 0; k < found.size(); ++k) {
      const Directional& d = *found[k];
      const EffectWords w = words(d.effect);
      const std::string where = " (" + d.test + ", " + p_text(scaled_p(d, scale)) + ")";
      const std::string detail = d.detail.empty() ? "" : " (" + d.detail + ")";
      if (k == 0) {
        text = "Significant " + std::string(w.found) + detail + where + ".";
      } else {
        also += (k == 1 ? "" : "; ") + effect_name(d.effect) + detail + where;
      }
      // The separators give "a", "a and b" and "a, b and c" as the list grows.
      parts += (k == 0 ? "" : k + 1 == found.size() ? " and " : ", ") + std::string(w.part);
      set_aside += (k == 0 ? "" : k + 1 == found.size() ? " and " : ", ") + d.test;
      if (std::isfinite(d.chi2) && std::isfinite(d.df)) {
        chi2_rest -= d.chi2;
        df_rest -= d.df;
      } else {
        shares = false;
      }
    }
    if (!also.empty()) {
      text += " Also significant: " + also + ".";
    }
    if (scale > 1) {
      text += std::string(found.size() > 1 ? " Each P is" : " P is") + " judged against c-hat " + fixed(scale) +
              " of the other components.";
    }
    // One effect gives that effect's own model sentence; several effects give "a model with"
    // followed by the joined parts.
    r.model = found.size() == 1 ? std::string(words(found.front()->effect).model) : "a model with " + parts;
    const bool transience =
        std::any_of(found.begin(), found.end(), [](const Directional* d) { return d->effect == Effect::Transience; });
    // The trap-happiness detail comes from a negative z in evidence_of; together with transience,
    // it triggers its own warning about heterogeneity.
    const bool happiness = std::any_of(found.begin(), found.end(), [](const Directional* d) {
      return d->effect == Effect::TrapDependence && d->detail == "trap-happiness";
    });
    if (happiness) {
      text += transience ? " Transience and trap-happiness together are also the pattern that heterogeneity of "
                           "catchability among animals produces."
                         : " Trap-happiness can also come from heterogeneity of catchability among animals.";
    }
    text += " Fit " + r.model + ".";
    r.code = words(found.front()->effect).code;
    // This is the residual c-hat of the suggested model: with the 30 on 12 test and an 8 on 2
    // effect it is 22 / 10 = 2.2. A negative rest counts as 0, and the value is NaN when shares is
    // false or no df remain.
    r.c_hat_model = shares && df_rest > 0 ? std::max(chi2_rest, 0.0) / df_rest : k_nan;
    // A residual c-hat above k_structural_c_hat overrides the effect's code with Code::Structural
    // and is used as it stands.
    if (std::isfinite(r.c_hat_model) && r.c_hat_model > k_structural_c_hat) {
      r.code = Code::Structural;
      text += " With " + set_aside + " set aside, the rest of the test still gives " +
              c_hat_text(r.c_hat_model, df_rest) +
              ": the lack of fit is structural beyond this effect; look for a better model before inflating the "
              "variances.";
      r.c_hat_used = r.c_hat_model;
    } else if (std::isfinite(r.c_hat_model)) {
      // p_rest only decides the advice given; the c-hat used is never below 1.
      const double p_rest = stats::chi2_upper_tail(chi2_rest, df_rest);
      text += " For that model, the components other than " + set_aside + " give " +
              c_hat_text(r.c_hat_model, df_rest) + " (" + p_text(p_rest) + ")";
      text += r.c_hat_model < 1 ? ", used as 1."
              : p_rest < k_reading_level
                  ? ": use it to inflate the variances and rank the models by QAICc."
                  : ": no evidence of further lack of fit; inflating the variances by it is optional.";
      r.c_hat_used = std::max(1.0, r.c_hat_model);
    } else if (one) {
      text += " The c-hat for that model comes from the other components of the global test (Summary and c-hat).";
    } else if (shares) {
      text += " No component is left to estimate the c-hat of that model; 1 is used.";
      r.c_hat_used = 1.0;
    } else {
      text += " Its c-hat is that of the global test without " + set_aside + " (Summary and c-hat).";
      r.c_hat_used = k_nan;
    }
  } else {
    // The directional tests that were made and found nothing are said too.
    std::string none;
    for (const auto& d : e.directional) {
      if (!std::isnan(d.p)) {
        none += (none.empty() ? "" : "; ") + effect_name(d.effect) + " (" + d.test + ", " + p_text(scaled_p(d, scale)) +
                ")";
      }
    }
    if (!none.empty()) {
      none = " No directional effect is significant: " + none + ".";
    }
    const bool significant = std::isfinite(p) && p < k_reading_level;
    // Sparse means more than half the components could not be computed: 7 of 12 is sparse (14 >
    // 12), while 6 of 12 is not.
    const bool sparse = e.components > 0 && 2 * e.not_computable > e.components;
    const bool few_df = e.df < k_few_df;
    // A non-significant test reads as low power when it is sparse or short of df, and otherwise as
    // no lack of fit. A significant test reads as structural above k_structural_c_hat, and
    // otherwise as overdispersion.
    if (!significant) {
      if (sparse || few_df) {
        r.code = Code::LowPower;
        text = "No significant lack of fit (" + p_what + " on " + df_text(e.df) + "), but the test has little power";
        if (sparse) {
          text +=
              ": " + num2str(e.not_computable) + " of " + num2str(e.components) + " components could not be computed";
        } else {
          text += ": only " + df_text(e.df);
        }
        text += ". The absence of evidence is weak.";
      } else {
        r.code = Code::NoLackOfFit;
        text = "No evidence of lack of fit (" + p_what + " on " + df_text(e.df) + ").";
      }
      // Only a global test gets c-hat advice; a single test's c_hat_used is cleared at the end in
      // any case.
      if (!one) {
        text += r.c_hat < 1 ? " " + sentence_start(c_hat_read(r.c_hat)) + " is below 1 and is used as 1."
                            : " " + sentence_start(c_hat_read(r.c_hat)) +
                                  " estimates an overdispersion that the test cannot tell from 1; inflating the "
                                  "variances by it is optional (the cautious choice).";
      }
    } else if (r.c_hat > k_structural_c_hat) {
      r.code = Code::Structural;
      text = "Significant lack of fit (" + p_what + " on " + df_text(e.df) + ") with " + c_hat_read(r.c_hat) +
             ", above 3, and no directional test naming its cause: the lack of fit is structural; look for a "
             "better model (groups, age or time effects on survival or capture) before inflating the variances.";
    } else {
      r.code = Code::Overdispersion;
      // The c-hat shown is clamped at 0, so a negative estimate is never printed.
      text = "Significant lack of fit (" + p_what + " on " + df_text(e.df) +
             ") without a significant directional effect, " + c_hat_read(std::max(r.c_hat, 0.0)) +
             ": overdispersion (extra-binomial variation, such as heterogeneity of capture or survival among "
             "animals or animals that are not independent)";
      text += one ? "." : "; inflate the variances by c-hat and rank the models by QAICc.";
    }
    // Every branch without a found effect uses c-hat, but never a value below 1.
    r.c_hat_used = std::max(1.0, r.c_hat);
    text += none;
  }
  // Untested effects are noted last, after the reading, whichever branch ran.
  text += untested;

  if (boot != nullptr) {
    // boot->run and boot->requested are only put into words here; the P and c-hat already come
    // from the replicates that ran.
    if (boot->stopped) {
      text += " The bootstrap was stopped after " + num2str(boot->run) + " of " + num2str(boot->requested) +
              " replicates: its P and c-hat rest on those alone.";
    }
    // When the bootstrap c-hat was used, the note compares it with chi2/df; otherwise it gives the
    // number of computable replicates against k_min_bootstrap.
    if (boot_c_hat) {
      text += " The c-hat read is the bootstrap's (observed / mean of the replicates) rather than chi2/df (" +
              fixed(c_df) +
              "): it does not assume that each sparse component follows its chi-square law (the "
              "replicates' mean df is " +
              fixed(boot->mean_df) + ").";
    } else {
      text += " Only " + num2str(boot->computable) + " replicates could be computed, too few for the bootstrap " +
              "c-hat (at least " + num2str(k_min_bootstrap) + "): the c-hat read is chi2/df.";
    }
  }
  // This overrides every branch above: a single test never hands on a c-hat to use.
  if (one) {
    r.c_hat_used = k_nan;
  }
  r.text = text;
  return r;
}

namespace {

// Counts the components whose method is Method::NotComputable, which read uses in its sparse test.
int count_not_computable(const TestResult& t) {
  return static_cast<int>(std::count_if(t.components.begin(), t.components.end(),
                                        [](const Component& c) { return c.method == Method::NotComputable; }));
}

// A missing statistic leaves the Evidence figures at their defaults.
void set_global(Evidence& e, const Statistic* s) {
  if (s != nullptr) {
    e.chi2 = s->value;
    e.df = s->df;
    e.p = s->p;
  }
}

double p_of(const Statistic* s) { return s != nullptr ? s->p : k_nan; }

}  // namespace

// Each test kind decides which statistic supplies the global figures and which directional effects
// it carries. Kinds that are not tests of fit return nullopt and are never read.
std::optional<Evidence> evidence_of(const TestResult& t) {
  Evidence e;
  e.scope = Scope::OneTest;
  e.test = t.test;
  e.components = static_cast<int>(t.components.size());
  e.not_computable = count_not_computable(t);
  const Statistic* chi2 = find_statistic(t, "chi2");
  set_global(e, chi2);
  const double own_chi2 = chi2 != nullptr ? chi2->value : k_nan;
  const double own_df = chi2 != nullptr ? chi2->df : k_nan;
  // The directional components: transience (one-sided) and trap-dependence (two-sided, its
  // side from the sign), single-site and multisite alike.
  const auto trap_side = [](const Statistic* z) {
    // A negative z reads as trap-happiness and a positive one as trap-shyness; a missing or NaN z
    // gives no detail.
    return z == nullptr || std::isnan(z->value) ? "" : z->value < 0 ? "trap-happiness" : "trap-shyness";
  };
  switch (t.kind) {
    case TestKind::Test3Sr:
    case TestKind::Test3GTransience: {
      // Test3Sr's one-sided z is stored under "z-one-sided", and Test3GTransience's under
      // "z-transience".
      const char* key = t.kind == TestKind::Test3Sr ? "z-one-sided" : "z-transience";
      e.directional.push_back(
          {Effect::Transience, t.test, p_of(find_statistic(t, key)), own_chi2, own_df, "", Tail::OneSidedZ});
      break;
    }
    case TestKind::Test2Ct:
    case TestKind::TestMImmediate: {
      const Statistic* z = find_statistic(t, "z");
      e.directional.push_back(
          {Effect::TrapDependence, t.test, p_of(z), own_chi2, own_df, trap_side(z), Tail::TwoSidedZ});
      break;
    }
    case TestKind::Wbwa:
      e.directional.push_back({Effect::Memory, t.test, p_of(chi2), own_chi2, own_df, ""});
      break;
    case TestKind::SingleSiteGlobal: {
      e.scope = Scope::GlobalTest;
      e.test = "TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL";
      // The component effects of this global test have no figures of their own here (NaN chi2 and
      // df), so they cannot be taken out: the scale stays 1, and shares becomes false when either
      // effect is found.
      e.directional.push_back({Effect::Transience, test_name(TestKind::Test3Sr),
                               p_of(find_statistic(t, "z-transience-one-sided")), k_nan, k_nan, "", Tail::OneSidedZ});
      const Statistic* trap = find_statistic(t, "z-trap");
      e.directional.push_back({Effect::TrapDependence, test_name(TestKind::Test2Ct), p_of(trap), k_nan, k_nan,
                               trap_side(trap), Tail::TwoSidedZ});
      break;
    }
    case TestKind::LrtJmvAs: {
      const Statistic* lrt = find_statistic(t, "lrt");
      set_global(e, lrt);
      e.directional.push_back({Effect::SiteDependence, t.test, p_of(lrt), e.chi2, e.df, ""});
      break;
    }
    case TestKind::Overall: {
      e.scope = Scope::GlobalTest;
      const Statistic* jmv = find_statistic(t, "jmv");
      const Statistic* as = find_statistic(t, "as");
      // The LRT is read only when AS is finite and has more df than JMV: JMV 17.5 on 12 and AS
      // 20.7 on 14 give an LRT of 3.2 on 2. A negative difference gets a NaN p and so reads as
      // untested.
      const bool with_lrt = as != nullptr && jmv != nullptr && std::isfinite(as->value) && as->df > jmv->df;
      set_global(e, with_lrt ? as : jmv);
      e.test = with_lrt ? "Test3G + Test M + LRT JMV-AS" : "Test3G + Test M";
      if (with_lrt) {
        const double lrt = as->value - jmv->value;
        const double df = as->df - jmv->df;
        e.directional.push_back({Effect::SiteDependence, test_name(TestKind::LrtJmvAs),
                                 lrt >= 0 ? stats::chi2_upper_tail(lrt, df) : k_nan, lrt, df, ""});
      }
      break;
    }
    // These kinds carry no directional effect and are read on their own chi2 alone.
    case TestKind::Test3Sm:
    case TestKind::Test2Cl:
    case TestKind::Test3G:
    case TestKind::TestM:
    case TestKind::Test3GNext:
    case TestKind::TestMLater:
      break;  // read on their own chi2 alone
    case TestKind::Other:
    case TestKind::MArray:
    case TestKind::CHat:
    case TestKind::Bootstrap:
      return std::nullopt;  // not a test of fit, or read with the whole evidence
  }
  return e;
}

}  // namespace tallix::results
