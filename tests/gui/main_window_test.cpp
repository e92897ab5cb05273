// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program on Qt's offscreen platform: the menu tree, the summary panel, the
// results window, message boxes, the output device and the generic input dialog. The
// commands themselves are tested below the window, through the scripted port.
#include "gui/main_window.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "app/command_table.hpp"
#include "app/scripted_ui.hpp"
#include "gui/dialogs.hpp"
#include "gui/help_browser.hpp"
#include "gui/line_source.hpp"
#include "gui/listing_view.hpp"
#include "gui/results_window.hpp"
#include "gui/scripted_dialogs.hpp"
#include "gui_app.hpp"
#include "test_util.hpp"

namespace tallix::gui {
namespace {

using test::ensure_application;

QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) {
    out.push_back(list->item(i)->text());
  }
  return out;
}

QStringList combo_items(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) {
    out.push_back(combo->itemText(i));
  }
  return out;
}

// Runs the posted events (a deferred post, a deferred delete).
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

std::vector<QMessageBox*> boxes(const MainWindow& window) {
  std::vector<QMessageBox*> out;
  for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
    out.push_back(box);
  }
  return out;
}

class GuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_application(); }

  app::ScriptedUi answers;
  std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(std::make_unique<ScriptedDialogs>(answers));
  test::TempDir dir;

  void SetUp() override { window->show(); }

  // What a user does: a menu entry with the answers its dialogs get.
  void choose(app::Command command, std::vector<std::string> dialog_answers = {}) {
    answers.set_answers(std::move(dialog_answers));
    QAction* entry = window->action(command);
    ASSERT_NE(entry, nullptr) << app::code_of(command);
    ASSERT_TRUE(entry->isEnabled()) << app::code_of(command);
    entry->trigger();
  }

  // A choice in a pop-up, as the user makes it (the activated signal follows the choice).
  static void pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  void open_dipper() { choose(app::Command::OpenMark, {test::example("dipper.inp").string(), "0"}); }
};

// A label without its mnemonic: the single "&" goes, an escaped "&&" stays.
QString plain(const QString& label) {
  QString out;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] == QLatin1Char('&') && i + 1 < label.size() && label[i + 1] != QLatin1Char('&')) {
      continue;
    }
    out += label[i];
    if (label[i] == QLatin1Char('&')) {
      out += label[++i];
    }
  }
  return out;
}

// Each menu entry of the command table as the user sees it: "----" for a separator line,
// else the label as the toolkit takes it (without its mnemonic), the code it posts and
// "off" when disabled. The entries the desktop adds (no code) are left out.
std::vector<std::string> menu_rendering(const QMenu* menu) {
  std::vector<std::string> out;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      if (!out.empty()) {
        out.emplace_back("----");
      }
      continue;
    }
    if (!a->data().isValid() || a->data().typeId() != QMetaType::Int) {
      continue;
    }
    out.push_back(plain(a->text()).toStdString() + " #" + std::to_string(a->data().toInt()) +
                  (a->isEnabled() ? "" : " off"));
  }
  return out;
}

TEST_F(GuiTest, MenuTreeAndEnabledStatesBeforeAndAfterTheFirstOpen) {
  EXPECT_EQ(window->windowTitle(), "HANDLING CAPTURE-RECAPTURE DATA (TALLIX V2.0, 05/11/2002)");
  const QList<QAction*> top = window->menuBar()->actions();
  ASSERT_EQ(top.size(), 6);
  const char* const titles[] = {"FILE", "EDIT", "TRANSFORM DATA ", "GOODNESS-OF-FIT",
                                "GOODNESS-OF-FIT for Multistate", "HELP"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(plain(top[i]->text()).toStdString(), titles[i]);
    EXPECT_EQ(top[i]->isEnabled(), i == 0 || i == 5) << titles[i];
  }
  // The menu table of the program's design, entry by entry (labels, codes, separator
  // lines above entries, entries disabled until the first Open).
  const std::vector<std::vector<std::string>> before = {
      {"Open (Verdane Format) #11", "Open (Mark Format) #110", "----", "Append (Verdane Format) #112 off", "----",
       "Verify (Verdane Format) #114", "Verify (Mark Format) #116", "----", "Write (Verdane Format) #12 off",
       "Write (Release Format) #13 off", "Write (Korvo Format) #14 off", "Write (Mark Format) #15 off",
       "Write (M-array Format) #16 off", "----", "Import (Table of Histories) #117",
       "Import (Capture Records) #118", "----", "----", "Exit #1"},  // the session entries between the last lines
      {"Undo #50 off", "Redo #51 off", "----"},  // Copy, then the workspace's own entries under a line
      {"Clean data #200 off", "Suppress first capture #21 off", "Reverse time #22 off", "----",
       "Multistrata to one strata #23 off", "Recode strata #24 off", "Split for trap-dep analysis #25 off",
       "Build age-groups for trap-dep analysis #26 off", "----", "Group capture-histories #27 off",
       "Un-group capture-histories #28 off", "----",
       "Sorting cohorts after first recapture into (Verdane)files #29 off", "----", "Extract groups #290 off",
       "Pool groups #291 off", "Suppress groups #292 off"},
      {"M-ARRAY #31 off", "----", "TEST3.SR #32 off", "TEST3.SM #33 off", "TEST2.CT #34 off", "TEST2.CL #35 off",
       "----", "Sum of TESTs over groups #36 off", "----", "Summary and c-hat #37 off",
       "Bootstrap GOF and c-hat #39 off"},
      {"Test WBWA #41 off", "----", "TEST3G #42 off", "Test3G transience #421 off", "Test3G next capture #422 off",
       "TESTM #44 off", "Test M immediate #441 off", "Test M later #442 off", "LRT BETWEEN JMV && AS #46 off", "----",
       "Sum of MultiSite TESTs  #47 off", "----", "Summary and c-hat #48 off", "Bootstrap GOF and c-hat #49 off"},
  };
  for (size_t m = 0; m < before.size(); ++m) {
    EXPECT_EQ(menu_rendering(window->menu(m)), before[m]) << titles[m];
  }
  // "&&" is the toolkit's escape: the entry reads with one ampersand.
  EXPECT_EQ(window->action(app::Command::LrtJmvAs)->iconText(), "LRT BETWEEN JMV & AS");
  EXPECT_EQ(plain(window->logbook_button()->text()), "Log-book");
  EXPECT_EQ(plain(window->help_button()->text()), "Help");
  EXPECT_TRUE(window->logbook_button()->isEnabled());
  EXPECT_EQ(plain(window->output_device_text()->text()), "OUTPUT device");
  EXPECT_EQ(combo_items(window->output_device()), (QStringList{"Screen", "Single step file", "New global file"}));
  EXPECT_FALSE(window->output_device()->isEnabled());
  EXPECT_FALSE(window->group_popup()->isVisible());

  // A cancelled Open enables nothing; a successful one enables everything for the run.
  choose(app::Command::OpenMark, {app::ScriptedUi::k_cancel});
  EXPECT_FALSE(window->action(app::Command::AppendVerdane)->isEnabled());
  open_dipper();
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(top[i]->isEnabled()) << titles[i];
  }
  // Every entry is enabled but Undo, which waits for a change of the data.
  for (size_t m = 0; m < before.size(); ++m) {
    for (const std::string& entry : menu_rendering(window->menu(m))) {
      const bool waits = entry == "Undo #50 off" || entry == "Redo #51 off";  // for a change of the data
      EXPECT_EQ(entry.find(" off"), waits ? entry.size() - 4 : std::string::npos) << entry;
    }
  }
  EXPECT_TRUE(window->output_device()->isEnabled());
}

