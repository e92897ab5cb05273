// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/help_browser.hpp"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "app/program.hpp"
#include "gui/results_window.hpp"

namespace tallix::gui {

namespace {

// The one help window of the program (deleted with the application).
QPointer<QWidget> g_window;
QPointer<QTextBrowser> g_browser;

QUrl page_url(const QString& section) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(app::help_page()));
  if (!section.isEmpty()) {
    url.setFragment(section);
  }
  return url;
}

void build_window() {
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setObjectName(QStringLiteral("helpWindow"));
  window->setWindowTitle(QStringLiteral("TALLIX help"));
  auto* browser = new QTextBrowser(window);
  browser->setObjectName(QStringLiteral("helpBrowser"));
  // References to the literature open in the desktop's browser; the help itself never needs one.
  browser->setOpenExternalLinks(true);
  auto* back = new QPushButton(QStringLiteral("&Back"), window);
  auto* forward = new QPushButton(QStringLiteral("&Forward"), window);
  auto* contents = new QPushButton(QStringLiteral("&Contents"), window);
  auto* close = new QPushButton(QStringLiteral("C&lose"), window);
  back->setEnabled(false);
  forward->setEnabled(false);
  QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
  QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
  QObject::connect(contents, &QPushButton::clicked, browser,
                   [browser] { browser->setSource(page_url(QStringLiteral("contents"))); });
  QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
  QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(window);
  layout->addLayout(buttons);
  layout->addWidget(browser, 1);
  window->resize(820, 700);
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
  g_window = window;
  g_browser = browser;
}

struct Section {
  const char* title;
  const char* anchor;
};

// Window titles (listing titles of the results, dialog titles) and their help sections.
constexpr Section k_sections[] = {
    {"Test3.SR", "test3sr"},
    {"Test3.SM", "test3sm"},
    {"Test2.CT", "test2ct"},
    {"Test2.Cl", "test2cl"},
    {"Global tests", "sum-tests"},
    {"c-hat", "chat"},
    {"Bootstrap GOF and c-hat", "bootstrap"},
    {"Test WBWA", "wbwa"},
    {"Test 3G", "test3g"},
    {"Test3G transience", "test3g-transience"},
    {"Test3G next capture", "test3g-next"},
    {"Test M", "testm"},
    {"Test M immediate", "testm-immediate"},
    {"Test M later", "testm-later"},
    {"LRT between JMV & AS", "lrt"},
    {"Validation of ranks", "lrt"},
    {"OVERALL MULTISITE GOF", "sum-multisite"},
    {"M-ARRAY", "m-array"},
};

// F1 opens the help about what has the focus: the result shown by a results browser (a
// window of its own or a part of the main window), else the window's subject.
QPointer<QWidget> g_main;  // the main window: elsewhere in it, its Help entry takes F1
QPointer<QObject> g_key;   // the filter, installed once

// The results browser that holds w, if any.
const ResultsWindow* results_of(const QWidget* w) {
  for (; w != nullptr; w = w->parentWidget()) {
    if (const auto* r = dynamic_cast<const ResultsWindow*>(w)) {
      return r;
    }
  }
  return nullptr;
}

bool is_f1(const QEvent* event) {
  return (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_F1 &&
         static_cast<const QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
}

class HelpKey : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!is_f1(event) || !watched->isWidgetType()) {
      return false;
    }
    const auto* widget = static_cast<QWidget*>(watched);
    QWidget* active = QApplication::activeWindow();
    // Taken by the first widget of the active window that receives it (the one with the
    // focus), so that it is handled once; not in the help window itself.
    if (active == nullptr || widget->window() != active || active == g_window) {
      return false;
    }
    const ResultsWindow* results = results_of(widget);
    // In the main window, F1 is its Help entry's but in the results it holds.
    if (active == g_main && results == nullptr) {
      return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();  // the key press comes to this filter instead of the Help entry
      return true;
    }
    show_help(help_section_for_title(results != nullptr ? results->windowTitle() : active->windowTitle()));
    return true;
  }
};

}  // namespace

QString help_section_for_title(const QString& title) {
  const QString trimmed = title.trimmed();
  for (const Section& s : k_sections) {
    if (trimmed.compare(QLatin1String(s.title), Qt::CaseInsensitive) == 0) {
      return QString::fromLatin1(s.anchor);
    }
  }
  return {};
}

QTextBrowser* show_help(const QString& section) {
  if (!g_window) {
    build_window();
  }
  // The same page at another anchor only scrolls, and goes into the history for Back.
  g_browser->setSource(page_url(section));
  // A window opened while a modal dialog waits is blocked unless it belongs to that dialog:
  // the help follows the dialog it is asked from (and goes with it).
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == g_window) {
    modal = nullptr;
  }
  if (g_window->parentWidget() != modal) {
    g_window->setParent(modal, Qt::Window);
  }
  g_window->show();
  g_window->raise();
  g_window->activateWindow();
  return g_browser;
}

void install_help_key(QWidget* main_window) {
  g_main = main_window;
  if (!g_key) {
    g_key = new HelpKey(qApp);
    qApp->installEventFilter(g_key);
  }
}

}  // namespace tallix::gui
