// tallix: the desktop program. A data file named on the command line is opened at once.
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "gui/main_window.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("TALLIX"));
  QApplication::setApplicationName(QStringLiteral("tallix"));
  QApplication::setDesktopFileName(QStringLiteral("tallix"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tallix")));
  tallix::gui::MainWindow window;
  window.show();
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) {
    const QString path = arguments.at(1);
    QTimer::singleShot(0, &window, [&window, path] { window.open_path(path); });
  }
  return QApplication::exec();
}
