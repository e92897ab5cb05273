// SPDX-License-Identifier: GPL-3.0-or-later
// The R package's link to TALLIX: its readers, and its command loop run in this process on
// the histories an R object holds. Every figure comes from the core libraries linked into
// the package; nothing is computed here. Results come back as plain R lists of columns,
// which R/results.R turns into data frames.
#include <Rcpp.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "data/capture_table.hpp"
#include "data/file_name.hpp"
#include "data/history_set.hpp"
#include "data/mark.hpp"
#include "data/verdane.hpp"
#include "results/result.hpp"

namespace {

using namespace tallix;

// A user interface with no user: the answers of the dialogs are given beforehand, an answer
// a dialog refuses ends the command with the reason (nobody can be asked again), and what
// the loop shows is kept for R.
class RUi : public app::ScriptedUi {
 public:
  std::optional<std::vector<std::string>> input(const app::InputRequest& request) override {
    if (!request.refusal.empty()) {
      throw app::CommandAbandoned(" " + request.title + ": the answer is refused. " + request.refusal);
    }
    return ScriptedUi::input(request);
  }
  // The History listing is as long as the data: nothing here shows it.
  bool history_wanted() const override { return false; }
};

std::string caption_word(app::Caption caption) {
  switch (caption) {
    case app::Caption::Error:
      return "error";
    case app::Caption::Message:
      return "message";
    case app::Caption::Warning:
    case app::Caption::WarningUpper:
      return "warning";
  }
  return "error";
}

// The largest whole number an R number (a double) holds exactly.
constexpr double k_max_exact = 9007199254740992.0;  // 2^53

double na_if_nan(double v) { return std::isnan(v) ? NA_REAL : v; }
double value_or_na(const std::optional<double>& v) { return v ? na_if_nan(*v) : NA_REAL; }

// An R matrix of histories (integer, N x K) from the program's.
Rcpp::IntegerMatrix r_histories(const HistoryMatrix& X) {
  Rcpp::IntegerMatrix out(static_cast<int>(X.rows()), static_cast<int>(X.cols()));
  for (Index i = 0; i < X.rows(); ++i) {
    for (Index t = 0; t < X.cols(); ++t) {
      out(static_cast<int>(i), static_cast<int>(t)) = static_cast<int>(X(i, t));
    }
  }
  return out;
}

// An R matrix of counts (numeric, N x g). R holds a count exactly up to 2^53 only.
Rcpp::NumericMatrix r_counts(const CountMatrix& C) {
  Rcpp::NumericMatrix out(static_cast<int>(C.rows()), static_cast<int>(C.cols()));
  for (Index i = 0; i < C.rows(); ++i) {
    for (Index j = 0; j < C.cols(); ++j) {
      const auto c = static_cast<double>(C(i, j));
      if (std::fabs(c) > k_max_exact) {
        Rcpp::stop("history %d, group %d: the count is beyond 2^53, which R does not hold exactly",
                   static_cast<int>(i + 1), static_cast<int>(j + 1));
      }
      out(static_cast<int>(i), static_cast<int>(j)) = c;
    }
  }
  return out;
}

Rcpp::NumericMatrix r_matrix(const Mat& m) {
  Rcpp::NumericMatrix out(static_cast<int>(m.rows()), static_cast<int>(m.cols()));
  for (Index i = 0; i < m.rows(); ++i) {
    for (Index j = 0; j < m.cols(); ++j) {
      out(static_cast<int>(i), static_cast<int>(j)) = na_if_nan(m(i, j));
    }
  }
  return out;
}

// The data set an R object holds: list(X = integer matrix, counts = numeric matrix, name,
// kind, letters, group_names), as read_mark() and read_table_ch() make it.
data::HistorySet history_set(const Rcpp::List& d) {
  const Rcpp::IntegerMatrix X = d["X"];
  const Rcpp::NumericMatrix counts = d["counts"];
  if (X.nrow() != counts.nrow()) {
    Rcpp::stop("the histories and the counts have different numbers of rows");
  }
  data::HistorySet set;
  set.X.resize(X.nrow(), X.ncol());
  for (int i = 0; i < X.nrow(); ++i) {
    for (int t = 0; t < X.ncol(); ++t) {
      if (X(i, t) == NA_INTEGER || X(i, t) < 0 || X(i, t) > data::k_max_site) {
        Rcpp::stop("history %d, occasion %d: a site must be a number from 0 to %d", i + 1, t + 1, data::k_max_site);
      }
      set.X(i, t) = static_cast<HistoryMatrix::Scalar>(X(i, t));
    }
  }
  set.effX.resize(counts.nrow(), counts.ncol());
  for (int i = 0; i < counts.nrow(); ++i) {
    for (int j = 0; j < counts.ncol(); ++j) {
      const double c = counts(i, j);
      if (!std::isfinite(c) || c != std::floor(c) || std::fabs(c) > k_max_exact) {
        Rcpp::stop("history %d, group %d: a count must be a whole number of at most 2^53", i + 1, j + 1);
      }
      set.effX(i, j) = static_cast<CountMatrix::Scalar>(c);
    }
  }
  set.name = Rcpp::as<std::string>(d["name"]);
  set.kind_file = Rcpp::as<std::string>(d["kind"]);
  set.state_letters = Rcpp::as<std::string>(d["letters"]);
  if (d.containsElementNamed("group_names") && !Rf_isNull(d["group_names"])) {
    set.group_names = Rcpp::as<std::vector<std::string>>(d["group_names"]);
    if (static_cast<Index>(set.group_names.size()) != set.g()) {
      set.group_names.clear();
    }
  }
  return set;
}

// The data set as R holds it, with what the reader said: `notes` as the program's
// messages, `warnings` as its warnings.
Rcpp::List r_data(const data::HistorySet& set, const Rcpp::NumericMatrix& covariates,
                  const std::vector<std::string>& notes, const std::vector<std::string>& warnings = {}) {
  Rcpp::List out = Rcpp::List::create(Rcpp::Named("X") = r_histories(set.X), Rcpp::Named("counts") = r_counts(set.effX),
                                      Rcpp::Named("covariates") = covariates, Rcpp::Named("name") = set.name,
                                      Rcpp::Named("kind") = set.kind_file, Rcpp::Named("letters") = set.state_letters,
                                      Rcpp::Named("group_names") = set.group_names);
  out["notes"] = notes;
  out["warnings"] = warnings;
  return out;
}

// A MARK file read as Open reads it, with its last `covariates` value columns kept apart.
// What Open says come back too: its warnings (values that look like measurements, occasions
// not sampled) and its message (letters read as sites).
Rcpp::List from_mark(const Expected<data::MarkFile>& file, int covariates, const std::string& name) {
  if (!file) {
    Rcpp::stop(file.error());
  }
  if (file->X.rows() == 0) {
    Rcpp::stop(" The file holds no history: there is nothing to load");
  }
  if (covariates < 0 || covariates >= file->g0) {
    Rcpp::stop(" The lines hold %d value(s) before the ';': the covariate columns can be 0 to %d",
               static_cast<int>(file->g0), static_cast<int>(file->g0 - 1));
  }
  auto counts = data::mark_group_counts(*file, covariates);
  if (!counts) {
    Rcpp::stop(counts.error());
  }
  std::vector<std::string> notes, warnings;
  if (auto warning = data::layout_warning(*file, covariates)) {
    warnings.push_back(*warning);
  }
  if (!file->letters.empty()) {
    notes.push_back(data::letters_message(file->letters));
  }
  if (file->unsampled > 0) {
    warnings.push_back(data::unsampled_message(file->unsampled));
  }
  data::HistorySet set;
  set.X = file->X;
  set.effX = std::move(*counts);
  set.name = name;
  set.kind_file = "Mark";
  set.state_letters = file->letters;
  set.group_names = file->group_labels;
  if (!set.group_names.empty()) {
    set.group_names.resize(static_cast<std::size_t>(set.g()));  // labels of covariate columns go
  }
  const Index first = file->g0 - covariates;
  Rcpp::NumericMatrix cov(static_cast<int>(file->n()), covariates);
  for (Index i = 0; i < file->n(); ++i) {
    for (Index j = 0; j < covariates; ++j) {
      cov(static_cast<int>(i), static_cast<int>(j)) = file->value(i, first + j);
    }
  }
  return r_data(set, cov, notes, warnings);
}

// The results of the commands, one column vector per field.
Rcpp::List results_list(const std::vector<results::CommandResult>& commands) {
  std::vector<std::string> c_test, c_method, c_note, s_test, s_name, s_label, s_kind, s_reading, f_test, f_model,
      f_stop, r_test, t_test, t_group_name, t_groups, t_code, t_model, t_text;
  std::vector<int> c_group, c_occasion, c_site, s_group, f_group, f_parameters, f_iterations, r_group, t_group;
  std::vector<double> c_statistic, c_df, c_p, c_signed, c_lor, c_se_lor, c_g2, c_p_g2, c_low, c_cochran, s_value, s_df,
      s_p, f_deviance, f_rank, t_c_hat, t_c_hat_df, t_c_hat_used, t_c_hat_model;
  std::vector<bool> f_converged, t_all;
  Rcpp::List tables, replicates, marray, releases;
  Rcpp::CharacterVector listing, details;
  for (const auto& command : commands) {
    for (const auto& line : command.listing) listing.push_back(line);
    for (const auto& line : command.details) details.push_back(line);
    for (const auto& t : command.tests) {
      t_test.push_back(t.test);
      t_group.push_back(t.group);
      t_group_name.push_back(t.group_name);
      std::string groups;
      for (int g : results::groups_of(t)) {
        groups += (groups.empty() ? "" : " ") + std::to_string(g);
      }
      t_groups.push_back(groups);
      t_all.push_back(t.all_groups);
      const results::Reading none;
      const results::Reading& r = t.reading ? *t.reading : none;
      t_code.push_back(t.reading ? results::code_name(r.code) : "");
      t_c_hat.push_back(na_if_nan(r.c_hat));
      t_c_hat_df.push_back(na_if_nan(r.c_hat_df));
      t_c_hat_used.push_back(na_if_nan(r.c_hat_used));
      t_c_hat_model.push_back(na_if_nan(r.c_hat_model));
      t_model.push_back(r.model);
      t_text.push_back(r.text);
      for (const auto& c : t.components) {
        c_test.push_back(t.test);
        c_group.push_back(t.group);
        c_occasion.push_back(c.occasion);
        c_site.push_back(c.site ? *c.site : NA_INTEGER);
        c_statistic.push_back(na_if_nan(c.statistic));
        c_df.push_back(na_if_nan(c.df));
        c_p.push_back(na_if_nan(c.p));
        c_method.push_back(results::method_name(c.method));
        c_note.push_back(c.note);
        c_signed.push_back(value_or_na(c.signed_statistic));
        c_lor.push_back(value_or_na(c.lor));
        c_se_lor.push_back(value_or_na(c.se_lor));
        c_g2.push_back(value_or_na(c.g2));
        c_p_g2.push_back(value_or_na(c.p_g2));
        c_low.push_back(value_or_na(c.low));
        c_cochran.push_back(value_or_na(c.p_cochran));
        Rcpp::NumericMatrix observed = r_matrix(c.observed), expected = r_matrix(c.expected);
        if (c.row_labels.size() == static_cast<size_t>(c.observed.rows()) &&
            c.column_labels.size() == static_cast<size_t>(c.observed.cols()) && c.observed.size() > 0) {
          const Rcpp::List names = Rcpp::List::create(Rcpp::wrap(c.row_labels), Rcpp::wrap(c.column_labels));
          observed.attr("dimnames") = names;
          if (expected.nrow() == observed.nrow() && expected.ncol() == observed.ncol()) {
            expected.attr("dimnames") = names;
          }
        }
        tables.push_back(Rcpp::List::create(Rcpp::Named("observed") = observed, Rcpp::Named("expected") = expected));
      }
      for (const auto& s : t.statistics) {
        s_test.push_back(t.test);
        s_group.push_back(t.group);
        s_name.push_back(s.name);
        s_label.push_back(s.label);
        s_value.push_back(na_if_nan(s.value));
        s_df.push_back(na_if_nan(s.df));
        s_p.push_back(na_if_nan(s.p));
        s_kind.push_back(s.p_kind);
        s_reading.push_back(s.reading);
      }
      for (const auto& f : t.fits) {
        f_test.push_back(t.test);
        f_group.push_back(t.group);
        f_model.push_back(f.model);
        f_deviance.push_back(na_if_nan(f.deviance));
        f_parameters.push_back(f.parameters);
        f_rank.push_back(na_if_nan(f.rank));
        f_iterations.push_back(f.iterations);
        f_stop.push_back(f.stop_reason);
        f_converged.push_back(f.converged);
      }
      if (!t.replicates.empty()) {
        std::vector<double> values;
        for (double v : t.replicates) values.push_back(na_if_nan(v));
        replicates.push_back(Rcpp::wrap(values));
        r_test.push_back(t.test);
        r_group.push_back(t.group);
      }
      if (!t.marray.empty()) {
        Rcpp::List sites, totals;
        for (const Mat& m : t.marray) sites.push_back(r_matrix(m));
        for (const auto& r : t.releases) totals.push_back(Rcpp::wrap(r));
        marray.push_back(sites);
        releases.push_back(totals);
      }
    }
  }
  using Rcpp::Named;
  return Rcpp::List::create(
      Named("components") = Rcpp::List::create(
          Named("test") = c_test, Named("group") = c_group, Named("occasion") = c_occasion, Named("site") = c_site,
          Named("statistic") = c_statistic, Named("df") = c_df, Named("p") = c_p, Named("method") = c_method,
          Named("note") = c_note, Named("signed") = c_signed, Named("lor") = c_lor, Named("se_lor") = c_se_lor,
          Named("g2") = c_g2, Named("p_g2") = c_p_g2, Named("low") = c_low, Named("p_cochran") = c_cochran),
      Named("statistics") =
          Rcpp::List::create(Named("test") = s_test, Named("group") = s_group, Named("name") = s_name,
                             Named("label") = s_label, Named("value") = s_value, Named("df") = s_df, Named("p") = s_p,
                             Named("p_kind") = s_kind, Named("reading") = s_reading),
      Named("tests") = Rcpp::List::create(
          Named("test") = t_test, Named("group") = t_group, Named("group_name") = t_group_name,
          Named("groups") = t_groups, Named("all_groups") = t_all, Named("reading") = t_code, Named("c_hat") = t_c_hat,
          Named("c_hat_df") = t_c_hat_df, Named("c_hat_used") = t_c_hat_used, Named("c_hat_model") = t_c_hat_model,
          Named("model") = t_model, Named("text") = t_text),
      Named("fits") = Rcpp::List::create(Named("test") = f_test, Named("group") = f_group, Named("model") = f_model,
                                         Named("deviance") = f_deviance, Named("parameters") = f_parameters,
                                         Named("rank") = f_rank, Named("iterations") = f_iterations,
                                         Named("stop_reason") = f_stop, Named("converged") = f_converged),
      Named("tables") = tables,
      Named("replicates") =
          Rcpp::List::create(Named("test") = r_test, Named("group") = r_group, Named("values") = replicates),
      Named("marray") = marray, Named("releases") = releases, Named("listing") = listing, Named("details") = details);
}

}  // namespace

