# SPDX-License-Identifier: GPL-3.0-or-later
# c-hat: the program's "Summary and c-hat" on the data, returned as the number to hand to a
# model-fitting program (the variance-inflation factor of QAICc and of the standard
# errors), with the whole table and its readings kept for printing.

chat <- function(data, group = NULL, ranks = NULL, model = c("AS", "JMV")) {
  model <- match.arg(model)
  r <- run_command(data, "chat", group, rank_answers(ranks), name = data_name(substitute(data)))
  res <- tallix_result(r)
  s <- statistics(res)
  multisite <- any(s$name %in% c("c-hat-as", "c-hat-jmv"))
  key <- if (!multisite) "c-hat" else if (model == "AS") "c-hat-as" else "c-hat-jmv"
  rows <- s[s$name == key, , drop = FALSE]
  # Over all groups when the program gives that figure, else each group's own.
  if (any(rows$group == 0L)) rows <- rows[rows$group == 0L, , drop = FALSE]
  value <- rows$value
  if (anyNA(value))
    warning(paste(unique(rows$reading[is.na(value)]), collapse = " "), call. = FALSE)
  # A c-hat below 1 is used as 1: the data show no overdispersion to correct for.
  use <- ifelse(is.na(value), NA_real_, pmax(value, 1))
  names(use) <- if (length(use) > 1L) ifelse(rows$group == 0L, "all", paste("group", rows$group)) else NULL
  structure(use, class = "tallix_chat", result = res, c_hat = value, statistic = key,
            over = ifelse(rows$group == 0L, "all groups", paste("group", rows$group)),
            model = if (multisite) model else "CJS")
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
  cat("\nc-hat to use (", attr(x, "statistic"), ", ", paste(attr(x, "over"), collapse = "; "),
      "; below 1 used as 1): ", paste(format(x), collapse = ", "), "\n", sep = "")
  invisible(x)
}

summary.tallix_chat <- function(object, ...) summary(attr(object, "result"))
