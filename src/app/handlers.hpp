// SPDX-License-Identifier: GPL-3.0-or-later
// The handler of each command, as the command table names them; each is defined in the
// commands_*.cpp of its subsystem.
#pragma once

namespace tallix::app {

class Program;

namespace handlers {

// commands_data.cpp
void open_verdane(Program& p);
void open_mark(Program& p);
void append_verdane(Program& p);
void verify_verdane(Program& p);
void verify_mark(Program& p);
void import_table(Program& p);
void import_records(Program& p);
void undo(Program& p);
void redo(Program& p);
void logbook(Program& p);
void help(Program& p);
void change_output_device(Program& p);
void results_closed(Program& p);

// commands_write.cpp
void write_verdane(Program& p);
void write_release(Program& p);
void write_korvo(Program& p);
void write_mark(Program& p);
void cohort_files(Program& p);

// commands_transform.cpp
void clean(Program& p);
void suppress_first_capture(Program& p);
void reverse_time(Program& p);
void one_stratum(Program& p);
void recode_strata(Program& p);
void split_trap_dep(Program& p);
void age_trap_dep(Program& p);
void group(Program& p);
void ungroup(Program& p);
void extract_groups(Program& p);
void pool_groups(Program& p);
void suppress_groups(Program& p);

// commands_gof.cpp
void write_marray(Program& p);
void m_array(Program& p);
void test3_sr(Program& p);
void test3_sm(Program& p);
void test2_ct(Program& p);
void test2_cl(Program& p);
void sum_tests(Program& p);

// commands_gofms.cpp
void test_wbwa(Program& p);
void test3g(Program& p);
void test3g_transience(Program& p);
void test3g_next(Program& p);
void testm(Program& p);
void testm_immediate(Program& p);
void testm_later(Program& p);

// commands_jmvas.cpp
void lrt_jmv_as(Program& p);
void sum_multisite(Program& p);

// commands_chat.cpp
void summary_and_chat(Program& p);

// commands_bootstrap.cpp
void bootstrap_chat(Program& p);

}  // namespace handlers

}  // namespace tallix::app
