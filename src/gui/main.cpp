// SPDX-License-Identifier: GPL-3.0-or-later
// tallix: the desktop program. A data file named on the command line is opened at once.
// `tallix --open-and-quit FILE` opens FILE (a MARK file without covariate columns unless
// its name ends in .rh), shows it, and quits: the open benchmark of bench/.
// `tallix --help` and `tallix --version` answer on the terminal and open no window.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/scripted_ui.hpp"
#include "gui/main_window.hpp"
#include "gui/scripted_dialogs.hpp"

namespace {

// The answers to --help and --version, before Qt is started: they need no display, and an
// option must not be taken for the name of a data file.
int terminal_answer(const char* option) {
  if (std::strcmp(option, "--version") == 0) {
    std::cout << "tallix " << TALLIX_VERSION << '\n';
  } else {
    std::cout << "Usage: tallix [FILE]\n"
                 "       tallix --help | --version\n"
                 "\n"
                 "The TALLIX desktop program: goodness-of-fit tests of capture-recapture models.\n"
                 "FILE, when given, is opened at once: as a Verdane file when its name ends in .rh,\n"
                 "else as a MARK file (.inp). Every command is in the window's menus; F1 opens the help.\n"
                 "\n"
                 "  --help     print this text and exit\n"
                 "  --version  print the version and exit\n"
                 "\n"
                 "The same commands on a terminal or in scripts, with results as JSON or CSV: tallix-cli\n"
                 "(see tallix-cli --help and man tallix-cli).\n";
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    return terminal_answer(argv[1]);
  }
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("TALLIX"));
  QApplication::setApplicationName(QStringLiteral("tallix"));
  QApplication::setDesktopFileName(QStringLiteral("tallix"));
  // The pictures built in, not the icon theme's: looking "tallix" up in the themes took
  // an eighth of the start-up's work.
  QIcon icon;
  for (const int size : {16, 32, 64}) {
    icon.addFile(QStringLiteral(":/icons/tallix-%1.png").arg(size), QSize(size, size));
  }
  QApplication::setWindowIcon(icon);
  const QStringList arguments = QApplication::arguments();
  const bool open_and_quit = arguments.size() == 3 && arguments.at(1) == QLatin1String("--open-and-quit");

  // The benchmark takes every dialog's default answer (0 covariate columns, the
  // occasions the file shows) instead of a person's.
  tallix::app::ScriptedUi defaults;
  tallix::gui::MainWindow window(open_and_quit ? std::make_unique<tallix::gui::ScriptedDialogs>(defaults) : nullptr);
  // The first start fills the screen; later ones come back where they were.
  if (window.first_start() && !open_and_quit) {
    window.showMaximized();
  } else {
    window.show();
  }
  if (open_and_quit) {
    const QString path = arguments.at(2);
    QTimer::singleShot(0, &window, [&window, path] {
      window.open_path(path);
      // Shown means painted: both windows draw their first lines before the program ends.
      window.repaint();
      if (auto* results = window.results_window()) {
        results->repaint();
      }
      QApplication::exit(window.program().loaded() ? 0 : 1);
    });
  } else if (arguments.size() > 1) {
    const QString path = arguments.at(1);
    QTimer::singleShot(0, &window, [&window, path] { window.open_path(path); });
  }
  return QApplication::exec();
}
