# SPDX-License-Identifier: GPL-3.0-or-later
# The package gives tallix-cli's figures on the five example data sets.

single_site <- list(test3sr = "test3sr", test3sm = "test3sm", test2ct = "test2ct", test2cl = "test2cl",
                    global_test = "sum-tests", chat = "chat")
multisite <- list(test3g = "test3g", wbwa = "test-wbwa", testm = "testm", lrt_jmv_as = "lrt-jmv-as",
                  overall_test = "sum-multisite", test3g_transience = "test3g-transience",
                  test3g_next = "test3g-next", testm_immediate = "testm-immediate", testm_later = "testm-later",
                  chat = "chat")

for (name in c("dipper", "capsid", "chase", "geese", "titis")) {
  commands <- if (name %in% c("geese", "titis")) multisite else single_site
  test_that(paste("every test of", name, "has the figures of tallix-cli"), {
    d <- read_mark(example_file(name))
    for (f in names(commands)) {
      result <- get(f, envir = asNamespace("tallix"))(d)
      if (inherits(result, "tallix_chat")) result <- attr(result, "result")
      expect_same_as_cli(result, cli_csv(example_file(name), commands[[f]]))
      expect_equal(attr(result, "command"), commands[[f]])
    }
  })
}

test_that("the c-hat to use is the program's, over all groups", {
  for (name in c("dipper", "geese")) {
    csv <- cli_csv(example_file(name), "chat")
    all <- paste(sort(unique(csv$group[csv$group > 0])), collapse = " ")
    expected <- csv$statistic[csv$statistic_name == "c-hat-used" & csv$groups == all]
    expect_length(expected, 1L)
    c_hat <- chat(read_mark(example_file(name)))
    expect_equal(as.numeric(c_hat), expected, tolerance = 1e-14)
    expect_equal(attr(c_hat, "over"), "all groups")
    expect_equal(attr(c_hat, "reading"), csv$reading[csv$statistic_name == "c-hat-used" & csv$groups == all])
    # Arithmetic gives plain numbers, ready for a model-fitting program.
    expect_identical(class(c_hat * 1), "numeric")
    expect_null(attributes(c_hat + 0))
    # The printed table shows the figures as the listing writes them.
    shown <- paste(capture.output(print(c_hat)), collapse = "\n")
    for (v in csv$statistic[!is.na(csv$statistic)]) expect_match(shown, tallix:::fmt(v), fixed = TRUE)
  }
  # One group asked for: that group's c-hat to use (dipper's group 2 is below 1, used as 1).
  csv <- cli_csv(example_file("dipper"), "chat")
  expect_equal(as.numeric(chat(read_mark(example_file("dipper")), group = 2)),
               csv$statistic[csv$statistic_name == "c-hat-used" & csv$group == 2], tolerance = 1e-14)
})

test_that("the bootstrap gives the CLI's figures for the same replicates and seed", {
  d <- read_mark(example_file("dipper"))
  b <- bootstrap_chat(d, B = 20, seed = 7, group = 2)
  csv <- cli_csv(example_file("dipper"), "select", "2", "bootstrap-chat", "20", "7")
  expect_same_as_cli(b, csv)
  expect_length(attr(b, "replicates")[[1]], 20)
})

test_that("the m-array carries the releases of every occasion", {
  m <- marray(read_mark(example_file("dipper")), group = 1)
  x <- m[[1]]
  expect_equal(x$group, 1L)
  # Released = next caught at some later occasion + never caught again: at least the row sum.
  expect_true(all(x$releases[[1]] >= rowSums(x$marray[[1]])))
  expect_equal(length(x$releases[[1]]), nrow(x$marray[[1]]))
})
