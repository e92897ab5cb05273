// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs that wait for the user: open-file, save-file and input dialogs. The main
// window asks them through DialogSource so that tests and the screenshot tool can answer
// them without a person; QtDialogs shows the real, modal ones.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_port.hpp"

class QLabel;
class QLineEdit;
class QWidget;

namespace tallix::gui {

class DialogSource {
 public:
  virtual ~DialogSource() = default;
  // The chosen path, or nothing when cancelled.
  virtual std::optional<std::string> open_file(QWidget* parent, const app::FileRequest& request) = 0;
  virtual std::optional<std::string> save_file(QWidget* parent, const app::FileRequest& request) = 0;
  // One answer per prompt, or nothing when cancelled.
  virtual std::optional<std::vector<std::string>> input(QWidget* parent, const app::InputRequest& request) = 0;
  // A yes-or-no question: true for yes.
  virtual bool confirm(QWidget* parent, const std::string& title, const std::string& question) = 0;
  // Whether the layout of a MARK file is asked with the preview of the file and the
  // warning before loading with a box that asks (ImportDialog); otherwise they are asked
  // as the terminal asks them, through input() and a message.
  virtual bool shows_previews() const { return false; }
};

// Modal Qt dialogs: QFileDialog for files, InputDialog for answers.
class QtDialogs : public DialogSource {
 public:
  std::optional<std::string> open_file(QWidget* parent, const app::FileRequest& request) override;
  std::optional<std::string> save_file(QWidget* parent, const app::FileRequest& request) override;
  std::optional<std::vector<std::string>> input(QWidget* parent, const app::InputRequest& request) override;
  bool confirm(QWidget* parent, const std::string& title, const std::string& question) override;
  bool shows_previews() const override { return true; }
};

// What is left of a piece of work, in words, from the time it has taken and the part of
// it done: "About 40 s left", "About 3 min left", "About 2 h 5 min left"; empty while
// too little is done (or too little time has passed) for a fair estimate.
QString time_left_text(double elapsed_seconds, double fraction_done);

// The name filter a file dialog gets for a request's filter: "*.*" means every file
// (on this platform "*.*" would hide names without a dot); any other pattern is kept.
std::string file_dialog_filter(const std::string& filter);

// Where a save dialog starts: the proposed name (relative names taken in start_dir),
// else start_dir; empty means the current folder.
std::string save_dialog_start(const app::FileRequest& request);

// An input dialog: under the title, the line saying what is asked and the reason the last
// answer was refused (each when there is one), then one prompt and one answer line per
// field, each line holding its default answer; OK and Cancel.
class InputDialog : public QDialog {
 public:
  InputDialog(QWidget* parent, const app::InputRequest& request);
  // The answer lines as they stand.
  std::vector<std::string> answers() const;
  // The answer line of field k (0-based), for the tests.
  QLineEdit* field(size_t k) const { return m_fields.at(k); }
  // The title shown whole inside the dialog.
  QLabel* heading() const { return m_heading; }
  // The line saying what is asked and the reason of the last refusal (hidden when empty).
  QLabel* note() const { return m_note; }
  QLabel* refusal() const { return m_refusal; }

 private:
  std::vector<QLineEdit*> m_fields;
  QLabel* m_heading = nullptr;
  QLabel* m_note = nullptr;
  QLabel* m_refusal = nullptr;
};

}  // namespace tallix::gui
