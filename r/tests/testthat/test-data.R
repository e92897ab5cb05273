# SPDX-License-Identifier: GPL-3.0-or-later
# Data sets from R: data frames of history strings, as an R user has them, give the same
# tests as the file they could have written.

dipper_frame <- function() {
  d <- read_mark(example_file("dipper"))
  data.frame(ch = apply(d$X, 1L, paste, collapse = ""), freq = rowSums(d$counts),
             sex = ifelse(d$counts[, 1] > 0, "male", "female"), stringsAsFactors = FALSE)
}

test_that("a data frame of histories with a group column gives the tests of the file", {
  df <- dipper_frame()
  from_file <- read_mark(example_file("dipper"))
  # Text values name the groups in the order they first occur (dipper's first row is a male).
  from_frame <- read_table_ch(df, group = "sex")
  expect_equal(from_frame$X, from_file$X)
  expect_equal(unname(from_frame$counts), unname(from_file$counts))
  expect_equal(from_frame$group_names, c("male", "female"))
  a <- test3sr(from_frame)
  b <- test3sr(from_file)
  expect_equal(lapply(a, identity), lapply(b, identity))
  expect_equal(statistics(a), statistics(b))
  expect_equal(readings(a)$group_name, c("male", "female"))
  # A factor's groups follow its levels.
  df$sex <- factor(df$sex, levels = c("female", "male"))
  expect_message(by_factor <- read_table_ch(df, group = "sex"), "1 = female, 2 = male", fixed = TRUE)
  expect_equal(by_factor$group_names, c("female", "male"))
  expect_equal(unname(by_factor$counts), unname(from_file$counts[, 2:1]))
  expect_equal(dim(by_factor$covariates), c(294L, 0L))
})

test_that("histories simulated in R go straight into the tests", {
  set.seed(11)
  K <- 6
  n <- 400
  first <- sample(1:(K - 1), n, replace = TRUE)
  ch <- vapply(first, function(f) {
    seen <- integer(K)
    seen[f] <- 1L
    alive <- TRUE
    for (t in (f + 1):K) {
      alive <- alive && runif(1) < 0.8
      seen[t] <- as.integer(alive && runif(1) < 0.6)
    }
    paste(seen, collapse = "")
  }, "")
  sim <- data.frame(ch = ch, stringsAsFactors = FALSE)
  r <- test3sr(sim)
  expect_s3_class(r, "tallix_result")
  expect_equal(attr(r, "data_name"), "sim")
  expect_equal(unique(r$occasion), 2:(K - 1))
  # The same animals written as a MARK file and read back give the same figures.
  file <- tempfile(fileext = ".inp")
  writeLines(paste(ch, "1 ;"), file)
  expect_equal(statistics(r)[c("name", "value", "df", "p")],
               statistics(test3sr(read_mark(file)))[c("name", "value", "df", "p")])
  # A character vector of histories is one animal each.
  expect_equal(statistics(test3sr(ch))$value, statistics(r)$value)
})

test_that("histories the program cannot read are refused with the row", {
  cases <- list(
    list(df = data.frame(ch = c(1101, 11), freq = 1), error = "the leading zeros of the histories are lost"),
    list(df = data.frame(ch = c("1101", "110"), freq = 1), error = "row 2: the history '110' has 3 occasions"),
    list(df = data.frame(ch = c("1101", "11x1"), freq = 1), error = "row 2: 'x' in the history"),
    list(df = data.frame(ch = c("1101", "0110"), freq = c(1, 1.5)), error = "row 2: the count '1.5'"),
    list(df = data.frame(ch = c("1101", "0A10"), freq = 1), error = "letters and site numbers"),
    list(df = data.frame(ch = c("1101", NA), freq = 1), error = "row 2: column 'ch' is NA"),
    list(df = data.frame(history = "1101"), error = "no column 'ch'")
  )
  for (case in cases) expect_error(read_table_ch(case$df), case$error, fixed = TRUE)
})

test_that("read_mark sets covariate columns apart, by their number or by the groups", {
  file <- tempfile(fileext = ".inp")
  writeLines(c("/* glabel(1)=males */ /* glabel(2)=females */", "1101 1 0 2.5 ;", "0110 0 2 3.25 ;", "1011 1 1 0.5 ;"),
             file)
  # Open's warning: group 2 holds a 2 where group 1 holds one animal a line.
  expect_warning(a <- read_mark(file, ncov = 1), "looks like a measurement", fixed = TRUE)
  b <- suppressWarnings(read_mark(file, ngroups = 2))
  expect_equal(a, b)
  expect_equal(ncol(a$counts), 2L)
  expect_equal(a$group_names, c("males", "females"))
  expect_equal(as.vector(a$covariates), c(2.5, 3.25, 0.5))
  # Without the covariate column set apart, 2.5 is not a count of animals.
  expect_error(read_mark(file), "line")
  expect_error(read_mark(file, ncov = 1, ngroups = 1), "do not add up")
  expect_error(read_mark(tempfile()), "there is no file")
})

test_that("the program's refusals are R errors with its message", {
  g <- read_mark(example_file("geese"))
  expect_error(test3sr(g), "^You can not make TEST3.SR in multi-site format")
  d <- read_mark(example_file("dipper"))
  expect_error(test3g(d, group = 3), "there is no group 3")
  expect_error(lrt_jmv_as(d), "for one site")
  expect_error(bootstrap_chat(d, B = 0), "'B' must be 1 or more")
})

test_that("print and summary show the components and the test-level figures", {
  r <- test2ct(read_mark(example_file("dipper")), group = 1)
  shown <- capture.output(print(r))
  expect_match(shown[1], "test2ct on dipper (group 1)", fixed = TRUE)
  expect_true(any(grepl("Test-level figures", shown)))
  s <- summary(r)
  chi2 <- statistics(r)[statistics(r)$name == "chi2", ]
  expect_equal(s$table$chi2, chi2$value)
  expect_equal(s$table$components, nrow(r))
  expect_equal(sum(unlist(s$table[c("asymptotic", "exact", "pooled", "not_computable")])), nrow(r))
})
