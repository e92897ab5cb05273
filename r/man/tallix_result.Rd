\name{tallix_result}
\alias{tallix_result}
\alias{statistics}
\alias{readings}
\alias{fits}
\alias{tables}
\alias{listing}
\alias{print.tallix_result}
\alias{[.tallix_result}
\alias{summary.tallix_result}
\alias{print.summary.tallix_result}
\alias{print.tallix_data}
\alias{summary.tallix_data}
\alias{print.summary.tallix_data}
\title{The results of a test}
\description{
  Every test returns a data frame of its component tests, of class \code{"tallix_result"},
  with the rest of the result as attributes and accessors.
}
\usage{
statistics(x)
readings(x)
fits(x)
tables(x)
listing(x)
\method{print}{tallix_result}(x, ...)
\method{summary}{tallix_result}(object, ...)
}
\arguments{
  \item{x, object}{a result of a test function.}
  \item{...}{not used.}
}
\value{
  The data frame has one row per group, occasion (and site) and the columns \code{test}
  (\code{"TEST3.SR"}, \code{"TEST3G"}, ...), \code{group} (from 1), \code{occasion},
  \code{site} (\code{NA} for single-site tests), \code{statistic} (the chi-square, or the
  chi-square equivalent of an exact p-value), \code{df}, \code{p}, \code{method}
  (\code{"asymptotic"}, \code{"exact"}, \code{"pooled"}, \code{"pooled-exact"},
  \code{"not-computable"}), \code{note} (why not computable, or what pooling merged), then
  \code{signed} and \code{lor} (TEST3.SR, TEST2.CT), \code{se_lor}, \code{g2} and \code{p_g2}
  (the likelihood-ratio statistic), \code{low} (expected counts below 2) and
  \code{p_cochran}.

  \code{statistics(x)}: the test-level figures, a data frame with \code{test}, \code{group}
  (0 for a figure over all groups), \code{name} (a stable key: \code{"chi2"}, \code{"z"},
  \code{"c-hat"}, ...), \code{label}, \code{value}, \code{df}, \code{p}, \code{p_kind}
  (\code{"upper-tail"}, \code{"two-sided"}, \code{"one-sided (transience)"}, ...) and
  \code{reading} (what the figure means and the usual next step, where the program gives
  one). The names and their meaning are those of \command{tallix-cli --format json}.

  \code{readings(x)}: one row per test and group (or sum over groups) with \code{test},
  \code{group}, \code{group_name} (empty when the group has no name), \code{groups} (the
  groups its figures are over, as \code{"1 2"}), \code{all_groups}, \code{reading} (the code:
  \code{"no-lack-of-fit"}, \code{"transience"}, \code{"trap-dependence"}, \code{"memory"},
  \code{"overdispersion"}, \code{"structural"}, \code{"low-power"}; empty for the m-array),
  \code{c_hat} (the estimate read), \code{c_hat_df}, \code{c_hat_used} (the c-hat to use,
  \code{NA} for one test alone), \code{c_hat_model} (the c-hat once the effects found are set
  aside), \code{model} (the model to fit next, empty when the model tested stands) and
  \code{text} (the reading in plain words). They are the \code{reading} of
  \command{tallix-cli --format json}.

  \code{fits(x)}: the maximum-likelihood fits (deviance, parameters, rank, iterations, how
  the minimiser stopped, whether it converged). \code{tables(x)}: for each component (in
  row order) the table tested, after pooling, with rows and columns named, and its expected
  counts. \code{listing(x)}: the program's listing of the command.

  \code{summary} gives, for each test and group, the number of components by method and the
  sum of the tested components with its df and p-value, followed by the readings.
}
\examples{
d <- read_mark(system.file("extdata", "dipper.inp", package = "tallix"))
r <- test3sm(d)
r[r$method != "asymptotic", ]
statistics(r)
readings(r)[, c("group", "reading", "text")]
tables(r)[[1]]
summary(r)
listing(r)
}
