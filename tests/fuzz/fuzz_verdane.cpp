// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness of the Verdane reader and verifier: any bytes must end in a table or a
// clear message, the split must hold what the reader bounds promise, and a table small
// enough to be built must give an m-array without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/history_set.hpp"
#include "data/verdane.hpp"
#include "fuzz_checks.hpp"
#include "gof/marray.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const data::VerifyReport report = data::verify_verdane_text(text);
  if (!report.ok()) {
    fuzz::check_message(report.error());
  }
  const auto table = data::parse_verdane(text);
  if (!table) {
    fuzz::check_message(table.error());
    return 0;
  }
  fuzz::check(report.ok() == false || table.ok(), "a file the verifier passes must read");
  fuzz::check(table->table.rows() == table->nh && table->table.cols() == table->nc, "table shape");
  if (table->nh == 0) {
    return 0;
  }
  const Index K = data::infer_occasions(*table);
  fuzz::check(K >= 1 && K <= table->nc, "inferred occasions within the columns");
  const auto split = data::split_verdane(*table, K);
  if (!split) {
    fuzz::check_message(split.error());
    return 0;
  }
  fuzz::check(split->X.rows() == table->nh && split->effX.rows() == table->nh, "split rows");
  fuzz::check(K <= data::k_max_occasions, "occasions bounded");
  const int s = data::max_site(split->X);
  fuzz::check(split->X.minCoeff() >= 0 && s <= data::k_max_site, "sites bounded");
  fuzz::build_marray_when_small(split->X, split->effX);
  return 0;
}
