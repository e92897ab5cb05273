// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_table.hpp"

namespace tallix::app {

namespace {

constexpr std::string_view k_file = "FILE";
constexpr std::string_view k_edit = "EDIT";
constexpr std::string_view k_transform = "TRANSFORM DATA ";
constexpr std::string_view k_gof = "GOODNESS-OF-FIT";
constexpr std::string_view k_gofms = "GOODNESS-OF-FIT for Multistate";

}  // namespace

const std::vector<std::string_view>& menu_titles() {
  static const std::vector<std::string_view> titles{k_file, k_edit, k_transform, k_gof, k_gofms};
  return titles;
}

const std::vector<CommandInfo>& command_table() {
  static const std::vector<CommandInfo> table{
      {11, k_file, "Open (Verdane Format)", false, false, "open-verdane", "FILE [OCCASIONS]"},
      {110, k_file, "Open (Mark Format)", false, false, "open-mark", "FILE [COVARIATE-COLUMNS [GROUP-COLUMNS]]"},
      {112, k_file, "Append (Verdane Format)", true, true, "append-verdane", "FILE [OCCASIONS]"},
      {114, k_file, "Verify (Verdane Format)", true, false, "verify-verdane", "FILE"},
      {116, k_file, "Verify (Mark Format)", false, false, "verify-mark", "FILE"},
      {12, k_file, "Write (Verdane Format)", true, true, "write-verdane", "FILE"},
      {13, k_file, "Write (Release Format)", false, true, "write-release", "FILE"},
      {14, k_file, "Write (Korvo Format)", false, true, "write-korvo", "FILE-OF-GROUP-1 [FILE-OF-GROUP-2 ...]"},
      {15, k_file, "Write (Mark Format)", false, true, "write-mark", "FILE"},
      {16, k_file, "Write (M-array Format)", false, true, "write-marray", "FILE-OF-GROUP-1 [FILE-OF-GROUP-2 ...]"},
      {k_code_import_table, k_file, "Import (Table of Histories)", true, false, "open-table",
       "FILE [HISTORY-COLUMN [COUNT-COLUMN|- [GROUP-COLUMN|-]]] (ch, freq; separator found)"},
      {k_code_import_records, k_file, "Import (Capture Records)", false, false, "open-records",
       "FILE [ANIMAL-COLUMN [OCCASION-COLUMN [SITE-COLUMN|- [GROUP-COLUMN|- [OCCASIONS]]]]] (OCCASIONS: - for "
       "numbers, DATE DATE ... or \"DATE every N days\")"},
      {1, k_file, "Exit", true, false, "exit", ""},
      {k_code_undo, k_edit, "Undo", false, true, "undo", ""},
      {k_code_redo, k_edit, "Redo", false, true, "redo", ""},
      {200, k_transform, "Clean data", false, true, "clean", ""},
      {21, k_transform, "Suppress first capture", false, true, "suppress-first-capture", ""},
      {22, k_transform, "Reverse time", false, true, "reverse-time", ""},
      {23, k_transform, "Multistrata to one strata", true, true, "one-stratum", ""},
      {24, k_transform, "Recode strata", false, true, "recode-strata", "NEW-NUMBER-OF-STRATUM-1 ..."},
      {25, k_transform, "Split for trap-dep analysis", false, true, "split-trap-dep", ""},
      {26, k_transform, "Build age-groups for trap-dep analysis", false, true, "age-trap-dep", ""},
      {27, k_transform, "Group capture-histories", true, true, "group", ""},
      {28, k_transform, "Un-group capture-histories", false, true, "ungroup", ""},
      {29, k_transform, "Sorting cohorts after first recapture into (Verdane)files", true, true, "cohort-files",
       "NAME (writes NAME1.rh, NAME2.rh, ...)"},
      {290, k_transform, "Extract groups", true, true, "extract-groups", "FIRST-GROUP LAST-GROUP"},
      {291, k_transform, "Pool groups", false, true, "pool-groups", "FIRST-GROUP LAST-GROUP"},
      {292, k_transform, "Suppress groups", false, true, "suppress-groups", "FIRST-GROUP LAST-GROUP"},
      {31, k_gof, "M-ARRAY", false, true, "m-array", ""},
      {32, k_gof, "TEST3.SR", true, true, "test3sr", ""},
      {33, k_gof, "TEST3.SM", false, true, "test3sm", ""},
      {34, k_gof, "TEST2.CT", false, true, "test2ct", ""},
      {35, k_gof, "TEST2.CL", false, true, "test2cl", ""},
      {36, k_gof, "Sum of TESTs over groups", true, true, "sum-tests", ""},
      {37, k_gof, "Summary and c-hat", true, true, "chat", "[JMV-RANK AS-RANK] per group (multisite)"},
      {39, k_gof, "Bootstrap GOF and c-hat", false, true, "bootstrap-chat", "[REPLICATES [SEED]] (1000, 1)"},
      {41, k_gofms, "Test WBWA", false, true, "test-wbwa", ""},
      {42, k_gofms, "TEST3G", true, true, "test3g", ""},
      {421, k_gofms, "Test3G transience", false, true, "test3g-transience", ""},
      {422, k_gofms, "Test3G next capture", false, true, "test3g-next", ""},
      {44, k_gofms, "TESTM", false, true, "testm", ""},
      {441, k_gofms, "Test M immediate", false, true, "testm-immediate", ""},
      {442, k_gofms, "Test M later", false, true, "testm-later", ""},
      {46, k_gofms, "LRT BETWEEN JMV && AS", false, true, "lrt-jmv-as", "[JMV-RANK AS-RANK] per group"},
      {47, k_gofms, "Sum of MultiSite TESTs ", true, true, "sum-multisite", "[JMV-RANK AS-RANK] per group"},
      {48, k_gofms, "Summary and c-hat", true, true, "chat", "[JMV-RANK AS-RANK] per group (multisite)"},
      {49, k_gofms, "Bootstrap GOF and c-hat", false, true, "bootstrap-chat", "[REPLICATES [SEED]] (1000, 1)"},
      {1002, {}, "Log-book", false, false, "logbook", ""},
      {1003, {}, "Help", false, false, "help", ""},
  };
  return table;
}

const CommandInfo* find_command(int code) {
  for (const auto& c : command_table()) {
    if (c.code == code) {
      return &c;
    }
  }
  return nullptr;
}

const CommandInfo* find_command(std::string_view cli_name) {
  for (const auto& c : command_table()) {
    if (c.cli_name == cli_name) {
      return &c;
    }
  }
  return nullptr;
}

}  // namespace tallix::app
