// SPDX-License-Identifier: GPL-3.0-or-later
// The help inside the desktop program: the help page (app::help_page) in a window of its
// own, with back, forward and contents, no web browser needed. F1 anywhere opens it at the
// section about what has the focus: the test of a results window, a dialog's subject, or
// the contents from the main window.
#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

namespace tallix::gui {

// Shows the help window (one for the whole program; raised when already open) at the
// section of the help page with this anchor, or at the top for an empty one. Returns the
// window's text browser (for tests).
QTextBrowser* show_help(const QString& section = {});

// The help section about a top-level window, by its title: the listing titles of the
// results ("Test3.SR", "Test 3G", "Test3G transience", "c-hat", ...) and the dialogs'
// titles ("Ranks of the JMV and AS models", "Bootstrap GOF and c-hat", ...). Empty when
// the help has no section about it.
QString help_section_for_title(const QString& title);

// F1 opens the help at help_section_for_title of the title of the results browser that
// has the focus (a window of its own or a part of main_window), else of the active window;
// elsewhere in main_window its Help entry takes F1 (the contents). Installed once on the
// application; main_window is the latest one given.
void install_help_key(QWidget* main_window);

}  // namespace tallix::gui
