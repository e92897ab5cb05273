# SPDX-License-Identifier: GPL-3.0-or-later
# Capture histories in R: read from MARK and Verdane files by the program's own readers, or
# made from a data frame of history strings. A data set is a list of class "tallix_data":
#   X           integer matrix, one row per history, one column per occasion (0 = not
#               caught, s = caught in site s)
#   counts      numeric matrix, one row per history, one column per group (negative =
#               animals removed at their last capture)
#   covariates  numeric matrix of the covariate columns that were set apart (may have none)
#   name, kind  the data set's name and "Mark" or "Verdane"
#   letters     the letters of states written as letters ("" when digits)

new_tallix_data <- function(d) {
  notes <- d$notes
  d$notes <- NULL
  for (n in notes) message(trimws(n))
  structure(d, class = "tallix_data")
}

read_mark <- function(file, ncov = 0, ngroups = NULL) {
  file <- path.expand(as.character(file))
  if (length(file) != 1L || is.na(file)) stop("'file' must be one file name")
  if (!file.exists(file)) stop("there is no file ", file)
  ncov <- covariate_columns(ncov, ngroups, function() count_values(file))
  new_tallix_data(.Call(C_tallix_read_mark, file, ncov))
}

read_verdane <- function(file, occasions = NULL) {
  file <- path.expand(as.character(file))
  if (length(file) != 1L || is.na(file)) stop("'file' must be one file name")
  if (!file.exists(file)) stop("there is no file ", file)
  if (!is.null(occasions)) occasions <- whole_number(occasions, "occasions")
  new_tallix_data(.Call(C_tallix_read_verdane, file, occasions))
}

# The covariate columns: as given, or those left once `ngroups` group columns are taken
# from the values of a line.
covariate_columns <- function(ncov, ngroups, values_per_line) {
  ncov <- whole_number(ncov, "ncov")
  if (is.null(ngroups)) return(ncov)
  ngroups <- whole_number(ngroups, "ngroups")
  values <- values_per_line()
  if (ngroups < 1L || ngroups > values)
    stop("ngroups = ", ngroups, ", but the lines hold ", values, " value(s) before the ';'")
  if (ncov != 0L && ncov != values - ngroups)
    stop("ncov = ", ncov, " and ngroups = ", ngroups, " do not add up to the ", values,
         " value(s) of each line")
  values - ngroups
}

# The number of values before the ';' of a MARK file's lines, as its reader counts them.
count_values <- function(file) {
  d <- .Call(C_tallix_read_mark, file, 0L)
  ncol(d$counts) + ncol(d$covariates)
}

whole_number <- function(x, what) {
  if (length(x) != 1L || is.na(x) || !is.numeric(x) || x != round(x))
    stop("'", what, "' must be one whole number")
  as.integer(x)
}

