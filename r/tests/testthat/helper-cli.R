# SPDX-License-Identifier: GPL-3.0-or-later
# tallix-cli, the program the package's figures are checked against: named by TALLIX_CLI
# (the CMake test sets it, and TALLIX_REQUIRE_CLI so that a missing program fails rather
# than skips).
cli_path <- function() {
  path <- Sys.getenv("TALLIX_CLI")
  if (!nzchar(path) || !file.exists(path)) {
    if (nzchar(Sys.getenv("TALLIX_REQUIRE_CLI"))) stop("TALLIX_CLI does not name tallix-cli: '", path, "'")
    skip("tallix-cli is not given (set TALLIX_CLI)")
  }
  path
}

example_file <- function(name) system.file("extdata", paste0(name, ".inp"), package = "tallix", mustWork = TRUE)

# The CSV table of one tallix-cli run on a file: one fresh process per command, as each
# call of the package is a fresh run of the program.
cli_csv <- function(file, ...) {
  out <- suppressWarnings(system2(cli_path(), c("--quiet", "--format", "csv", shQuote(file), ...),
                                  stdout = TRUE, stderr = FALSE))
  expect_null(attr(out, "status"))
  text <- sub("\r$", "", out)
  read.csv(text = paste(text, collapse = "\n"), stringsAsFactors = FALSE, check.names = FALSE,
           colClasses = c(command = "character", data_file = "character", test = "character", group = "integer",
                          group_name = "character", groups = "character", occasion = "integer", site = "integer",
                          statistic_name = "character", label = "character", statistic = "numeric",
                          df = "numeric", p = "numeric", method = "character", signed = "numeric", lor = "numeric",
                          note = "character", reading = "character", `c-hat` = "numeric", `c-hat-used` = "numeric"))
}

# The component rows, test-level rows and readings of a result are those of the CLI's
# table, figure for figure.
expect_same_as_cli <- function(result, csv) {
  comp <- csv[!is.na(csv$occasion), , drop = FALSE]
  expect_equal(nrow(result), nrow(comp))
  expect_equal(result$test, comp$test)
  expect_equal(result$group, comp$group)
  expect_equal(result$occasion, comp$occasion)
  expect_equal(result$site, as.integer(comp$site))
  expect_equal(result$statistic, comp$statistic, tolerance = 1e-14)
  expect_equal(result$df, comp$df)
  expect_equal(result$p, comp$p, tolerance = 1e-14)
  expect_equal(result$method, comp$method)
  expect_equal(result$note, comp$note)
  stat <- csv[is.na(csv$occasion), , drop = FALSE]
  s <- statistics(result)
  expect_equal(s$test, stat$test)
  expect_equal(s$group, stat$group)
  expect_equal(s$name, stat$statistic_name)
  expect_equal(s$label, stat$label)
  expect_equal(s$value, stat$statistic, tolerance = 1e-14)
  expect_equal(s$df, stat$df)
  expect_equal(s$p, stat$p, tolerance = 1e-14)
  # Every row of the CLI's table carries its test's groups and reading.
  read <- readings(result)
  key <- function(test, group, groups) paste(test, group, groups)
  k <- match(key(csv$test, csv$group, csv$groups), key(read$test, read$group, read$groups))
  expect_false(anyNA(k))
  expect_equal(read$group_name[k], csv$group_name)
  expect_equal(read$reading[k], csv$reading)
  expect_equal(read$c_hat[k], csv$`c-hat`, tolerance = 1e-14)
  expect_equal(read$c_hat_used[k], csv$`c-hat-used`, tolerance = 1e-14)
}
