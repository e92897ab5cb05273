# SPDX-License-Identifier: GPL-3.0-or-later
# Running one command of the program on a data set, and its results as R objects: a data
# frame of the component tests, with the test-level figures, the fits, the tables tested,
# the listing and the diagnostics as attributes.

# Runs the command (its tallix-cli name) on group `group` (NULL: every group in turn) with
# the answers of its dialogs; turns the program's messages into R errors and warnings.
run_command <- function(data, command, group = NULL, answers = character(), name = NULL) {
  # A data frame given directly is read at each call: what the reader says is not repeated.
  d <- if (inherits(data, "tallix_data")) data else suppressMessages(as_tallix(data, name = name))
  g <- if (is.null(group)) 0L else whole_number(group, "group")
  if (g < 0L || g > ncol(d$counts))
    stop("there is no group ", g, ": the data have ", ncol(d$counts), " group(s)")
  r <- .Call(C_tallix_run, d, command, g, as.character(answers))
  errors <- r$messages$text[r$messages$kind == "error"]
  if (length(errors)) stop(trimws(errors[1]), call. = FALSE)
  for (w in r$messages$text[r$messages$kind != "error"]) warning(trimws(w), call. = FALSE)
  r$data_name <- d$name
  r$command <- command
  r$groups <- if (is.null(group)) seq_len(ncol(d$counts)) else g
  r
}

as_frame <- function(columns) as.data.frame(columns, stringsAsFactors = FALSE)

# The result object of a run: the components' data frame with its attributes.
tallix_result <- function(r, class = character()) {
  comp <- as_frame(r$components)
  main <- c("test", "group", "occasion", "site", "statistic", "df", "p", "method", "note")
  comp <- comp[c(main, setdiff(names(comp), main))]
  stats <- as_frame(r$statistics)
  fits <- as_frame(r$fits)
  tests <- as_frame(r$tests)
  structure(comp,
            class = c(class, "tallix_result", "data.frame"),
            statistics = stats, fits = fits, tests = tests, tables = r$tables,
            replicates = r$replicates, marray = r$marray, releases = r$releases,
            listing = r$listing, details = r$details,
            command = r$command, data_name = r$data_name, groups = r$groups)
}

statistics <- function(x) attr(x, "statistics")
readings <- function(x) attr(x, "tests")
fits <- function(x) attr(x, "fits")
tables <- function(x) attr(x, "tables")
listing <- function(x) {
  l <- attr(x, "listing")
  structure(l, class = "tallix_listing")
}

# Numbers as the program's listings write them: a whole number without decimals, any other
# in the style of %g with max(floor(log10|x|) + 5, 5) significant digits; NA as "".
fmt <- function(v) {
  vapply(v, function(x) {
    if (is.na(x)) return("")
    if (is.infinite(x)) return(if (x > 0) "Inf" else "-Inf")
    if (x == round(x) && abs(x) < 1e15) return(sprintf("%.0f", x))
    sprintf(paste0("%.", max(floor(log10(abs(x))) + 5, 5), "g"), x)
  }, "")
}

groups_text <- function(x) {
  g <- attr(x, "groups")
  if (length(g) == 1L) paste("group", g) else paste("groups", paste(g, collapse = ", "))
}

# The test-level figures, one block per test and group; the labels stay in statistics(x).
print_statistics <- function(s) {
  if (!nrow(s)) return(invisible())
  blocks <- unique(s[c("test", "group")])
  for (k in seq_len(nrow(blocks))) {
    b <- s[s$test == blocks$test[k] & s$group == blocks$group[k], , drop = FALSE]
    cat(blocks$test[k], ", ", if (blocks$group[k] == 0L) "over the groups" else paste("group", blocks$group[k]), ":\n",
        sep = "")
    shown <- data.frame(name = b$name, value = fmt(b$value), df = fmt(b$df), p = fmt(b$p), stringsAsFactors = FALSE)
    # What kind of p-value each is, when not the upper tail of its chi-square; a long
    # description goes under the block.
    kind <- ifelse(b$p_kind == "upper-tail", "", b$p_kind)
    long <- nchar(kind) > 30L
    if (any(nzchar(kind) & !long)) shown$p_kind <- ifelse(long, "(below)", kind)
    names(shown)[1] <- " "
    print(shown, row.names = FALSE, right = FALSE)
    for (k in which(long))
      cat(strwrap(paste0("p of ", b$name[k], ": ", kind[k]), width = getOption("width") - 2L, indent = 2L,
                  exdent = 4L), sep = "\n")
  }
}

