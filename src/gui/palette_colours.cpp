// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/palette_colours.hpp"

#include <algorithm>
#include <cmath>

namespace tallix::gui {

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

double relative_luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on(const QColor& background, const QColor& preferred) {
  if (contrast_ratio(background, preferred) >= k_min_contrast) {
    return preferred;
  }
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  return contrast_ratio(background, black) >= contrast_ratio(background, white) ? black : white;
}

MarkColours mark_colours(const QPalette& palette, Mark mark) {
  // Hues that tell the marks apart: red for significance, amber for pooling, blue for
  // the exact tests.
  QColor hue;
  switch (mark) {
    case Mark::Significant:
      hue = QColor(230, 60, 50);
      break;
    case Mark::Pooled:
      hue = QColor(240, 170, 20);
      break;
    case Mark::Exact:
      hue = QColor(60, 130, 230);
      break;
  }
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  // A light tint on a light base, a deeper one on a dark base: visible, and quiet
  // enough for the text to keep its contrast.
  const bool dark = relative_luminance(base) < 0.3;
  const QColor background = mix(base, hue, dark ? 0.35 : 0.22);
  // The palette's text where it reads on the tint, else black or white (one of which
  // always does).
  return {background, readable_on(background, text)};
}

}  // namespace tallix::gui
