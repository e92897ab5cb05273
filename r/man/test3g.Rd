\name{test3g}
\alias{test3g}
\alias{wbwa}
\alias{testm}
\alias{lrt_jmv_as}
\alias{overall_test}
\alias{test3g_transience}
\alias{test3g_next}
\alias{testm_immediate}
\alias{testm_later}
\title{Goodness-of-fit tests of multisite models}
\description{
  The tests of multisite (multistate) data: Test3G (do animals released at an occasion in a
  site share their future, whatever their past?), WBWA (do animals go back to the site where
  they were last seen?), Test M (are animals caught and missed at an occasion alike?), the
  likelihood-ratio test of the Jolly-Move (JMV) model against the Arnason-Schwarz (AS) model
  fitted by maximum likelihood, and the overall test of both models. The directional
  components say why the model fails: Test3G's transience (are newly marked animals seen
  again as often as the others?) and next capture, Test M's immediate (trap-dependence at the
  next occasion) and later components.
}
\usage{
test3g(data, group = NULL)
wbwa(data, group = NULL)
testm(data, group = NULL)
lrt_jmv_as(data, group = NULL, ranks = NULL)
overall_test(data, group = NULL, ranks = NULL)
test3g_transience(data, group = NULL)
test3g_next(data, group = NULL)
testm_immediate(data, group = NULL)
testm_later(data, group = NULL)
}
\arguments{
  \item{data}{a data set (\code{\link{read_mark}}), or a data frame or character vector of
    histories (\code{\link{as_tallix}}).}
  \item{group}{the group to test, from 1; \code{NULL} tests every group in turn.}
  \item{ranks}{the ranks of the two fits' Hessians (the numbers of estimable parameters):
    \code{NULL} keeps the ranks found; \code{c(jmv, as)} for one group, or a matrix of them
    with one row per group, corrects them.}
}
\details{
  The components are tested as those of the single-site tests (exactly when expected counts
  are low, on pooled tables when sparse); \code{site} is the site of the component. Test3G
  and WBWA need 3 occasions, Test M 4; all need more than one site.
  \code{fits(x)} of \code{lrt_jmv_as} and \code{overall_test} gives each fit's deviance,
  number of parameters, rank, iterations and how the minimiser stopped.
}
\value{A \code{"tallix_result"} data frame of the components (see \code{\link{tallix_result}}).}
\examples{
geese <- read_mark(system.file("extdata", "geese.inp", package = "tallix"))
g3 <- test3g(geese)
summary(g3)
statistics(wbwa(geese))
head(testm(geese))
statistics(test3g_transience(geese))
\donttest{
lrt <- lrt_jmv_as(geese)
fits(lrt)
}
}
