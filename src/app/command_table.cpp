// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_table.hpp"

#include "app/handlers.hpp"

namespace tallix::app {

namespace {

// Each menu constant points to a string literal of static storage, so the views held by the rows
// and by menu_titles never dangle.
constexpr std::string_view k_file = "FILE";
constexpr std::string_view k_edit = "EDIT";
// The trailing space belongs to the title. Every TRANSFORM row and menu_titles use this one
// constant, so their menu strings agree byte for byte, space included.
constexpr std::string_view k_transform = "TRANSFORM DATA ";
constexpr std::string_view k_gof = "GOODNESS-OF-FIT";
constexpr std::string_view k_gofms = "GOODNESS-OF-FIT for Multistate";

}  // namespace

// Built once on the first call. A function-local static is initialised thread-safely, and the
// returned reference stays valid for the rest of the program.
const std::vector<std::string_view>& menu_titles() {
  // The order here is the order of the top menus. The rows' menu fields use the same five
  // constants, so a row's menu equals one of these titles exactly, or is empty for the rows of no
  // menu.
  static const std::vector<std::string_view> titles{k_file, k_edit, k_transform, k_gof, k_gofms};
  return titles;
}

// The table is a function-local static, built on the first call and never changed afterwards. That
// is why the pointers and references handed out by the lookups below stay valid for the whole run.
// Rows with an empty menu (Logbook, Help and the three window commands) belong to no top menu. The
// last three also have an empty CLI name.
const std::vector<CommandInfo>& command_table() {
  // Command, code, menu, label, separator, needs data, changes data, tests captures, CLI
  // name, answers, handler.
  static const std::vector<CommandInfo> table{
      {Command::OpenVerdane, 11, k_file, "Open (Verdane Format)", false, false, false, false, "open-verdane",
       "FILE [OCCASIONS]", handlers::open_verdane},
      {Command::OpenMark, 110, k_file, "Open (Mark Format)", false, false, false, false, "open-mark",
       "FILE [COVARIATE-COLUMNS [GROUP-COLUMNS]]", handlers::open_mark},
      {Command::AppendVerdane, 112, k_file, "Append (Verdane Format)", true, true, true, false, "append-verdane",
       "FILE [OCCASIONS]", handlers::append_verdane},
      {Command::VerifyVerdane, 114, k_file, "Verify (Verdane Format)", true, false, false, false, "verify-verdane",
       "FILE", handlers::verify_verdane},
      {Command::VerifyMark, 116, k_file, "Verify (Mark Format)", false, false, false, false, "verify-mark", "FILE",
       handlers::verify_mark},
      {Command::WriteVerdane, 12, k_file, "Write (Verdane Format)", true, true, false, false, "write-verdane", "FILE",
       handlers::write_verdane},
      {Command::WriteRelease, 13, k_file, "Write (Release Format)", false, true, false, false, "write-release", "FILE",
       handlers::write_release},
      {Command::WriteKorvo, 14, k_file, "Write (Korvo Format)", false, true, false, false, "write-korvo",
       "FILE-OF-GROUP-1 [FILE-OF-GROUP-2 ...]", handlers::write_korvo},
      {Command::WriteMark, 15, k_file, "Write (Mark Format)", false, true, false, false, "write-mark", "FILE",
       handlers::write_mark},
      {Command::WriteMArray, 16, k_file, "Write (M-array Format)", false, true, false, false, "write-marray",
       "FILE-OF-GROUP-1 [FILE-OF-GROUP-2 ...]", handlers::write_marray},
      {Command::ImportTable, 117, k_file, "Import (Table of Histories)", true, false, false, false, "open-table",
       "FILE [HISTORY-COLUMN [COUNT-COLUMN|- [GROUP-COLUMN|-]]] (ch, freq; separator found)", handlers::import_table},
      {Command::ImportRecords, 118, k_file, "Import (Capture Records)", false, false, false, false, "open-records",
       "FILE [ANIMAL-COLUMN [OCCASION-COLUMN [SITE-COLUMN|- [GROUP-COLUMN|- [OCCASIONS]]]]] (OCCASIONS: - for "
       "numbers, DATE DATE ... or \"DATE every N days\")",
       handlers::import_records},
      {Command::Exit, 1, k_file, "Exit", true, false, false, false, "exit", "", nullptr},
      {Command::Undo, 50, k_edit, "Undo", false, true, false, false, "undo", "", handlers::undo_redo},
      {Command::Redo, 51, k_edit, "Redo", false, true, false, false, "redo", "", handlers::undo_redo},
      {Command::Clean, 200, k_transform, "Clean data", false, true, true, false, "clean", "", handlers::clean},
      {Command::SuppressFirstCapture, 21, k_transform, "Suppress first capture", false, true, true, false,
       "suppress-first-capture", "", handlers::suppress_first_capture},
      {Command::ReverseTime, 22, k_transform, "Reverse time", false, true, true, false, "reverse-time", "",
       handlers::reverse_time},
      {Command::OneStratum, 23, k_transform, "Multistrata to one strata", true, true, true, false, "one-stratum", "",
       handlers::one_stratum},
      {Command::RecodeStrata, 24, k_transform, "Recode strata", false, true, true, false, "recode-strata",
       "NEW-NUMBER-OF-STRATUM-1 ...", handlers::recode_strata},
      {Command::SplitTrapDep, 25, k_transform, "Split for trap-dep analysis", false, true, true, false,
       "split-trap-dep", "", handlers::split_trap_dep},
      {Command::AgeTrapDep, 26, k_transform, "Build age-groups for trap-dep analysis", false, true, true, false,
       "age-trap-dep", "", handlers::age_trap_dep},
      {Command::Group, 27, k_transform, "Group capture-histories", true, true, true, false, "group", "",
       handlers::group},
      {Command::Ungroup, 28, k_transform, "Un-group capture-histories", false, true, true, false, "ungroup", "",
       handlers::ungroup},
      {Command::CohortFiles, 29, k_transform, "Sorting cohorts after first recapture into (Verdane)files", true, true,
       false, false, "cohort-files", "NAME (writes NAME1.rh, NAME2.rh, ...)", handlers::cohort_files},
      {Command::ExtractGroups, 290, k_transform, "Extract groups", true, true, true, false, "extract-groups",
       "FIRST-GROUP LAST-GROUP", handlers::group_range},
      {Command::PoolGroups, 291, k_transform, "Pool groups", false, true, true, false, "pool-groups",
       "FIRST-GROUP LAST-GROUP", handlers::group_range},
      {Command::SuppressGroups, 292, k_transform, "Suppress groups", false, true, true, false, "suppress-groups",
       "FIRST-GROUP LAST-GROUP", handlers::group_range},
      {Command::MArray, 31, k_gof, "M-ARRAY", false, true, false, false, "m-array", "", handlers::m_array},
      {Command::Test3SR, 32, k_gof, "TEST3.SR", true, true, false, true, "test3sr", "", handlers::single_site_test},
      {Command::Test3SM, 33, k_gof, "TEST3.SM", false, true, false, true, "test3sm", "", handlers::single_site_test},
      {Command::Test2CT, 34, k_gof, "TEST2.CT", false, true, false, true, "test2ct", "", handlers::single_site_test},
      {Command::Test2CL, 35, k_gof, "TEST2.CL", false, true, false, true, "test2cl", "", handlers::single_site_test},
      {Command::SumTests, 36, k_gof, "Sum of TESTs over groups", true, true, false, true, "sum-tests", "",
       handlers::sum_tests},
      {Command::Chat, 37, k_gof, "Summary and c-hat", true, true, false, false, "chat",
       "[JMV-RANK AS-RANK] per group (multisite)", handlers::summary_and_chat},
      {Command::BootstrapChat, 39, k_gof, "Bootstrap GOF and c-hat", false, true, false, false, "bootstrap-chat",
       "[REPLICATES [SEED]] (1000, 1)", handlers::bootstrap_chat},
      {Command::TestWbwa, 41, k_gofms, "Test WBWA", false, true, false, true, "test-wbwa", "",
       handlers::multisite_test},
      {Command::Test3G, 42, k_gofms, "TEST3G", true, true, false, true, "test3g", "", handlers::multisite_test},
      {Command::Test3GTransience, 421, k_gofms, "Test3G transience", false, true, false, true, "test3g-transience", "",
       handlers::multisite_test},
      {Command::Test3GNext, 422, k_gofms, "Test3G next capture", false, true, false, true, "test3g-next", "",
       handlers::multisite_test},
      {Command::TestM, 44, k_gofms, "TESTM", false, true, false, true, "testm", "", handlers::multisite_test},
      {Command::TestMImmediate, 441, k_gofms, "Test M immediate", false, true, false, true, "testm-immediate", "",
       handlers::multisite_test},
      {Command::TestMLater, 442, k_gofms, "Test M later", false, true, false, true, "testm-later", "",
       handlers::multisite_test},
      {Command::LrtJmvAs, 46, k_gofms, "LRT BETWEEN JMV && AS", false, true, false, true, "lrt-jmv-as",
       "[JMV-RANK AS-RANK] per group", handlers::lrt_jmv_as},
      {Command::SumMultisite, 47, k_gofms, "Sum of MultiSite TESTs ", true, true, false, true, "sum-multisite",
       "[JMV-RANK AS-RANK] per group", handlers::sum_multisite},
      {Command::ChatMultisite, 48, k_gofms, "Summary and c-hat", true, true, false, false, "chat",
       "[JMV-RANK AS-RANK] per group (multisite)", handlers::summary_and_chat},
      {Command::BootstrapChatMultisite, 49, k_gofms, "Bootstrap GOF and c-hat", false, true, false, false,
       "bootstrap-chat", "[REPLICATES [SEED]] (1000, 1)", handlers::bootstrap_chat},
      {Command::Logbook, 1002, {}, "Log-book", false, false, false, false, "logbook", "", handlers::logbook},
      {Command::Help, 1003, {}, "Help", false, false, false, false, "help", "", handlers::help},
      {Command::SummaryHelp, 103, {}, "", false, false, false, false, {}, "", handlers::help},
      {Command::ChangeOutputDevice, 1004, {}, "", false, false, false, false, {}, "", handlers::change_output_device},
      {Command::ResultsClosed, 1000, {}, "", false, false, false, false, {}, "", handlers::results_closed},
  };
  // Callers get the one shared table by reference, never a copy, so addresses of rows may be
  // compared and kept.
  return table;
}

// The lookup costs a single index, with no bounds check. A new enumerator needs a row at the same
// position, or this returns another command's row or reads past the end. For example,
// Command::Exit has value 12, and row 12 is the Exit row with code 1.
const CommandInfo& find_command(Command command) {
  // The rows are in the order of the enumeration.
  return command_table()[static_cast<size_t>(command)];
}

// Linear scan over the 52 rows. Every code in the table is distinct, so at most one row can match
// and the first hit is the only one.
const CommandInfo* find_command_code(int code) {
  for (const auto& c : command_table()) {
    // The two rows of a command in both goodness-of-fit menus have separate codes. Code 37 finds
    // Chat and code 48 finds ChatMultisite, even though both share the handler summary_and_chat.
    if (c.code == code) {
      return &c;
    }
  }
  // An unknown code, such as 38, which no row has, yields nullptr rather than an error.
  return nullptr;
}

// Matches the CLI name exactly and case-sensitively against each row in table order.
const CommandInfo* find_command(std::string_view cli_name) {
  // Without this guard an empty name would match the first row whose cli_name is empty, which is
  // SummaryHelp. That would let an empty CLI argument dispatch a window command.
  if (cli_name.empty()) {
    return nullptr;
  }
  for (const auto& c : command_table()) {
    // "chat" and "bootstrap-chat" each appear on two rows. The first row in table order wins, so
    // the CLI always gets Chat (37) and BootstrapChat (39) from the GOODNESS-OF-FIT menu. The
    // handler is the same either way, since the handler decides from the data.
    if (c.cli_name == cli_name) {
      return &c;
    }
  }
  return nullptr;
}

// Goes through the index lookup, so it shares that lookup's precondition: the command must have
// its row at its enumerator's position.
int code_of(Command command) { return find_command(command).code; }

// The inverse of code_of for every code in the table. Because codes are distinct,
// code_of(*command_of_code(c)) == c whenever the optional holds a value.
std::optional<Command> command_of_code(int code) {
  const CommandInfo* info = find_command_code(code);
  // Maps the null pointer of an unknown code to an empty optional, so callers need not touch
  // CommandInfo to learn whether a code exists.
  return info != nullptr ? std::optional<Command>(info->command) : std::nullopt;
}

}  // namespace tallix::app
