\name{chat}
\alias{chat}
\alias{print.tallix_chat}
\alias{summary.tallix_chat}
\alias{format.tallix_chat}
\alias{Ops.tallix_chat}
\alias{as.double.tallix_chat}
\title{The global test, its c-hat and what they mean}
\description{
  The program's "Summary and c-hat": for each group and over the groups, the global test
  (TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL for single-site data; Test3G + Test M, and with
  the likelihood-ratio test for the AS model, for multisite data), c-hat = chi2 / df, the
  directional tests of transience and trap-dependence (single site) or of memory (WBWA,
  multisite), each with a reading in plain words and the usual next step.
}
\usage{
chat(data, group = NULL, ranks = NULL, model = c("AS", "JMV"))
}
\arguments{
  \item{data}{a data set (\code{\link{read_mark}}), or a data frame or character vector of
    histories (\code{\link{as_tallix}}).}
  \item{group}{the group, from 1; \code{NULL} for every group and (single site) over all.}
  \item{ranks}{multisite data: the ranks of the fits, as for \code{\link{lrt_jmv_as}}.}
  \item{model}{multisite data: the model whose c-hat is returned, \code{"AS"}
    (Arnason-Schwarz: Test3G + Test M + the likelihood-ratio test) or \code{"JMV"}
    (Jolly-Move: Test3G + Test M).}
}
\value{
  The c-hat to use, as a number ready for a model-fitting program's c-hat adjustment (the
  variance-inflation factor of QAICc and of the standard errors): the c-hat over all groups
  when the program gives one (single-site data), else that of each group (a vector named by
  group). A c-hat below 1 shows no overdispersion and is used as 1; one that cannot be
  computed (no component has a degree of freedom) is \code{NA} with a warning. Arithmetic on
  it gives a plain number.

  Printing shows the whole c-hat table (the figures of \command{tallix-cli chat}) with its
  readings; the table is kept as the attribute \code{"result"} (a \code{"tallix_result"},
  see \code{\link{statistics}}), the c-hat before it was raised to 1 as \code{"c_hat"}.
}
\note{
  A c-hat above 3 points to a structural lack of fit (transience, trap-dependence, memory)
  rather than overdispersion: fit a better model before inflating variances. The readings say
  which, and which c-hat to use with such a model.
}
\seealso{\code{\link{bootstrap_chat}}, \code{\link{global_test}}.}
\examples{
d <- read_mark(system.file("extdata", "dipper.inp", package = "tallix"))
c_hat <- chat(d)
c_hat                       # the table, its readings, and the c-hat to use
as.numeric(c_hat)           # the number alone
chat(d, group = 1)

# QAICc of a model with log-likelihood -666.8 and 12 parameters, on 294 animals.
qaicc <- function(loglik, k, n, c_hat) -2 * loglik / c_hat + 2 * k + 2 * k * (k + 1) / (n - k - 1)
qaicc(-666.8, 12, 294, c_hat)

\donttest{
geese <- read_mark(system.file("extdata", "geese.inp", package = "tallix"))
chat(geese)                 # the AS model's c-hat
chat(geese, model = "JMV")
}
}