# What each test's result means, in the program's words, one paragraph per test.
print_readings <- function(tests) {
  tests <- tests[nzchar(tests$text), , drop = FALSE]
  if (!nrow(tests)) return(invisible())
  cat("\nReadings:\n")
  for (k in seq_len(nrow(tests))) {
    over <- if (tests$group[k] == 0L) paste("groups", tests$groups[k]) else paste("group", tests$group[k])
    if (tests$all_groups[k]) over <- "all groups"
    if (nzchar(tests$group_name[k])) over <- paste0(over, " (", tests$group_name[k], ")")
    cat(strwrap(paste0(tests$test[k], ", ", over, ": ", tests$text[k]), width = getOption("width") - 2L,
                indent = 2L, exdent = 4L), sep = "\n")
  }
}

print.tallix_result <- function(x, ...) {
  cat("TALLIX ", attr(x, "command"), " on ", attr(x, "data_name"), " (", groups_text(x), ")\n", sep = "")
  if (nrow(x)) {
    cat("\nComponents:\n")
    shown <- data.frame(test = x$test, group = x$group, occasion = x$occasion,
                        stringsAsFactors = FALSE)
    if (any(!is.na(x$site))) shown$site <- x$site
    shown$statistic <- fmt(x$statistic)
    shown$df <- fmt(x$df)
    shown$p <- fmt(x$p)
    shown$method <- x$method
    if (any(!is.na(x$signed))) shown$signed <- fmt(x$signed)
    # Notes (what pooling merged, why a component was not tested) are numbered under the
    # table, each once.
    notes <- unique(x$note[nzchar(x$note)])
    if (length(notes)) shown$note <- ifelse(nzchar(x$note), paste0("[", match(x$note, notes), "]"), "")
    print(shown, row.names = FALSE, right = FALSE)
    for (k in seq_along(notes))
      cat(strwrap(paste0("[", k, "] ", notes[k]), width = getOption("width") - 2L, indent = 2L, exdent = 6L),
          sep = "\n")
  }
  s <- statistics(x)
  if (nrow(s)) {
    cat("\nTest-level figures:\n")
    print_statistics(s)
  }
  print_readings(readings(x))
  f <- fits(x)
  if (nrow(f)) {
    cat("\nFits:\n")
    print(data.frame(group = f$group, model = f$model, deviance = fmt(f$deviance), parameters = f$parameters,
                     rank = fmt(f$rank), converged = f$converged, stop_reason = f$stop_reason),
          row.names = FALSE, right = FALSE)
  }
  invisible(x)
}

summary.tallix_result <- function(object, ...) {
  s <- statistics(object)
  read <- readings(object)
  tests <- unique(object[c("test", "group")])
  if (!nrow(tests)) tests <- unique(s[c("test", "group")])
  rows <- lapply(seq_len(nrow(tests)), function(k) {
    t <- tests$test[k]
    g <- tests$group[k]
    comp <- object[object$test == t & object$group == g, , drop = FALSE]
    chi2 <- s[s$test == t & s$group == g & s$name == "chi2", , drop = FALSE]
    data.frame(test = t, group = g, components = nrow(comp),
               asymptotic = sum(comp$method == "asymptotic"), exact = sum(comp$method == "exact"),
               pooled = sum(comp$method %in% c("pooled", "pooled-exact")),
               not_computable = sum(comp$method == "not-computable"),
               chi2 = if (nrow(chi2)) chi2$value[1] else NA_real_,
               df = if (nrow(chi2)) chi2$df[1] else NA_real_,
               p = if (nrow(chi2)) chi2$p[1] else NA_real_,
               reading = c(read$reading[read$test == t & read$group == g], "")[1], stringsAsFactors = FALSE)
  })
  out <- do.call(rbind, rows)
  structure(list(table = out, statistics = s, readings = readings(object), command = attr(object, "command"),
                 data_name = attr(object, "data_name"), groups = groups_text(object)),
            class = "summary.tallix_result")
}

print.summary.tallix_result <- function(x, ...) {
  cat("TALLIX ", x$command, " on ", x$data_name, " (", x$groups, ")\n\n", sep = "")
  t <- x$table
  if (!is.null(t) && nrow(t)) {
    t$chi2 <- fmt(t$chi2)
    t$df <- fmt(t$df)
    t$p <- fmt(t$p)
    print(t, row.names = FALSE, right = FALSE)
  }
  print_readings(x$readings)
  invisible(x)
}

print.tallix_listing <- function(x, ...) {
  cat(unclass(x), sep = "\n")
  invisible(x)
}

# A part of a result (some rows or columns) is a plain data frame: the test-level figures,
# readings and listing belong to the whole result.
`[.tallix_result` <- function(x, ...) {
  out <- NextMethod()
  if (is.data.frame(out)) class(out) <- "data.frame"
  out
}
