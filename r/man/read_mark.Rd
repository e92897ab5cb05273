\name{read_mark}
\alias{read_mark}
\alias{read_verdane}
\title{Read capture histories from a MARK or Verdane file}
\description{
  Reads a MARK input file (\file{.inp}) or a Verdane file (\file{.rh}) with the program's own
  readers: the same histories, counts and messages as opening the file in \command{tallix}.
}
\usage{
read_mark(file, ncov = 0, ngroups = NULL)
read_verdane(file, occasions = NULL)
}
\arguments{
  \item{file}{the file name.}
  \item{ncov}{the number of individual-covariate columns at the end of each line. They are
    kept apart in \code{$covariates} and are not used by the tests.}
  \item{ngroups}{the number of group columns; when given, the columns after them are the
    covariates (\code{ncov} need not be given).}
  \item{occasions}{the number of capture occasions of each line of a Verdane file; by
    default the number the file shows.}
}
\details{
  A history is a string of one-character codes: 0 for not caught, 1 to 9 for caught in that
  site, or letters A to Z for states written as letters (the letters that occur become sites
  1, 2, ... in alphabetical order, and a message says which became which). A \samp{.}
  (occasion not sampled) is read as 0 with a warning: the tests assume that every occasion
  was sampled. Counts are one per group; a negative count stands for animals removed at
  their last capture. Groups named in the file's comments (\samp{glabel(2)=females}) keep
  their names. When the columns taken as counts look like measurements (not whole numbers,
  or far above the other groups' counts), a warning says how many covariate columns would
  make them covariates, as Open does. Errors name the line of the file.
}
\value{
  A data set of class \code{"tallix_data"}: a list with \code{X} (integer matrix, one row per
  history, one column per occasion), \code{counts} (one column per group),
  \code{covariates}, \code{name}, \code{kind}, \code{letters} and \code{group_names}. \code{print} shows the
  program's data summary and the first histories.
}
\seealso{\code{\link{read_table_ch}} for histories held in a data frame.}
\examples{
dipper <- read_mark(system.file("extdata", "dipper.inp", package = "tallix"))
dipper
summary(dipper)
geese <- read_mark(system.file("extdata", "geese.inp", package = "tallix"))
dim(geese$X)
}
