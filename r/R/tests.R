# SPDX-License-Identifier: GPL-3.0-or-later
# The goodness-of-fit tests, each one command of the program run on the data.

data_name <- function(expr) paste(deparse(expr, nlines = 1L), collapse = "")

marray <- function(data, group = NULL) {
  r <- run_command(data, "m-array", group, name = data_name(substitute(data)))
  out <- lapply(seq_along(r$marray), function(k) {
    list(group = r$groups[k], marray = r$marray[[k]], releases = r$releases[[k]])
  })
  structure(out, class = "tallix_marray_list", data_name = r$data_name, listing = r$listing)
}

component_test <- function(command) {
  force(command)
  function(data, group = NULL) {
    tallix_result(run_command(data, command, group, name = data_name(substitute(data))))
  }
}

test3sr <- component_test("test3sr")
test3sm <- component_test("test3sm")
test2ct <- component_test("test2ct")
test2cl <- component_test("test2cl")
test3g <- component_test("test3g")
wbwa <- component_test("test-wbwa")
testm <- component_test("testm")
test3g_transience <- component_test("test3g-transience")
test3g_next <- component_test("test3g-next")
testm_immediate <- component_test("testm-immediate")
testm_later <- component_test("testm-later")

global_test <- function(data) {
  tallix_result(run_command(data, "sum-tests", NULL, name = data_name(substitute(data))))
}

# The ranks of the two fits of each group, as answers of the rank dialog: NULL keeps the
# ranks found; else c(jmv, as) for one group, or a matrix with one row per group.
rank_answers <- function(ranks) {
  if (is.null(ranks)) return(character())
  ranks <- as.matrix(ranks)
  if (ncol(ranks) != 2L && length(ranks) == 2L) ranks <- matrix(ranks, ncol = 2L)
  if (ncol(ranks) != 2L || anyNA(ranks) || any(ranks < 0) || any(ranks != round(ranks)))
    stop("'ranks' must be c(JMV rank, AS rank), or a matrix of them with one row per group")
  as.character(as.vector(t(ranks)))
}

lrt_jmv_as <- function(data, group = NULL, ranks = NULL) {
  tallix_result(run_command(data, "lrt-jmv-as", group, rank_answers(ranks), name = data_name(substitute(data))))
}

overall_test <- function(data, group = NULL, ranks = NULL) {
  tallix_result(run_command(data, "sum-multisite", group, rank_answers(ranks), name = data_name(substitute(data))))
}

bootstrap_chat <- function(data, B = 1000, seed = 1, group = NULL) {
  B <- whole_number(B, "B")
  if (B < 1L) stop("'B' must be 1 or more", call. = FALSE)
  if (length(seed) != 1L || !is.numeric(seed) || is.na(seed) || seed != round(seed) || seed < 0 || seed >= 2^32)
    stop("'seed' must be a whole number from 0 to 2^32 - 1", call. = FALSE)
  r <- run_command(data, "bootstrap-chat", group, c(B, sprintf("%.0f", seed)), name = data_name(substitute(data)))
  out <- tallix_result(r, "tallix_bootstrap")
  reps <- r$replicates
  attr(out, "replicates") <- stats::setNames(reps$values, paste("group", reps$group))
  out
}

print.tallix_bootstrap <- function(x, ...) {
  NextMethod()
  reps <- attr(x, "replicates")
  for (k in seq_along(reps)) {
    v <- reps[[k]]
    cat("\nReplicates of ", names(reps)[k], ": ", length(v), " (", sum(is.na(v)), " not computable); ",
        "their global statistics range from ", fmt(min(v, na.rm = TRUE)), " to ", fmt(max(v, na.rm = TRUE)), "\n",
        sep = "")
  }
  invisible(x)
}

print.tallix_marray_list <- function(x, ...) {
  cat(attr(x, "listing"), sep = "\n")
  invisible(x)
}
