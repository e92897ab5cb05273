// The results window: one top-level window holding one list box in a fixed-pitch font,
// showing the last listing under its title. Lines can be selected (several at once) and
// copied to the clipboard.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "common/types.hpp"

class QListWidget;

namespace tallix::gui {

class ResultsWindow : public QWidget {
 public:
  // on_closed runs after the user closed the window (not after dismiss()).
  explicit ResultsWindow(QWidget* parent, std::function<void()> on_closed);

  // Replaces the lines, selects none, and sets the window title.
  void show_listing(const std::string& title, const Lines& lines);

  // Closes the window without reporting it (Exit closes it this way).
  void dismiss();

  // The selected lines in their order, joined by line feeds.
  QString selected_text() const;
  // Puts the selected lines on the clipboard.
  void copy_selection() const;

  QListWidget* list() const { return m_list; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QListWidget* m_list;
  std::function<void()> m_on_closed;
  bool m_dismissed = false;
};

// "Courier New" 10 when installed, else the system's fixed-pitch font at 10 points.
QFont listing_font();

}  // namespace tallix::gui