TEST_F(GuiTest, OpenFillsTheSummaryPanelAndTheHistoryListing) {
  open_dipper();
  ASSERT_FALSE(answers.file_requests.empty());
  EXPECT_EQ(answers.file_requests[0].title, "file with capture histories ");
  EXPECT_EQ(answers.file_requests[0].filter, "*.inp");

  // dipper.inp: 7 occasions, 2 groups, one site, every count 1 (examples/README.md).
  ASSERT_NE(window->summary_list(), nullptr);
  EXPECT_EQ(
      items(window->summary_list()),
      (QStringList{"Name of the file =>dipper", "File of type :Mark", "Number of occasions =7", "Number of groups =2",
                   "Number of sites =1", "Grouped is off", "Number of histories =294", "Number of animals =294"}));
  EXPECT_TRUE(window->summary_list()->selectedItems().isEmpty());
  QComboBox* groups = window->group_popup();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(combo_items(groups), (QStringList{"1", "2", "all"}));
  EXPECT_EQ(groups->currentIndex(), 0);
  EXPECT_EQ(groups->toolTip(), "Select an integer between one and  the number of groups");
  EXPECT_TRUE(groups->isVisible());

  // The History listing: a header 1..K+g, then one line per history of the file (294).
  ResultsWindow* results = window->results_window();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->isVisible());
  EXPECT_EQ(results->windowTitle(), "History");
  ListingView* list = results->list();
  ASSERT_EQ(list->count(), 295);
  EXPECT_EQ(list->line(0), "   1   2   3   4   5   6   7   8   9");
  EXPECT_EQ(list->line(1), "   1   1   1   1   1   1   0   1   0");  // 1111110 1 0
  EXPECT_TRUE(list->selected_text().isEmpty());
  EXPECT_TRUE(QFontInfo(list->font()).fixedPitch());
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

  // Several lines can be selected and copied, in their order.
  list->select_line(2);
  list->select_line(1);
  list->actions().front()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), list->line(1) + "\n" + list->line(2));

  // The selection is read for the next command: "all" is every group.
  pick(groups, 2);
  window->logbook_button()->click();
  EXPECT_EQ(window->program().selected_groups(), (std::vector<int>{1, 2}));
  pick(groups, 1);
  window->logbook_button()->click();
  EXPECT_EQ(window->program().selected_groups(), (std::vector<int>{2}));
  EXPECT_EQ(window->results_window()->windowTitle(), "log-book since the last load");
}

