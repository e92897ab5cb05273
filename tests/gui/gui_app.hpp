// SPDX-License-Identifier: GPL-3.0-or-later
// The one application of a GUI test executable.
#pragma once

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace tallix::test {

// One application for the whole executable, on the offscreen platform: no display needed
// and no window shows up on the desktop of whoever runs the tests. Settings (recent files,
// window geometry) go to a folder of the process's own in Qt's test folder and start
// empty, so the tests neither read nor change the user's, nor each other's.
inline void ensure_application() {
  static QApplication* application = [] {
    // The offscreen platform, with the options the test names (a screen of a given size).
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen"))) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "tallix_gui_tests";
    static char* argv[] = {name, nullptr};
    QStandardPaths::setTestModeEnabled(true);
    // A folder of this process's own inside Qt's test folder: ctest runs test processes side
    // by side, and one that cleared or wrote the settings another one reads would make it
    // fail at random. Removed at exit.
    const QString tests_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(tests_folder);  // absent on a fresh machine
    static QTemporaryDir settings(tests_folder + QStringLiteral("/tallix-tests-XXXXXX"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    return new QApplication(argc, argv);
  }();
  (void)application;
}

}  // namespace tallix::test
