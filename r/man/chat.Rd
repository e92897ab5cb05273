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
chat(data, group = NULL, ranks = NULL)
}
\arguments{
  \item{data}{a data set (\code{\link{read_mark}}), or a data frame or character vector of
    histories (\code{\link{as_tallix}}).}
  \item{group}{the group, from 1; \code{NULL} for every group and (single site) over all.}
  \item{ranks}{multisite data: the ranks of the fits, as for \code{\link{lrt_jmv_as}}.}
}
\value{
  The c-hat to use, as a number ready for a model-fitting program's c-hat adjustment (the
  variance-inflation factor of QAICc and of the standard errors). It is the program's own
  "c-hat to use": that of the reading of the result over all groups (with one group, or one
  group asked for, that group's; when no result covers every group, one per group, named).
  The reading has already decided which model it is for: the model tested when the data
  show no transience, trap-dependence or memory effect, otherwise the model it recommends
  next, whose c-hat comes from the components other than the effect set aside. It is at
  least 1 (a c-hat below 1 shows no overdispersion). When the program gives none (no
  component has a degree of freedom, or the model recommended needs a figure the data do
  not give), it is \code{NA} with a warning that says why. Arithmetic on it gives a plain
  number.

  Printing shows the whole c-hat table (the figures of \command{tallix-cli chat}), the
  readings and the c-hat to use with the model it is for. The table is kept as the attribute
  \code{"result"} (a \code{"tallix_result"}: see \code{\link{statistics}} and
  \code{\link{readings}}); the attributes \code{"reading"} (the reading's code) and
  \code{"model"} say what the number is for. The c-hat of the other models (for multisite
  data, \code{"c-hat-jmv"} and \code{"c-hat-as"}) are in \code{statistics(attr(x, "result"))}.
}
\note{
  A reading \code{"structural"} means that the lack of fit remains beyond the effects found:
  look for a better model before inflating the variances.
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
g <- chat(geese)            # the c-hat to use with the model the reading recommends
attr(g, "model")
s <- statistics(attr(g, "result"))
s[s$name \%in\% c("c-hat-jmv", "c-hat-as"), c("group", "name", "value", "df")]
}
}
