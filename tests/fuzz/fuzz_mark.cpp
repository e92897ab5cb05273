// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness of the MARK reader and verifier: any bytes must end in histories or a
// clear message, the verifier must refuse exactly what the reader refuses, and histories
// small enough must give an m-array without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/history_set.hpp"
#include "data/mark.hpp"
#include "fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const data::VerifyReport report = data::verify_mark_text(text);
  if (!report.ok()) {
    fuzz::check_message(report.error());
  }
  const auto file = data::parse_mark(text);
  fuzz::check(report.ok() == file.ok(), "the verifier passes exactly the files the reader reads");
  if (!file) {
    fuzz::check_message(file.error());
    return 0;
  }
  fuzz::check(file->X.rows() == file->counts.rows(), "one count row per history");
  fuzz::check(file->X.cols() <= data::k_max_occasions, "occasions bounded");
  if (file->X.rows() == 0) {
    return 0;
  }
  fuzz::check(file->X.minCoeff() >= 0 && data::max_site(file->X) <= data::k_max_site, "sites bounded");
  for (Index covariates = 0; covariates < file->g0; ++covariates) {
    const auto counts = data::mark_group_counts(*file, covariates);
    if (!counts) {
      fuzz::check_message(counts.error());
      continue;
    }
    fuzz::check(counts->rows() == file->X.rows() && counts->cols() == file->g0 - covariates, "group counts shape");
    if (covariates == 0) {
      fuzz::build_marray_when_small(file->X, *counts);
    }
  }
  return 0;
}
