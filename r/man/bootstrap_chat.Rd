\name{bootstrap_chat}
\alias{bootstrap_chat}
\alias{print.tallix_bootstrap}
\title{Parametric bootstrap of the global test and its c-hat}
\description{
  The program's "Bootstrap GOF and c-hat": the CJS model (single site) or the AS model
  (multisite) is fitted to each group, \code{B} data sets are simulated from the fit, and the
  global test of each gives the bootstrap p-value and c-hat = observed / mean of the
  replicates.
}
\usage{
bootstrap_chat(data, B = 1000, seed = 1, group = NULL)
}
\arguments{
  \item{data}{a data set (\code{\link{read_mark}}), or a data frame or character vector of
    histories (\code{\link{as_tallix}}).}
  \item{B}{the number of replicates.}
  \item{seed}{the seed of the random numbers (0 to 2^32 - 1): the same seed gives the same
    replicates, in R and in \command{tallix-cli bootstrap-chat B seed}.}
  \item{group}{the group, from 1; \code{NULL} for every group in turn.}
}
\value{
  A \code{"tallix_result"} (class \code{"tallix_bootstrap"}) whose \code{statistics(x)}
  hold the observed statistic, the bootstrap p-value and c-hat, and whose attribute
  \code{"replicates"} holds the global statistic of every replicate, by group.
}
\examples{
d <- read_mark(system.file("extdata", "dipper.inp", package = "tallix"))
b <- bootstrap_chat(d, B = 50, seed = 3, group = 1)
b
hist(attr(b, "replicates")[[1]], main = "Replicates", xlab = "global chi2")
}
