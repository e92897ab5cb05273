library(testthat)
library(tallix)

test_check("tallix")
