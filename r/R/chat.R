# SPDX-License-Identifier: GPL-3.0-or-later
# c-hat: the program's "Summary and c-hat" on the data, returned as the c-hat to use (the
# variance-inflation factor of QAICc and of the standard errors), with the whole table and
# its readings kept for printing.

# The c-hat to use is the program's: that of the reading of the C-HAT result over all
# groups (with one group, or one group asked for, that group's), which has already decided
# which model it is for and holds it at least 1. When no result covers every group, each
# group's is given.
chat <- function(data, group = NULL, ranks = NULL) {
  r <- run_command(data, "chat", group, rank_answers(ranks), name = data_name(substitute(data)))
  res <- tallix_result(r)
  t <- readings(res)
  t <- t[t$test == "C-HAT", , drop = FALSE]
  # The command summarises every group and their sum whatever the selection: the group
  # asked for is picked here.
  if (!is.null(group)) t <- t[t$group == group, , drop = FALSE]
  else if (any(t$all_groups)) t <- t[t$all_groups, , drop = FALSE]
  value <- t$c_hat_used
  if (anyNA(value))
    warning("no c-hat to use: ", paste(unique(t$text[is.na(value)]), collapse = " "), call. = FALSE)
  over <- ifelse(t$all_groups, "all groups", paste("group", t$group))
  names(value) <- if (length(value) > 1L) over else NULL
  structure(value, class = "tallix_chat", result = res, over = over, reading = t$reading,
            model = ifelse(nzchar(t$model), t$model, "the model tested"))
}

as.double.tallix_chat <- function(x, ...) {
  v <- as.vector(unclass(x))
  names(v) <- names(x)
  v
}

# Arithmetic and comparisons on a c-hat give plain numbers.
Ops.tallix_chat <- function(e1, e2) {
  strip <- function(v) if (inherits(v, "tallix_chat")) as.double.tallix_chat(v) else v
  if (missing(e2)) get(.Generic)(strip(e1)) else get(.Generic)(strip(e1), strip(e2))
}

format.tallix_chat <- function(x, ...) fmt(as.double.tallix_chat(x))

print.tallix_chat <- function(x, ...) {
  res <- attr(x, "result")
  cat("TALLIX Summary and c-hat of ", attr(res, "data_name"), " (", groups_text(res), ")\n\n", sep = "")
  print_statistics(statistics(res))
  print_readings(readings(res)[readings(res)$test == "C-HAT", , drop = FALSE])
  over <- attr(x, "over")
  model <- attr(x, "model")
  cat("\n")
  for (k in seq_along(x)) {
    cat("c-hat to use, ", over[k], ": ", format(x)[k], " (reading \"", attr(x, "reading")[k], "\")\n", sep = "")
    cat(strwrap(paste("for", model[k]), width = getOption("width") - 2L, indent = 2L, exdent = 2L), sep = "\n")
  }
  invisible(x)
}

summary.tallix_chat <- function(object, ...) summary(attr(object, "result"))