TEST_F(GuiTest, HelpRunsTheHelpCommandThroughTheShell) {
  const auto marker = dir / "help ran";
  window->program().set_help_command("touch '" + marker.string() + "'");
  window->help_button()->click();
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(GuiTest, HelpOpensInItsOwnWindowAndF1AtTheSectionOfTheResults) {
  // Without a help command of the user's, the help is a window of the program.
  window->program().set_help_command(app::default_help_command());
  window->help_button()->click();
  QPointer<QTextBrowser> browser;
  for (int i = 0; i < 100 && browser.isNull(); ++i) {
    QTest::qWait(20);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "helpWindow" && w->isVisible()) {
        browser = w->findChild<QTextBrowser*>();
      }
    }
  }
  ASSERT_FALSE(browser.isNull());
  EXPECT_TRUE(browser->source().toLocalFile().endsWith("help.html"));
  EXPECT_TRUE(browser->toPlainText().contains("My Test3G is significant: what now?"));
  browser->window()->close();

  // F1 in the results window of a test opens the help at that test's section.
  choose(app::Command::OpenMark, {test::example("geese.inp").string(), "0"});
  choose(app::Command::Test3GTransience);
  ResultsWindow* results = window->results_window();
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->windowTitle(), "Test3G transience");
  window->set_results_detached(true);  // the results in a window of their own
  results->activateWindow();
  for (int i = 0; i < 100 && QApplication::activeWindow() != results; ++i) {
    QTest::qWait(10);
  }
  ASSERT_EQ(QApplication::activeWindow(), results);
  QTest::keyClick(results, Qt::Key_F1);
  EXPECT_TRUE(browser->window()->isVisible());
  EXPECT_EQ(browser->source().fragment(), "test3g-transience");
  browser->window()->close();
  window->set_results_detached(false);

  // F1 in a modal dialog: the help opens at the dialog's subject, in a window that belongs
  // to the dialog (else the dialog would block it).
  QDialog dialog(window.get());
  dialog.setWindowTitle(QStringLiteral("Bootstrap GOF and c-hat"));
  auto* field = new QLineEdit(&dialog);
  dialog.setModal(true);
  dialog.show();
  dialog.activateWindow();
  field->setFocus();
  for (int i = 0; i < 100 && QApplication::activeWindow() != &dialog; ++i) {
    QTest::qWait(10);
  }
  ASSERT_EQ(QApplication::activeWindow(), &dialog);
  QTest::keyClick(field, Qt::Key_F1);
  ASSERT_FALSE(browser.isNull());
  EXPECT_TRUE(browser->window()->isVisible());
  EXPECT_EQ(browser->window()->parentWidget(), &dialog);
  EXPECT_EQ(browser->source().fragment(), "bootstrap");
  browser->window()->close();
  dialog.close();

  // A results browser inside the main window: F1 there is about its result, not the
  // main window's Help entry (which opens the contents).
  auto* inside = new ResultsWindow(window.get(), [] {});
  inside->setWindowFlags(Qt::Widget);
  inside->show_listing("Test M later", Lines{"TEST M LATER, group =1"});
  inside->show();
  window->activateWindow();
  for (int i = 0; i < 100 && QApplication::activeWindow() != window.get(); ++i) {
    QTest::qWait(10);
  }
  ASSERT_EQ(QApplication::activeWindow(), window.get());
  QTest::keyClick(inside, Qt::Key_F1);
  ASSERT_FALSE(browser.isNull());
  EXPECT_TRUE(browser->window()->isVisible());
  EXPECT_EQ(browser->source().fragment(), "testm-later");
  browser->window()->close();
  delete inside;

  // Every results title of the multistate commands has its section.
  for (const char* title : {"Test 3G", "Test3G next capture", "Test M", "Test M immediate", "Test M later", "Test WBWA",
                            "c-hat", "Bootstrap GOF and c-hat", "Test3.SR", "Validation of ranks"}) {
    EXPECT_FALSE(help_section_for_title(QString::fromLatin1(title)).isEmpty()) << title;
  }
}

TEST_F(GuiTest, ARefusedCommandShowsItsBoxWithoutBlocking) {
  open_dipper();
  // Append of a file with 3 occasions to data with 7.
  const auto other = dir / "three.rh";
  test::write_bytes(other, "1 4\n$\n$\n1 0 1 5\n");
  choose(app::Command::AppendVerdane, {other.string(), "3"});

  // The command returned with its box open, and the box waits for nobody.
  const auto shown = boxes(*window);
  ASSERT_EQ(shown.size(), 1u);
  QPointer<QMessageBox> box = shown[0];
  EXPECT_EQ(box->windowTitle(), "TALLIX ERROR");
  EXPECT_EQ(box->text(), " DATA has incompatible histories size");
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(window->program().data().K(), 7);

  // The next command runs while the box is still open; closing the box disposes of it.
  window->logbook_button()->click();
  EXPECT_EQ(window->results_window()->windowTitle(), "log-book since the last load");
  EXPECT_TRUE(box->isVisible());
  box->button(QMessageBox::Ok)->click();
  settle();
  EXPECT_TRUE(box.isNull());
}

TEST_F(GuiTest, OutputDevicePopUpOpensAndClosesTheGlobalFile) {
  open_dipper();
  const auto global = dir / "all results.txt";
  answers.set_answers({global.string()});
  pick(window->output_device(), 2);
  ASSERT_TRUE(window->program().global_file().is_open());
  EXPECT_EQ(answers.file_requests.back().title, "wanna stow the results? where? ");
  choose(app::Command::Group);  // Group capture-histories: its summary goes to the screen only
  window->logbook_button()->click();
  window->logbook_button()->click();
  pick(window->output_device(), 0);
  EXPECT_FALSE(window->program().global_file().is_open());
  EXPECT_EQ(test::read_bytes(global), "group capture histories\ngroup capture histories\n");

  // Closing the main window is Exit: it closes the global file and the results window.
  const auto second = dir / "second.txt";
  answers.set_answers({second.string()});
  pick(window->output_device(), 2);
  ASSERT_TRUE(window->program().global_file().is_open());
  window->detach_action()->trigger();
  QPointer<ResultsWindow> results = window->results_window();
  ASSERT_TRUE(results->isVisible());
  window->close();
  settle();
  EXPECT_TRUE(window->exited());
  EXPECT_FALSE(window->program().global_file().is_open());
  EXPECT_FALSE(results->isVisible());
}

