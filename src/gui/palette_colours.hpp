// SPDX-License-Identifier: GPL-3.0-or-later
// Colours chosen against the palette in use: the marks of the results tables (a P value
// below 0.05, a pooled or an exact component) are tints of the palette's own base colour,
// with a text colour that keeps the contrast readers need (WCAG AA: 4.5 to 1) in light
// and dark schemes alike.
#pragma once

#include <QColor>
#include <QPalette>

namespace tallix::gui {

// Relative luminance of a colour (0 black .. 1 white), as WCAG defines it.
double relative_luminance(const QColor& color);

// Contrast ratio of two colours, 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// The least contrast text must have against its background.
inline constexpr double k_min_contrast = 4.5;

enum class Mark { Significant, Pooled, Exact };

struct MarkColours {
  QColor background;
  QColor text;
};

// The background of a marked cell (the palette's base tinted towards the mark's hue) and
// the text on it: the palette's text colour when it keeps k_min_contrast there, else
// black or white, whichever reads better.
MarkColours mark_colours(const QPalette& palette, Mark mark);

// A text colour readable on `background`: `preferred` when it keeps k_min_contrast,
// else black or white, whichever reads better.
QColor readable_on(const QColor& background, const QColor& preferred);

}  // namespace tallix::gui