# A data frame with a column of history strings (`ch`), counts (`freq`, 1 for each row
# when absent), an optional column naming each row's group, and other columns that are
# kept as covariates. The rows become the lines of a MARK file read by the program's MARK
# reader, so that the codes are read exactly as in a file.
read_table_ch <- function(df, ch = "ch", freq = "freq", group = NULL, name = NULL) {
  if (is.null(name)) name <- paste(deparse(substitute(df), nlines = 1L), collapse = "")
  if (!is.data.frame(df)) stop("'df' must be a data frame")
  if (!ch %in% names(df)) stop("the data frame has no column '", ch, "' of capture histories")
  h <- df[[ch]]
  if (is.numeric(h))
    stop("column '", ch, "' holds numbers: the leading zeros of the histories are lost. ",
         "Read it as text, e.g. read.csv(..., colClasses = c(", ch, " = \"character\"))")
  h <- as.character(h)
  if (!length(h)) stop("the data frame has no row")
  bad <- which(is.na(h) | !nzchar(h) | grepl("[[:space:];]", h))
  if (length(bad))
    stop("row ", bad[1], ": '", h[bad[1]], "' is not a capture history (a string of codes without blanks)")
  n <- if (freq %in% names(df)) df[[freq]] else rep(1, length(h))
  if (!is.numeric(n) || anyNA(n)) stop("column '", freq, "' must hold numbers, without NA")
  if (is.null(group)) {
    counts <- matrix(n, ncol = 1L)
    kept <- setdiff(names(df), c(ch, freq))
  } else {
    if (!group %in% names(df)) stop("the data frame has no column '", group, "'")
    g <- df[[group]]
    if (anyNA(g)) stop("column '", group, "' has NA: every row needs a group")
    levels <- if (is.factor(g)) levels(droplevels(g)) else sort(unique(g))
    counts <- matrix(0, nrow = length(h), ncol = length(levels), dimnames = list(NULL, as.character(levels)))
    counts[cbind(seq_along(h), match(as.character(g), as.character(levels)))] <- n
    kept <- setdiff(names(df), c(ch, freq, group))
  }
  values <- lapply(seq_len(ncol(counts)), function(j) sprintf("%.17g", counts[, j]))
  lines <- do.call(paste, c(list(h), values, list(";")))
  d <- tryCatch(.Call(C_tallix_parse_mark, paste(lines, collapse = "\n"), 0L, name),
                error = function(e) stop(sub("^ ?Error on the line :([0-9]+),", "row \\1:", conditionMessage(e)),
                                         call. = FALSE))
  d$covariates <- if (length(kept)) df[kept] else NULL
  if (!is.null(group)) d$groups <- colnames(counts)
  new_tallix_data(d)
}

as_tallix <- function(x, ...) UseMethod("as_tallix")
as_tallix.tallix_data <- function(x, ...) x
as_tallix.data.frame <- function(x, ..., name = NULL) {
  if (is.null(name)) name <- paste(deparse(substitute(x), nlines = 1L), collapse = "")
  read_table_ch(x, ..., name = name)
}
as_tallix.character <- function(x, ..., name = NULL) {
  if (is.null(name)) name <- paste(deparse(substitute(x), nlines = 1L), collapse = "")
  read_table_ch(data.frame(ch = x, stringsAsFactors = FALSE), name = name)
}
as_tallix.default <- function(x, ...) {
  stop("cannot make capture histories of an object of class ", paste(class(x), collapse = "/"),
       ": give a tallix data set (read_mark()), a data frame with a column 'ch' or a character vector of histories")
}

# The program's data summary of a data set.
data_summary <- function(d) .Call(C_tallix_summary, d)

print.tallix_data <- function(x, ...) {
  cat(data_summary(x), sep = "\n")
  if (nzchar(x$letters)) cat("States written as letters:", x$letters, "\n")
  n <- min(nrow(x$X), 6L)
  if (n > 0L) {
    ch <- apply(x$X[seq_len(n), , drop = FALSE], 1L, paste, collapse = if (max(x$X) > 9L) " " else "")
    shown <- data.frame(ch = ch, x$counts[seq_len(n), , drop = FALSE], check.names = FALSE)
    names(shown)[-1] <- paste0("group ", seq_len(ncol(x$counts)))
    cat("\n")
    print(shown, row.names = FALSE)
    if (nrow(x$X) > n) cat("... and", nrow(x$X) - n, "more histories\n")
  }
  invisible(x)
}

summary.tallix_data <- function(object, ...) {
  animals <- colSums(abs(object$counts))
  out <- list(name = object$name, kind = object$kind, occasions = ncol(object$X), groups = ncol(object$counts),
              sites = if (length(object$X)) max(object$X) else 0L, histories = nrow(object$X), animals = animals)
  cat(data_summary(object), sep = "\n")
  cat("Histories:", nrow(object$X), "\nAnimals by group:", paste(animals, collapse = ", "), "\n")
  invisible(out)
}
