// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a MARK file before it is loaded, as spreadsheets show a text file they
// import: its first statements split into history, group counts and covariates by the
// layout the user states, with the total of each group that would result and a warning
// when the columns taken as counts look like measurements.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "app/ui_port.hpp"

class QLabel;
class QSpinBox;
class QTableWidget;

namespace tallix::gui {

class ImportDialog : public QDialog {
 public:
  ImportDialog(QWidget* parent, const app::MarkLayoutRequest& request);

  // The layout as it stands: the number of covariate columns (the others are groups).
  Index covariates() const;
  void set_covariates(Index covariates);

  // For the tests and the screenshots.
  QSpinBox* groups_box() const { return m_groups; }
  QSpinBox* covariates_box() const { return m_covariates; }
  QTableWidget* preview() const { return m_preview; }
  QLabel* totals() const { return m_totals; }
  QLabel* warning() const { return m_warning; }

 private:
  void refresh();

  const data::MarkFile& m_file;
  QSpinBox* m_groups = nullptr;
  QSpinBox* m_covariates = nullptr;
  QTableWidget* m_preview = nullptr;
  QLabel* m_totals = nullptr;
  QLabel* m_warning = nullptr;
  bool m_updating = false;
};

// Shows the preview modally: the number of covariate columns chosen, nothing when
// cancelled.
std::optional<Index> ask_mark_layout(QWidget* parent, const app::MarkLayoutRequest& request);

// A warning box with "Load" and "Cancel" before data are loaded: true for Load.
bool ask_load_despite(QWidget* parent, const std::string& warning);

}  // namespace tallix::gui
