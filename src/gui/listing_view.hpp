// SPDX-License-Identifier: GPL-3.0-or-later
// Listings shown lazily: a model that hands the view only the lines it paints, so a
// History listing of half a million lines costs no more to show than one of ten (and a
// screen reader is not handed half a million items). The view is a one-column table
// with rows of one fixed height, which it places without measuring them (a list view
// would lay out every row first); lines are in a fixed-pitch font and can be selected
// (several at once) and copied.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QTableView>
#include <QStringList>
#include <memory>

#include "common/types.hpp"
#include "gui/line_source.hpp"

namespace tallix::gui {

// The first of `preferred` that is installed and fixed-pitch, else the platform's
// fixed-pitch font, else any installed fixed-pitch family, at `point_size`. Families are
// judged by the font actually found (QFontInfo::fixedPitch), never by their names.
QFont fixed_pitch_font(const QStringList& preferred, int point_size);

class ListingModel : public QAbstractListModel {
 public:
  explicit ListingModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Replaces the lines (the model keeps them; nothing is converted until painted).
  void set_lines(Lines lines);
  // Shows the lines of a source, made as they are painted.
  void set_source(std::shared_ptr<const LineSource> source);

  const LineSource& source() const { return *m_source; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const LineSource> m_source = std::make_shared<const HeldLines>(Lines{});
};

class ListingView : public QTableView {
 public:
  explicit ListingView(QWidget* parent = nullptr);

  // Replaces the lines; selects none and scrolls to the top.
  void set_lines(Lines lines);
  void set_source(std::shared_ptr<const LineSource> source);

  int count() const { return m_model->rowCount(); }
  // Line `row` (0-based) as shown.
  QString line(int row) const;
  // Selects or unselects line `row`, as a Ctrl-click does.
  void select_line(int row, bool selected = true);

  // The selected lines in their order, joined by line feeds.
  QString selected_text() const;
  // Puts the selected lines on the clipboard.
  void copy_selection() const;

  ListingModel* listing_model() const { return m_model; }

 private:
  void fit_column();

  ListingModel* m_model;
};

}  // namespace tallix::gui