// read_mark(): a MARK file with `covariates` columns at the end of its lines.
extern "C" SEXP tallix_read_mark(SEXP path, SEXP covariates) {
  BEGIN_RCPP
  const std::string file = Rcpp::as<std::string>(path);
  return from_mark(data::read_mark(file), Rcpp::as<int>(covariates), data::base_name(file));
  END_RCPP
}

// The number of values before the ';' of a MARK file's lines (group counts and covariates).
extern "C" SEXP tallix_mark_values(SEXP path) {
  BEGIN_RCPP
  auto file = data::read_mark(Rcpp::as<std::string>(path));
  if (!file) {
    Rcpp::stop(file.error());
  }
  return Rcpp::wrap(static_cast<int>(file->g0));
  END_RCPP
}

// read_table_ch(): the columns of a data frame, as text, read by the program's reader of
// tables of histories. Row k of the data frame is "line" k of the reader's messages.
extern "C" SEXP tallix_import_histories(SEXP columns, SEXP ch, SEXP freq, SEXP group, SEXP name) {
  BEGIN_RCPP
  const Rcpp::List cols(columns);
  data::TextTable table;
  table.separator = "columns";
  table.header = Rcpp::as<std::vector<std::string>>(cols.names());
  const R_xlen_t n = cols.size() == 0 ? 0 : Rf_xlength(cols[0]);
  table.rows.assign(static_cast<std::size_t>(n), std::vector<std::string>(table.header.size()));
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    const Rcpp::CharacterVector column = cols[static_cast<R_xlen_t>(k)];
    for (R_xlen_t i = 0; i < n; ++i) {
      table.rows[static_cast<std::size_t>(i)][k] = Rcpp::as<std::string>(column[i]);
    }
  }
  for (R_xlen_t i = 0; i < n; ++i) {
    table.line_of_row.push_back(static_cast<Index>(i + 1));
  }
  const data::HistoryColumns which{Rcpp::as<std::string>(ch), Rcpp::as<std::string>(freq),
                                   Rcpp::as<std::string>(group)};
  auto imported = data::import_histories(table, which);
  if (!imported) {
    Rcpp::stop(imported.error());
  }
  // The reader's first note names the separator of a file; a data frame has columns.
  const std::string file_note = " Read as a table separated by " + table.separator + ":";
  for (auto& note : imported->notes) {
    if (note.rfind(file_note, 0) == 0) {
      note = " Read from the data frame:" + note.substr(file_note.size());
    }
  }
  data::HistorySet set;
  set.X = std::move(imported->X);
  set.effX = std::move(imported->effX);
  set.name = Rcpp::as<std::string>(name);
  set.kind_file = "Table";
  set.state_letters = std::move(imported->letters);
  set.group_names = std::move(imported->group_names);
  return r_data(set, Rcpp::NumericMatrix(static_cast<int>(set.N()), 0), imported->notes);
  END_RCPP
}