TEST_F(GuiTest, ResultsTornOffIntoTheirOwnWindowComeBackWhenItCloses) {
  open_dipper();
  choose(app::Command::Test3SR);  // TEST3.SR on group 1
  ResultsWindow* results = window->results_window();
  ASSERT_NE(results, nullptr);
  EXPECT_FALSE(results->isWindow());
  EXPECT_TRUE(results->isVisible());
  const size_t entries = results->session().size();

  window->detach_action()->trigger();
  settle();
  EXPECT_TRUE(window->results_detached());
  EXPECT_TRUE(results->isWindow());
  EXPECT_TRUE(results->isVisible());
  EXPECT_EQ(results->windowTitle(), "Test3.SR");

  // Closing its window (Alt+F4) puts the same browser back: nothing is run or shown again.
  results->close();
  settle();
  EXPECT_EQ(window->results_window(), results);
  EXPECT_FALSE(window->results_detached());
  EXPECT_FALSE(window->detach_action()->isChecked());
  EXPECT_FALSE(results->isWindow());
  EXPECT_TRUE(results->isVisible());
  EXPECT_EQ(results->session().size(), entries);
  EXPECT_EQ(results->windowTitle(), "Test3.SR");
}

TEST_F(GuiTest, ProgressWindowFollowsTheWorkAndCloses) {
  window->ui_port().progress_open("Please wait while Hessian (from gradient is computed...");
  QPointer<QProgressDialog> progress = window->findChild<QProgressDialog*>();
  ASSERT_FALSE(progress.isNull());
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->labelText(), "Please wait while Hessian (from gradient is computed...");
  window->ui_port().progress_set(0.25);
  EXPECT_EQ(progress->value() * 4, progress->maximum());
  window->ui_port().progress_set(2.0);  // out of range: shown full, not past the end
  EXPECT_EQ(progress->value(), progress->maximum());
  window->ui_port().progress_close();
  settle();
  EXPECT_TRUE(progress.isNull());
}

TEST_F(GuiTest, FileDialogsTakeTitleFilterAndStartFolder) {
  QtDialogs dialogs;
  const QString folder = QString::fromStdString(dir.path().string());
  struct Seen {
    QString title;
    QString folder;
    QStringList filters;
  } seen;
  auto answer_with = [&](const QString& name) {
    QTimer::singleShot(0, [&seen, name] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = {dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters()};
      if (name.isEmpty()) {
        dialog->reject();
      } else {
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept();
      }
    });
  };
  test::write_bytes(dir / "a.rh", "");
  answer_with(QStringLiteral("a.rh"));
  EXPECT_EQ(dialogs.open_file(window.get(), {"file with capture histories ", "*.rh", dir.path().string(), ""}),
            (dir / "a.rh").string());
  EXPECT_EQ(seen.title, "file with capture histories ");
  EXPECT_EQ(seen.folder, folder);
  EXPECT_EQ(seen.filters, QStringList{"*.rh"});

  // "*.*" lists every file, names without a dot too.
  answer_with(QStringLiteral("results"));
  EXPECT_EQ(dialogs.save_file(window.get(), {"wanna stow the results? where? ", "*.*", dir.path().string(), ""}),
            (dir / "results").string());
  EXPECT_EQ(seen.title, "wanna stow the results? where? ");
  EXPECT_EQ(seen.folder, folder);
  EXPECT_EQ(seen.filters, QStringList{"*"});

  answer_with(QString());
  EXPECT_EQ(dialogs.save_file(window.get(), {"file name for verdane file: ", "*.*", "", "birds.rh"}), std::nullopt);
}

TEST_F(GuiTest, InputDialogShowsPromptsAndDefaultsAndCanBeCancelled) {
  const app::InputRequest request{
      "Validation of ranks", {"Rank of the JMV model:", "Rank of the AS model:"}, {"17", "12"}, "", ""};
  QtDialogs dialogs;
  std::vector<std::string> seen_labels;
  QString seen_title;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<InputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen_title = dialog->windowTitle();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->isHidden() && label != dialog->heading()) {
        seen_labels.push_back(label->text().toStdString());
      }
    }
    EXPECT_EQ(dialog->field(0)->text(), "17");
    dialog->field(1)->setText("11");
    dialog->accept();
  });
  EXPECT_EQ(dialogs.input(window.get(), request), (std::vector<std::string>{"17", "11"}));
  EXPECT_EQ(seen_title, "Validation of ranks");
  EXPECT_EQ(seen_labels, request.prompts);

  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<InputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
  });
  EXPECT_EQ(dialogs.input(window.get(), request), std::nullopt);
}

// Files from the script, input dialogs shown for real: the keys a user presses answer them.
class RealInputDialogs : public ScriptedDialogs {
 public:
  using ScriptedDialogs::ScriptedDialogs;
  std::optional<std::vector<std::string>> input(QWidget* parent, const app::InputRequest& request) override {
    return QtDialogs().input(parent, request);
  }
};

