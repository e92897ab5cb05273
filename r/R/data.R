# SPDX-License-Identifier: GPL-3.0-or-later
# Capture histories in R: read from MARK and Verdane files, or from a data frame of history
# strings, by the program's own readers. A data set is a list of class "tallix_data":
#   X            integer matrix, one row per history, one column per occasion (0 = not
#                caught, s = caught in site s)
#   counts       numeric matrix, one row per history, one column per group (negative =
#                animals removed at their last capture)
#   covariates   the covariate columns that were set apart (a numeric matrix from a MARK
#                file, the other columns of a data frame; may have none)
#   name, kind   the data set's name and "Mark", "Verdane" or "Table"
#   letters      the letters of states written as letters ("" when digits)
#   group_names  the names of the groups (character(0) when they have none)

# What the reader said about the data (which letter became which site, which column gave
# which group, ...) as R messages; warnings as R warnings.
new_tallix_data <- function(d) {
  for (n in d$notes) message(trimws(n))
  for (w in d$warnings) warning(trimws(w), call. = FALSE)
  d$notes <- NULL
  d$warnings <- NULL
  structure(d, class = "tallix_data")
}

check_file <- function(file) {
  file <- path.expand(as.character(file))
  if (length(file) != 1L || is.na(file)) stop("'file' must be one file name", call. = FALSE)
  if (!file.exists(file)) stop("there is no file ", file, call. = FALSE)
  file
}

read_mark <- function(file, ncov = 0, ngroups = NULL) {
  file <- check_file(file)
  ncov <- covariate_columns(ncov, ngroups, function() .Call(C_tallix_mark_values, file))
  new_tallix_data(.Call(C_tallix_read_mark, file, ncov))
}

read_verdane <- function(file, occasions = NULL) {
  file <- check_file(file)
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
    stop("ngroups = ", ngroups, ", but the lines hold ", values, " value(s) before the ';'", call. = FALSE)
  if (ncov != 0L && ncov != values - ngroups)
    stop("ncov = ", ncov, " and ngroups = ", ngroups, " do not add up to the ", values,
         " value(s) of each line", call. = FALSE)
  values - ngroups
}

whole_number <- function(x, what) {
  if (length(x) != 1L || !is.numeric(x) || is.na(x) || x != round(x))
    stop("'", what, "' must be one whole number", call. = FALSE)
  as.integer(x)
}

# A data frame with a column of history strings (`ch`), counts (`freq`, one animal a row
# when the data frame has no such column), an optional column giving each row's group, and
# other columns kept as covariates. The columns are read by the program's reader of
# tables of histories, so the codes, counts and groups are read exactly as by its Import
# command; its messages name the row of the data frame.
read_table_ch <- function(df, ch = "ch", freq = "freq", group = NULL, name = NULL) {
  if (is.null(name)) name <- paste(deparse(substitute(df), nlines = 1L), collapse = "")
  if (!is.data.frame(df)) stop("'df' must be a data frame", call. = FALSE)
  if (!nrow(df)) stop("the data frame has no row", call. = FALSE)
  column_name <- function(x, what) {
    if (!is.character(x) || length(x) != 1L || is.na(x)) stop("'", what, "' must be one column name", call. = FALSE)
    x
  }
  ch <- column_name(ch, "ch")
  if (!ch %in% names(df)) stop("the data frame has no column '", ch, "' of capture histories", call. = FALSE)
  h <- df[[ch]]
  if (is.numeric(h))
    stop("column '", ch, "' holds numbers: the leading zeros of the histories are lost. ",
         "Read it as text, e.g. read.csv(..., colClasses = c(", ch, " = \"character\"))", call. = FALSE)
  text <- function(v, what) {
    v <- if (is.factor(v)) as.character(v) else v
    if (anyNA(v)) stop("row ", which(is.na(v))[1], ": column '", what, "' is NA", call. = FALSE)
    if (is.numeric(v)) sprintf("%.17g", v) else as.character(v)
  }
  columns <- list()
  columns[[ch]] <- text(h, ch)
  freq <- column_name(freq, "freq")
  if (freq %in% names(df)) columns[[freq]] <- text(df[[freq]], freq) else freq <- "-"
  levels <- NULL
  if (!is.null(group)) {
    group <- column_name(group, "group")
    if (!group %in% names(df)) stop("the data frame has no column '", group, "'", call. = FALSE)
    g <- df[[group]]
    if (is.factor(g)) {
      # A factor's groups follow its levels (those that occur), as R orders them.
      g <- droplevels(g)
      levels <- levels(g)
      g <- as.integer(g)
    }
    columns[[group]] <- text(g, group)
  } else {
    group <- "-"
  }
  d <- tryCatch(.Call(C_tallix_import_histories, columns, ch, freq, group, name),
                error = function(e) stop(sub("^ ?Error on the line :([0-9]+),", "row \\1:", conditionMessage(e)),
                                         call. = FALSE))
  if (!is.null(levels)) {
    d$group_names <- levels
    groups_note <- grepl("^ ?[0-9]+ groups? from the column", d$notes)
    d$notes[groups_note] <- sub("from the column '.*", paste0("from the column '", group, "': ",
                                                              paste(seq_along(levels), "=", levels, collapse = ", ")),
                                d$notes[groups_note])
  }
  kept <- setdiff(names(df), c(ch, freq, group))
  d$covariates <- df[kept]
  rownames(d$covariates) <- NULL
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
       ": give a tallix data set (read_mark()), a data frame with a column 'ch' or a character vector of histories",
       call. = FALSE)
}

# The program's data summary of a data set.
data_summary <- function(d) .Call(C_tallix_summary, d)

group_headers <- function(d) {
  j <- seq_len(ncol(d$counts))
  if (length(d$group_names) == length(j)) ifelse(nzchar(d$group_names), d$group_names, paste("group", j))
  else paste("group", j)
}

print.tallix_data <- function(x, ...) {
  cat(data_summary(x), sep = "\n")
  if (nzchar(x$letters)) cat("States written as letters:", x$letters, "\n")
  n <- min(nrow(x$X), 6L)
  if (n > 0L) {
    ch <- apply(x$X[seq_len(n), , drop = FALSE], 1L, paste, collapse = if (max(x$X) > 9L) " " else "")
    shown <- data.frame(ch = ch, x$counts[seq_len(n), , drop = FALSE], check.names = FALSE)
    names(shown)[-1] <- group_headers(x)
    cat("\n")
    print(shown, row.names = FALSE)
    if (nrow(x$X) > n) cat("... and", nrow(x$X) - n, "more histories\n")
  }
  invisible(x)
}

summary.tallix_data <- function(object, ...) {
  animals <- stats::setNames(colSums(abs(object$counts)), group_headers(object))
  structure(list(name = object$name, kind = object$kind, occasions = ncol(object$X), groups = ncol(object$counts),
                 sites = if (length(object$X)) max(object$X) else 0L, histories = nrow(object$X), animals = animals,
                 lines = data_summary(object)),
            class = "summary.tallix_data")
}

print.summary.tallix_data <- function(x, ...) {
  cat(x$lines, sep = "\n")
  cat("Histories:", x$histories, "\nAnimals by group:", paste(names(x$animals), x$animals, sep = ": ", collapse = ", "),
      "\n")
  invisible(x)
}
