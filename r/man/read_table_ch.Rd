\name{read_table_ch}
\alias{read_table_ch}
\alias{as_tallix}
\alias{as_tallix.data.frame}
\alias{as_tallix.character}
\alias{as_tallix.tallix_data}
\alias{as_tallix.default}
\title{Capture histories from a data frame}
\description{
  Makes a data set of the capture histories held in a data frame, as a simulation or a
  model-fitting workflow in R has them: a column of history strings (\code{ch}), their counts
  (\code{freq}) and, optionally, a column naming each row's group. The columns are read by the
  program's reader of tables of histories, exactly as its Import (Table of Histories)
  command reads a table file.
}
\usage{
read_table_ch(df, ch = "ch", freq = "freq", group = NULL, name = NULL)
as_tallix(x, ...)
}
\arguments{
  \item{df}{a data frame.}
  \item{ch}{the column of histories: character strings of one-character codes (0 not caught,
    1-9 or A-Z the site or state). A numeric column is refused, since the leading zeros of its
    histories are lost: read such files with \code{colClasses = c(ch = "character")}.
    \code{"."} (an occasion not sampled) is read as 0, with a message.}
  \item{freq}{the column of counts, 1 for each row when the data frame has none; negative
    counts are animals removed at their last capture.}
  \item{group}{the column giving each row's group, or \code{NULL} for one group. The
    groups are, in order: the levels of a factor (those that occur), named by them; whole
    numbers in increasing order, without names; other values in the order they first occur,
    named by them. The names are kept in \code{$group_names} and label the results.}
  \item{name}{the data set's name in the results; by default the expression given as
    \code{df}.}
  \item{x}{a data set, a data frame (as for \code{read_table_ch}) or a character vector of
    histories (one animal each).}
  \item{...}{arguments of \code{read_table_ch}.}
}
\details{
  Other columns are kept as covariates in \code{$covariates}. Every test function takes a
  data frame or a character vector as well as a data set, and calls \code{as_tallix} on it.
  An error names the row that the program refuses. What was read (histories, occasions,
  which value became which group) is said in a message.
}
\value{A data set of class \code{"tallix_data"}, as \code{\link{read_mark}} returns.}
\examples{
# 200 animals marked at the first of 5 occasions, survival 0.8 and capture 0.6.
set.seed(1)
ch <- replicate(200, {
  alive <- cumprod(c(1, runif(4) < 0.8))
  paste(as.integer(alive & c(TRUE, runif(4) < 0.6)), collapse = "")
})
sim <- data.frame(ch = ch)
test3sr(sim)

# Two groups from a column.
df <- data.frame(ch = c("1101", "1011", "0110", "1100"), freq = c(3, 2, 4, 1),
                 sex = c("F", "M", "F", "M"))
read_table_ch(df, group = "sex")
}