// Presses the keys on the input dialogs as they open: one group of keys per dialog.
void press_on_dialogs(std::vector<std::vector<std::pair<Qt::Key, QString>>> per_dialog) {
  auto* timer = new QTimer;
  auto queue = std::make_shared<decltype(per_dialog)>(std::move(per_dialog));
  QObject::connect(timer, &QTimer::timeout, [timer, queue] {
    auto* dialog = dynamic_cast<InputDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      return;
    }
    if (queue->empty()) {
      timer->deleteLater();
      return;
    }
    const auto keys = queue->front();
    queue->erase(queue->begin());
    for (const auto& [key, text] : keys) {
      if (!text.isEmpty()) {
        dialog->field(0)->setText(text);
      }
      QTest::keyClick(dialog->field(0), key);
    }
    if (queue->empty()) {
      timer->deleteLater();
    }
  });
  timer->start(10);
}

TEST(GuiDataSafety, RecodeCancelledAtTheSecondStratumLeavesTheDataAndTheLogBook) {
  ensure_application();
  app::ScriptedUi answers;
  MainWindow window(std::make_unique<RealInputDialogs>(answers));
  window.show();
  answers.set_answers({test::example("titis.inp").string()});
  press_on_dialogs({{{Qt::Key_Return, QString()}}});  // the covariate question: 0
  window.action(app::Command::OpenMark)->trigger();
  ASSERT_TRUE(window.program().loaded());
  ASSERT_EQ(window.program().data().nsite, 2);
  const HistoryMatrix before = window.program().data().X;

  std::vector<std::string> notes;
  press_on_dialogs({{{Qt::Key_Return, QStringLiteral("2")}}, {{Qt::Key_Escape, QString()}}});
  window.action(app::Command::RecodeStrata)->trigger();
  EXPECT_EQ(window.program().data().X, before);
  EXPECT_TRUE(window.program().logbook().empty());
  EXPECT_FALSE(window.action(app::Command::Undo)->isEnabled());
}

TEST_F(GuiTest, UndoAfterCleanDataBringsBackTheRowsAndTheLogBook) {
  choose(app::Command::OpenMark, {test::example("capsid.inp").string(), "0"});
  const Index rows = window->program().data().N();
  choose(app::Command::Clean);  // capsid has lines with count 0
  ASSERT_LT(window->program().data().N(), rows);
  ASSERT_EQ(window->program().logbook(), Lines{"clean data"});
  QAction* undo = window->action(app::Command::Undo);
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  for (QMessageBox* box : boxes(*window)) {
    box->close();  // the warning of Clean data, read
  }
  settle();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->program().data().N(), rows);
  EXPECT_TRUE(window->program().logbook().empty());
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(items(window->summary_list())[0], "Name of the file =>capsid");

  // Transformed and not written: closing asks, and "no" keeps the window open.
  choose(app::Command::Clean);
  answers.confirm_answer = false;
  window->close();
  settle();
  EXPECT_FALSE(window->exited());
  EXPECT_EQ(answers.questions.size(), 1u);
  answers.confirm_answer = true;
  window->close();
  settle();
  EXPECT_TRUE(window->exited());
}

TEST_F(GuiTest, EveryMenuAndEntryHasItsOwnMnemonicAndAltFOpensFile) {
  QString top_letters;
  for (QAction* top : window->menuBar()->actions()) {
    const QString text = top->text();
    const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_FALSE(top_letters.contains(text[at + 1].toLower())) << text.toStdString();
    top_letters += text[at + 1].toLower();
    QString letters;
    for (const QAction* entry : top->menu()->actions()) {
      if (entry->isSeparator()) {
        continue;
      }
      const QString label = entry->text();
      const qsizetype m = label.indexOf(QRegularExpression(QStringLiteral("(^|[^&])&[^&]")));
      ASSERT_GE(m, 0) << label.toStdString();
      const QChar letter = label[label.indexOf(QLatin1Char('&'), m) + 1].toLower();
      EXPECT_FALSE(letters.contains(letter)) << label.toStdString();
      letters += letter;
    }
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
  settle();
  EXPECT_TRUE(window->menu(0)->isVisible());
  window->menu(0)->close();
  settle();
  // F10 opens the first menu too.
  QTest::keyClick(window.get(), Qt::Key_F10);
  settle();
  EXPECT_TRUE(window->menu(0)->isVisible());
  window->menu(0)->close();
}

TEST_F(GuiTest, CtrlOAsksForAnyDataFileAndOpensItByItsExtension) {
  EXPECT_TRUE(window->empty_hint()->isVisible());
  EXPECT_EQ(window->empty_hint()->text(), "Open a data file (Ctrl+O) or drop one here");
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  answers.set_answers({test::example("dipper.inp").string(), "0"});
  QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_FALSE(answers.file_requests.empty());
  EXPECT_EQ(answers.file_requests.front().title, "Open a data file");
  EXPECT_EQ(answers.file_requests.front().filter, "*.rh *.inp");
  EXPECT_EQ(window->program().data().kind_file, "Mark");
  EXPECT_EQ(answers.file_requests.size(), 1u);  // the Open command took the chosen file
  EXPECT_FALSE(window->empty_hint()->isVisible());
  EXPECT_EQ(window->windowTitle(), "dipper.inp[*] - HANDLING CAPTURE-RECAPTURE DATA (TALLIX V2.0, 05/11/2002)");
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Open (Mark Format): done at "));

  // Opened files are offered again in Open recent, the last first.
  ASSERT_FALSE(window->recent_menu()->actions().isEmpty());
  EXPECT_EQ(window->recent_menu()->actions().front()->data().toString().toStdString(),
            std::filesystem::absolute(test::example("dipper.inp")).string());

  // A name without a known extension: the program asks which format it is.
  const auto renamed = dir / "dipper.dat";
  std::filesystem::copy_file(test::example("dipper.inp"), renamed);
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
      if (button->text().contains("MARK")) {
        button->click();
      }
    }
  });
  answers.set_answers({"0"});
  window->open_path(QString::fromStdString(renamed.string()));
  EXPECT_TRUE(window->windowTitle().startsWith("dipper.dat[*] - "));
}