// read_verdane(): a Verdane file, with the occasions given or as the file shows them.
extern "C" SEXP tallix_read_verdane(SEXP path, SEXP occasions) {
  BEGIN_RCPP
  const std::string file = Rcpp::as<std::string>(path);
  auto table = data::read_verdane(file);
  if (!table) {
    Rcpp::stop(table.error());
  }
  if (table->nh == 0) {
    Rcpp::stop(" Error on the line :1, the header announces 0 histories: there is nothing to load");
  }
  const int K = Rf_isNull(occasions) ? static_cast<int>(data::infer_occasions(*table)) : Rcpp::as<int>(occasions);
  if (K < 1 || K > table->nc) {
    Rcpp::stop("occasions must be from 1 to %d, the columns of each line", static_cast<int>(table->nc));
  }
  auto split = data::split_verdane(*table, K);
  if (!split) {
    Rcpp::stop(split.error());
  }
  data::HistorySet set;
  set.X = std::move(split->X);
  set.effX = std::move(split->effX);
  set.name = data::base_name(file);
  set.kind_file = "Verdane";
  return r_data(set, Rcpp::NumericMatrix(static_cast<int>(set.N()), 0), {});
  END_RCPP
}

// The data summary's lines of a data set, as the program shows them.
extern "C" SEXP tallix_summary(SEXP data) {
  BEGIN_RCPP
  data::HistorySet set = history_set(data);
  data::settle(set, data::Change::Opened);
  set.group = data::grouped_flag(set.effX);  // as the summary counts it
  return Rcpp::wrap(app::summary_lines(set));
  END_RCPP
}

