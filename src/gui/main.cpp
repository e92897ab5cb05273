// tallix: the desktop program.
#include <QApplication>

#include "gui/main_window.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tallix::gui::MainWindow window;
  window.show();
  return QApplication::exec();
}
