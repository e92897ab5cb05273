// SPDX-License-Identifier: GPL-3.0-or-later
// tallix: the desktop program. A data file named on the command line is opened at once.
// `tallix --open-and-quit FILE` opens FILE (a MARK file without covariate columns unless
// its name ends in .rh), shows it, and quits: the open benchmark of bench/.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <memory>

#include "app/scripted_ui.hpp"
#include "gui/main_window.hpp"
#include "gui/scripted_dialogs.hpp"

int main(int argc, char** argv) {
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
      QApplication::exit(window.program().loaded ? 0 : 1);
    });
  } else if (arguments.size() > 1) {
    const QString path = arguments.at(1);
    QTimer::singleShot(0, &window, [&window, path] { window.open_path(path); });
  }
  return QApplication::exec();
}
