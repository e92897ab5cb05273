\name{tallix-package}
\alias{tallix-package}
\alias{tallix}
\docType{package}
\title{Goodness-of-fit tests of capture-recapture models}
\description{
  The goodness-of-fit tests of TALLIX, run from R on capture histories read from MARK
  (\file{.inp}) or Verdane (\file{.rh}) files or made from a data frame: the component tests
  of the Cormack-Jolly-Seber model (\code{\link{test3sr}}, \code{\link{test3sm}},
  \code{\link{test2ct}}, \code{\link{test2cl}}) and their sum over groups
  (\code{\link{global_test}}), the multisite tests (\code{\link{test3g}}, \code{\link{wbwa}},
  \code{\link{testm}}) with their directional components (\code{\link{test3g_transience}},
  \code{\link{test3g_next}}, \code{\link{testm_immediate}}, \code{\link{testm_later}}),
  the likelihood-ratio test of the Jolly-Move model against the
  Arnason-Schwarz model (\code{\link{lrt_jmv_as}}), the c-hat of the global test
  (\code{\link{chat}}) and its parametric bootstrap (\code{\link{bootstrap_chat}}).

  The figures are computed by the TALLIX core libraries linked into the package: they are
  the figures of the desktop program \command{tallix} and of \command{tallix-cli}.
}
\details{
  Every test returns a data frame of its component tests (class \code{"tallix_result"}),
  one row per group, occasion (and site) with the columns \code{test}, \code{group},
  \code{occasion}, \code{site}, \code{statistic}, \code{df}, \code{p}, \code{method},
  \code{note} and the component's other figures. The test-level figures (the sums, the
  directional statistics, c-hat) with what they mean are in \code{\link{statistics}(x)}, the
  fits of the likelihood-ratio test in \code{\link{fits}(x)}, the tables tested in
  \code{\link{tables}(x)} and the program's listing in \code{\link{listing}(x)}.
}
\seealso{
  \code{\link{read_mark}}, \code{\link{read_table_ch}}, \code{\link{tallix_result}}.
}
\examples{
d <- read_mark(system.file("extdata", "dipper.inp", package = "tallix"))
d
test3sr(d)
chat(d)
}
\keyword{package}
