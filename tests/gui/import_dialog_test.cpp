// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a MARK file's layout before it is loaded.
#include "gui/import_dialog.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

#include "data/mark.hpp"
#include "gui_app.hpp"

namespace tallix::gui {
namespace {

TEST(ImportDialog, SplitsTheFirstLinesByTheStatedLayoutAndWarnsAboutMeasurements) {
  test::ensure_application();
  // One animal a line, then weight and length in whole numbers; glabel names group 1.
  const auto file = data::parse_mark("/* glabel(1)=adults */\n0110 1 23 11;\n1011 1 31 12;\n0011 -1 27 10;\n");
  ASSERT_TRUE(file.ok()) << file.error();
  ImportDialog dialog(nullptr, {*file, "weights.inp", data::plain_covariates(*file)});

  // Nothing in the values says they are covariates: three groups, and the warning.
  EXPECT_EQ(dialog.covariates(), 0);
  EXPECT_EQ(dialog.groups_box()->value(), 3);
  EXPECT_EQ(dialog.preview()->rowCount(), 3);
  EXPECT_EQ(dialog.preview()->item(1, 0)->text(), "1011");
  EXPECT_EQ(dialog.preview()->horizontalHeaderItem(1)->text(), "Group 1\nadults");
  EXPECT_EQ(dialog.preview()->horizontalHeaderItem(3)->text(), "Group 3");
  EXPECT_EQ(dialog.totals()->text(), "3 histories. Animals per group: group 1: 3, group 2: 81, group 3: 33");
  EXPECT_FALSE(dialog.warning()->isHidden());
  EXPECT_TRUE(dialog.warning()->text().startsWith("Value 2 after each history"));

  // One group: the other two columns are covariates, the two numbers follow each other.
  dialog.groups_box()->setValue(1);
  EXPECT_EQ(dialog.covariates(), 2);
  EXPECT_EQ(dialog.preview()->horizontalHeaderItem(2)->text(), "Covariate 1");
  EXPECT_EQ(dialog.totals()->text(), "3 histories. Animals per group: group 1: 3");
  EXPECT_TRUE(dialog.warning()->isHidden());
  dialog.covariates_box()->setValue(1);
  EXPECT_EQ(dialog.groups_box()->value(), 2);
}

// Alt and a letter reaches one control only: the two boxes' labels and the Load and Cancel
// buttons each take a letter of their own.
TEST(ImportDialog, EachLabelAndButtonTakesALetterOfItsOwn) {
  test::ensure_application();
  const auto file = data::parse_mark("0110 1 2;\n1011 1 3;\n");
  ASSERT_TRUE(file.ok()) << file.error();
  ImportDialog dialog(nullptr, {*file, "two.inp", data::plain_covariates(*file)});
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    texts.push_back(label->text());
  }
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    texts.push_back(button->text());
  }
  QStringList letters;
  for (const QString& text : texts) {
    const QString letter = QKeySequence::mnemonic(text).toString();
    if (!letter.isEmpty()) {
      EXPECT_FALSE(letters.contains(letter)) << text.toStdString() << " takes " << letter.toStdString() << " again";
      letters.push_back(letter);
    }
  }
  EXPECT_GE(letters.size(), 4);  // the two boxes, Load and Cancel
}

}  // namespace
}  // namespace tallix::gui
