// SPDX-License-Identifier: GPL-3.0-or-later
// The one application of a GUI test executable.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace tallix::test {

// One application for the whole executable, on the offscreen platform: no display needed
// and no window shows up on the desktop of whoever runs the tests. Settings (recent files,
// window geometry) go to a test folder and start empty, so the tests neither read nor
// change the user's.
inline void ensure_application() {
  static QApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tallix_gui_tests";
    static char* argv[] = {name, nullptr};
    QStandardPaths::setTestModeEnabled(true);
    auto* app = new QApplication(argc, argv);
    QSettings(QStringLiteral("TALLIX"), QStringLiteral("tallix")).clear();
    return app;
  }();
  (void)application;
}

}  // namespace tallix::test
