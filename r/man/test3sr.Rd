\name{test3sr}
\alias{test3sr}
\alias{test3sm}
\alias{test2ct}
\alias{test2cl}
\alias{global_test}
\alias{marray}
\title{Goodness-of-fit tests of the Cormack-Jolly-Seber model}
\description{
  The component tests of single-site data: TEST3.SR (transience: do newly marked animals
  come back as often as the others?), TEST3.SM (when do they come back?), TEST2.CT
  (trap-dependence: are animals caught at an occasion caught again at the next as often as
  those missed?), TEST2.CL (when are they caught again?), and their sum over groups, with the
  m-array they are built on.
}
\usage{
test3sr(data, group = NULL)
test3sm(data, group = NULL)
test2ct(data, group = NULL)
test2cl(data, group = NULL)
global_test(data)
marray(data, group = NULL)
}
\arguments{
  \item{data}{a data set (\code{\link{read_mark}}), or a data frame or character vector of
    histories (\code{\link{as_tallix}}).}
  \item{group}{the group to test, from 1; \code{NULL} tests every group in turn.}
}
\details{
  Each component is a contingency table of one occasion, tested by Pearson's chi-square, or
  exactly when an expected count is below 2 (its statistic is then the chi-square equivalent
  of the exact p-value); sparse tables are pooled first. \code{method} says which:
  \code{"asymptotic"}, \code{"exact"}, \code{"pooled"}, \code{"pooled-exact"} or
  \code{"not-computable"} (with the reason in \code{note}). The tests need at least 3
  occasions (TEST3.SM, TEST2.CT: 4; TEST2.CL: 5) and one site; otherwise the program's
  message is the error.
}
\value{
  A \code{"tallix_result"} data frame of the components (see \code{\link{tallix_result}}):
  \code{test}, \code{group}, \code{occasion}, \code{site} (\code{NA}), \code{statistic},
  \code{df}, \code{p}, \code{method}, \code{note}, and the signed statistic and log odds ratio
  of TEST3.SR and TEST2.CT. \code{statistics(x)} holds the sums (\code{chi2}, \code{G2}) and
  the directional tests (\code{z}, \code{zlor}, one-sided p-values). \code{global_test} has
  no components: its figures are the sums over all groups (group 0) in \code{statistics(x)}.
  \code{marray} returns for each group its m-array (one matrix per site of release, row the
  release occasion, column the occasion of next capture) and the releases R_i.
}
\seealso{\code{\link{chat}} for the global test, its c-hat and what they mean.}
\examples{
d <- read_mark(system.file("extdata", "dipper.inp", package = "tallix"))
sr <- test3sr(d)
sr
statistics(sr)
summary(test2ct(d, group = 1))
global_test(d)
marray(d, group = 2)
}
