// SPDX-License-Identifier: GPL-3.0-or-later
// The handler of each command, as the command table names them; each is defined in the
// commands_*.cpp of its subsystem.
#pragma once

namespace tallix::app {

class CommandContext;

namespace handlers {

// commands_data.cpp
void open_verdane(CommandContext& p);
void open_mark(CommandContext& p);
void append_verdane(CommandContext& p);
void verify_verdane(CommandContext& p);
void verify_mark(CommandContext& p);
void import_table(CommandContext& p);
void import_records(CommandContext& p);
void undo_redo(CommandContext& p);  // Undo, Redo
void logbook(CommandContext& p);
void help(CommandContext& p);
void change_output_device(CommandContext& p);
void results_closed(CommandContext& p);

// commands_write.cpp
void write_verdane(CommandContext& p);
void write_release(CommandContext& p);
void write_korvo(CommandContext& p);
void write_mark(CommandContext& p);
void cohort_files(CommandContext& p);

// commands_transform.cpp
void clean(CommandContext& p);
void suppress_first_capture(CommandContext& p);
void reverse_time(CommandContext& p);
void one_stratum(CommandContext& p);
void recode_strata(CommandContext& p);
void split_trap_dep(CommandContext& p);
void age_trap_dep(CommandContext& p);
void group(CommandContext& p);
void ungroup(CommandContext& p);
void group_range(CommandContext& p);  // Extract groups, Pool groups, Suppress groups

// commands_gof.cpp
void write_marray(CommandContext& p);
void m_array(CommandContext& p);
void single_site_test(CommandContext& p);  // TEST3.SR, TEST3.SM, TEST2.CT, TEST2.CL
void sum_tests(CommandContext& p);

// commands_gofms.cpp
// Test WBWA, TEST3G, TESTM and the directional components of both
void multisite_test(CommandContext& p);

// commands_jmvas.cpp
void lrt_jmv_as(CommandContext& p);
void sum_multisite(CommandContext& p);

// commands_chat.cpp
void summary_and_chat(CommandContext& p);

// commands_bootstrap.cpp
void bootstrap_chat(CommandContext& p);

}  // namespace handlers

}  // namespace tallix::app