TEST_F(GuiTest, ControlsInReadingOrderWithTipsAndNothingClipped) {
  open_dipper();
  settle();
  // Tab goes through the data panel top to bottom, then on to the results.
  std::vector<QWidget*> order;
  QWidget* w = window->group_popup();
  for (int i = 0; i < 7; ++i) {
    order.push_back(w);
    do {
      w = w->nextInFocusChain();
    } while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible());
  }
  EXPECT_EQ(order, (std::vector<QWidget*>{window->group_popup(), window->summary_list(), window->logbook_list(),
                                          window->output_device(), window->help_button(), window->logbook_button(),
                                          window->results_window()->results_list()}));
  order.pop_back();
  for (QWidget* control : order) {
    EXPECT_FALSE(control->toolTip().isEmpty()) << control->metaObject()->className();
    EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->metaObject()->className();
    EXPECT_GE(control->height(), control->minimumSizeHint().height()) << control->metaObject()->className();
  }
  // The OUTPUT pop-up is as wide as its longest entry needs.
  EXPECT_GE(window->output_device()->width(), window->output_device()->sizeHint().width());
  // The summary shows all its lines.
  const QListWidget* summary = window->summary_list();
  EXPECT_GE(summary->viewport()->height(), summary->count() * summary->sizeHintForRow(0));
  EXPECT_TRUE(MainWindow::about_text().contains("GPL-3.0-or-later"));
  EXPECT_TRUE(MainWindow::about_text().contains("2.0.0"));
}

TEST_F(GuiTest, InputDialogSaysWhatIsAskedAndWhyAnAnswerWasRefused) {
  const app::InputRequest request{"How many columns do we extract from the data",
                                  {"Is there externals variables in the file ?:"},
                                  {"no"},
                                  "The number of individual-covariate columns at the end of each line, 0 if none.",
                                  "\u201cno\u201d is not a whole number."};
  InputDialog dialog(window.get(), request);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "How many columns do we extract from the data");
  EXPECT_TRUE(dialog.note()->isVisible());
  EXPECT_EQ(dialog.note()->text().toStdString(), request.note);
  EXPECT_TRUE(dialog.refusal()->isVisible());
  EXPECT_EQ(dialog.refusal()->text().toStdString(), request.refusal);
  const app::InputRequest first{"T", {"P"}, {"0"}, "What is asked.", ""};
  InputDialog fresh(window.get(), first);
  fresh.show();
  EXPECT_FALSE(fresh.refusal()->isVisible());
}

TEST(ListingFont, IsFixedPitchWhateverFamiliesArePreferredOrInstalled) {
  ensure_application();
  EXPECT_TRUE(QFontInfo(listing_font()).fixedPitch());
  // Families that are not fixed-pitch, or not installed, are passed over.
  for (const QStringList& preferred :
       {QStringList{}, QStringList{"DejaVu Sans", "DejaVu Serif"}, QStringList{"No Such Family", "Sans Serif"}}) {
    EXPECT_TRUE(QFontInfo(fixed_pitch_font(preferred, 10)).fixedPitch()) << preferred.join(",").toStdString();
  }
}

TEST_F(GuiTest, ADroppedDataFileOpensAndAnyOtherDropIsRefused) {
  const auto text = dir / "notes.txt";
  test::write_bytes(text, "0110 1 ;\n");
  const auto other = dir / "geese.inp";
  std::filesystem::copy_file(test::example("geese.inp"), other);
  // Dragged onto the window then dropped; whether each step was accepted.
  auto drag_and_drop = [this](const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // The drop is handed to the window itself, as the toolkit does after an accepted enter.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    static_cast<QObject*>(window.get())->event(&drop);
    // Should a refused file be taken after all, its question box is closed (the test
    // fails rather than waits).
    QTimer::singleShot(50, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
      }
    });
    settle();
    QTest::qWait(60);
    return std::make_pair(enter.isAccepted(), drop.isAccepted());
  };
  const auto url = [](const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  };

  // Another extension, two files at once, a file that is not local: nothing opens, nothing is asked.
  for (const QList<QUrl>& refused : {QList<QUrl>{url(text)}, QList<QUrl>{url(test::example("dipper.inp")), url(other)},
                                     QList<QUrl>{QUrl(QStringLiteral("https://example.org/dipper.inp"))}}) {
    EXPECT_EQ(drag_and_drop(refused), std::make_pair(false, false)) << refused.front().toString().toStdString();
  }
  EXPECT_FALSE(window->program().loaded());
  EXPECT_TRUE(answers.file_requests.empty());
  EXPECT_TRUE(answers.input_requests.empty());
  EXPECT_TRUE(boxes(*window).empty());

  // A MARK file opens as Open (Mark Format) does, asking only for the covariate columns.
  answers.set_answers({"0"});
  EXPECT_EQ(drag_and_drop({url(test::example("dipper.inp"))}), std::make_pair(true, true));
  ASSERT_TRUE(window->program().loaded());
  EXPECT_EQ(window->program().data().name, "dipper");
  EXPECT_TRUE(answers.file_requests.empty());
  EXPECT_EQ(answers.input_requests.size(), 1u);
  EXPECT_TRUE(window->windowTitle().startsWith("dipper.inp[*] - "));

  // A second drop replaces the data set.
  answers.set_answers({"0"});
  EXPECT_EQ(drag_and_drop({url(other)}), std::make_pair(true, true));
  EXPECT_EQ(window->program().data().name, "geese");
}