// Runs one command of the program (by its tallix-cli name) on the data, on one group
// (1..g) or on every group (0), with the answers of its dialogs. Returns the results and
// the messages the command showed.
extern "C" SEXP tallix_run(SEXP data, SEXP command, SEXP group, SEXP answers) {
  BEGIN_RCPP
  const std::string name = Rcpp::as<std::string>(command);
  const app::CommandInfo* info = app::find_command(std::string_view(name));
  if (info == nullptr) {
    Rcpp::stop("no command is named '%s'", name);
  }
  RUi ui;
  app::Program program(ui);
  program.take_data(history_set(data));
  const int g = static_cast<int>(program.data().g());
  const int j = Rcpp::as<int>(group);
  if (j < 0 || j > g) {
    Rcpp::stop("there is no group %d: the data have %d", j, g);
  }
  ui.select_group(j == 0 ? g + 1 : j);
  ui.set_answers(Rcpp::as<std::vector<std::string>>(answers));
  app::CommandOutput output = program.post(info->command);
  std::vector<results::CommandResult> commands;
  if (output.result) {
    commands.push_back(std::move(*output.result));
  }
  Rcpp::List out = results_list(commands);
  std::vector<std::string> captions, texts;
  for (const auto& message : output.messages) {
    captions.push_back(caption_word(message.caption));
    texts.push_back(message.text);
  }
  out["messages"] = Rcpp::List::create(Rcpp::Named("kind") = captions, Rcpp::Named("text") = texts);
  out["answers_left"] = static_cast<int>(ui.answers_left());
  return out;
  END_RCPP
}

namespace {

const R_CallMethodDef k_routines[] = {
    {"tallix_read_mark", reinterpret_cast<DL_FUNC>(&tallix_read_mark), 2},
    {"tallix_mark_values", reinterpret_cast<DL_FUNC>(&tallix_mark_values), 1},
    {"tallix_import_histories", reinterpret_cast<DL_FUNC>(&tallix_import_histories), 5},
    {"tallix_read_verdane", reinterpret_cast<DL_FUNC>(&tallix_read_verdane), 2},
    {"tallix_summary", reinterpret_cast<DL_FUNC>(&tallix_summary), 1},
    {"tallix_run", reinterpret_cast<DL_FUNC>(&tallix_run), 4},
    {nullptr, nullptr, 0},
};

}  // namespace

extern "C" void R_init_tallix(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, k_routines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