TEST_F(GuiTest, WindowsReopenWhereTheyWereClosed) {
  // The tests keep their settings apart from the user's.
  EXPECT_TRUE(QSettings(QStringLiteral("TALLIX"), QStringLiteral("tallix")).fileName().contains("qttest"));
  open_dipper();
  // Places that are not the first-start ones, on the offscreen platform's screen.
  window->setGeometry(QRect(30, 40, 700, 500));
  settle();
  window->resizeDocks({window->data_dock()}, {300}, Qt::Horizontal);
  settle();
  const int dock_width = window->data_dock()->width();
  window->detach_action()->trigger();
  window->results_window()->setGeometry(QRect(200, 60, 500, 420));
  settle();
  const QRect main_rect = window->geometry();
  const QRect results_rect = window->results_window()->geometry();
  ASSERT_EQ(main_rect, QRect(30, 40, 700, 500));
  ASSERT_EQ(results_rect.topLeft(), QPoint(200, 60));
  window->close();
  settle();
  ASSERT_TRUE(window->exited());

  app::ScriptedUi next_answers;
  MainWindow next(std::make_unique<ScriptedDialogs>(next_answers));
  EXPECT_EQ(next.geometry(), main_rect);
  next.show();
  settle();
  EXPECT_EQ(next.data_dock()->width(), dock_width);
  EXPECT_TRUE(next.results_detached());
  EXPECT_EQ(next.results_window()->geometry(), results_rect);
  next.set_results_detached(false);
  next.close();
  settle();
}

TEST_F(GuiTest, CancelDuringOpenKeepsTheDataTheTitleTheLogBookAndTheResults) {
  choose(app::Command::OpenMark, {test::example("capsid.inp").string(), "0"});
  choose(app::Command::Clean);  // clean data: a log-book line
  for (QMessageBox* box : boxes(*window)) {
    box->close();
  }
  choose(app::Command::Test3SR);  // TEST3.SR: a result
  settle();
  const data::HistorySet before = window->program().data();
  const Lines logbook = window->program().logbook();
  const QString title = window->windowTitle();
  const QStringList summary = items(window->summary_list());
  const size_t results = window->results_window()->session().size();
  const QString recent = window->recent_menu()->actions().front()->data().toString();
  const size_t asked = answers.input_requests.size();

  // A file long enough to be read while Cancel is pressed, as soon as the command runs.
  std::string text;
  for (int i = 0; i < 200000; ++i) {
    text += (i % 3 == 0) ? "0110100101 1 0;\n" : "1100000000 0 1;\n";
  }
  const auto large = dir / "large.inp";
  test::write_bytes(large, text);
  QTimer::singleShot(0, window.get(), [this] { window->runner().request_stop(); });
  answers.set_answers({"0"});
  window->open_path(QString::fromStdString(large.string()));

  EXPECT_TRUE(window->last_output().stopped);
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Open (Mark Format): cancelled at "))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_TRUE(app::same_data(window->program().data(), before));
  EXPECT_EQ(window->program().logbook(), logbook);
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(items(window->summary_list()), summary);
  EXPECT_EQ(window->results_window()->session().size(), results);
  EXPECT_EQ(window->recent_menu()->actions().front()->data().toString(), recent);
  EXPECT_TRUE(boxes(*window).empty());
  EXPECT_EQ(answers.input_requests.size(), asked);  // the read stopped before the covariate question

  // Without Cancel the same file opens.
  answers.set_answers({"0"});
  window->open_path(QString::fromStdString(large.string()));
  EXPECT_FALSE(window->last_output().stopped);
  EXPECT_EQ(window->program().data().N(), 200000);
  EXPECT_TRUE(window->windowTitle().startsWith("large.inp"));
  window->program().set_discard_agreed(true);  // nothing to ask on closing
}

// A user who takes 700 ms over each input dialog.
class SlowInputDialogs : public ScriptedDialogs {
 public:
  using ScriptedDialogs::ScriptedDialogs;
  std::optional<std::vector<std::string>> input(QWidget* parent, const app::InputRequest& request) override {
    QTest::qWait(700);
    return ScriptedDialogs::input(parent, request);
  }
};

TEST(GuiStatusBar, GivesTheCommandsOwnTimeWithoutTheUsersInItsDialogs) {
  ensure_application();
  app::ScriptedUi answers;
  MainWindow window(std::make_unique<SlowInputDialogs>(answers));
  window.show();
  answers.set_answers({test::example("dipper.inp").string(), "0"});
  window.action(app::Command::OpenMark)->trigger();
  ASSERT_TRUE(window.program().loaded());
  const QRegularExpressionMatch seconds =
      QRegularExpression(QStringLiteral("^Open \\(Mark Format\\): done at \\d\\d:\\d\\d:\\d\\d \\((\\d+\\.\\d\\d) s\\)$"))
          .match(window.statusBar()->currentMessage());
  ASSERT_TRUE(seconds.hasMatch()) << window.statusBar()->currentMessage().toStdString();
  EXPECT_LT(seconds.captured(1).toDouble(), 0.6);  // the user alone took 0.7 s
  window.close();
  settle();
}

TEST(HistoryLines, ReadTheDataSetUntilDetachedThenTheirOwnCopy) {
  // Sites up to the largest a byte holds; counts of every sign.
  for (const int wide_site : {2, 255}) {
    SCOPED_TRACE(wide_site);
    data::HistorySet d;
    d.X = test::hist({{1, 0, 2}, {0, wide_site, 1}, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}});
    // Counts written directly (up to four characters) and in full beyond.
    d.effX = test::counts({{12, 7}, {3, -1}, {0, 0}, {250, 1000}, {-999, 9999}, {-1000, 9007199254740993}});
    const Lines expected = app::history_listing(d);
    HistoryLines lines(d);
    EXPECT_EQ(all_lines(lines), expected);
    lines.detach();
    // The data set changes after the copy was taken: the listing does not.
    d.X.setZero();
    d.effX.setConstant(5);
    EXPECT_EQ(all_lines(lines), expected);
    lines.detach();  // a second time keeps the copy
    EXPECT_EQ(all_lines(lines), expected);
  }
  // Released without a copy: as many lines, all empty.
  data::HistorySet d;
  d.X = test::hist({{1, 0}});
  d.effX = test::counts({{1}});
  HistoryLines released(d);
  released.release();
  EXPECT_EQ(all_lines(released), (Lines{"", ""}));
}

TEST_F(GuiTest, AHelpThatCannotStartSaysWhereTheHelpPageIs) {
  window->program().set_help_command("exit 3");
  window->help_button()->click();
  for (int i = 0; i < 100 && boxes(*window).empty(); ++i) {
    QTest::qWait(20);
  }
  const auto shown = boxes(*window);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->text().toStdString(), " The help could not be shown. The help page is " + app::help_page());
}

// The letter Qt reads as a text's mnemonic ("Alt+V"), empty for none.
std::string mnemonic_of(const QString& text) { return QKeySequence::mnemonic(text).toString().toStdString(); }

std::string mnemonic_of(char letter) {
  return letter == 0 ? std::string() : "Alt+" + std::string(1, static_cast<char>(std::toupper(letter)));
}

// Each letter taken once among `texts` (a menu's entries, a window's controls).
void expect_letters_once(const std::vector<QString>& texts, const std::string& where) {
  std::map<std::string, QString> taken;
  for (const QString& text : texts) {
    const std::string letter = mnemonic_of(text);
    if (letter.empty()) {
      continue;
    }
    const auto [at, fresh] = taken.emplace(letter, text);
    EXPECT_TRUE(fresh) << where << ": \"" << text.toStdString() << "\" and \"" << at->second.toStdString()
                       << "\" both take " << letter;
  }
}

// Every entry of the command table shows the letter of its row, also once Undo names
// what it takes back. The data panel's labels and buttons take letters of neither the menu
// bar nor each other, and its buttons none of the results' tabs either.
TEST_F(GuiTest, TableEntriesShowTheLettersOfTheirRowsAndTheDataPanelTakesOthers) {
  auto check_menus = [this] {
    for (const app::CommandInfo& row : app::command_table()) {
      if (!row.menu.empty()) {
        EXPECT_EQ(mnemonic_of(window->action(row.command)->text()), mnemonic_of(row.mnemonic)) << row.label;
      }
    }
  };
  check_menus();
  open_dipper();
  choose(app::Command::Clean);
  ASSERT_NE(plain(window->action(app::Command::Undo)->text()), "Undo");
  check_menus();

  EXPECT_EQ(mnemonic_of(window->help_button()->text()), mnemonic_of(app::find_command(app::Command::Help).mnemonic));
  EXPECT_EQ(mnemonic_of(window->logbook_button()->text()),
            mnemonic_of(app::find_command(app::Command::Logbook).mnemonic));
  std::vector<QString> workspace;
  for (const QAction* top : window->menuBar()->actions()) {
    workspace.push_back(top->text());
  }
  const auto* panel = window->findChild<QWidget*>(QStringLiteral("data_panel"));
  ASSERT_NE(panel, nullptr);
  for (const QLabel* label : panel->findChildren<QLabel*>()) {
    workspace.push_back(label->text());
  }
  const QList<QAbstractButton*> buttons = panel->findChildren<QAbstractButton*>();
  ASSERT_EQ(buttons.size(), 2);
  for (const QAbstractButton* button : buttons) {
    workspace.push_back(button->text());
  }
  expect_letters_once(workspace, "the menu bar and the data panel");
  const auto* tabs = window->results_window()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  for (const QAbstractButton* button : buttons) {
    std::vector<QString> with_tabs{button->text()};
    for (int i = 0; i < tabs->count(); ++i) {
      with_tabs.push_back(tabs->tabText(i));
    }
    expect_letters_once(with_tabs, "a button of the data panel and the results' tabs");
  }
}

}  // namespace
}  // namespace tallix::gui
