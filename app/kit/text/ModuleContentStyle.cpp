/*
 * Provides the colours, fonts and labels of module contents, converting layout points to Qt points
 * by one shared ratio. Text size is applied in two ways: scaledFont multiplies a given AppFontSize
 * into a finished font, while setScaledTextSize and setSmallControlSize prefer a size relative to
 * the window's body text. Both of these fall back to a directly computed size when the font they
 * go by has no point size.
 */
#include "app/kit/text/ModuleContentStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {
// 16 layout points become 12 Qt points.
constexpr double layoutPointInQtPoints = 72.0 / 96.0;
}  // namespace

const DesktopDashboardPalette& modulePalette(const AppModel& model) {
  return DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
}

QColor inkColor(const AppModel& model, double opacity) { return withOpacity(modulePalette(model).ink, opacity); }

// Only the monospaced design changes the family; rounded gets the application font, as standard
// does.
QFont fixedFont(double size, QFont::Weight weight, FontDesign design, bool monospacedDigits) {
  QFont font = design == FontDesign::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                : QGuiApplication::font();
  setLayoutPointSize(font, size);
  font.setWeight(weight);
  // Qt 6.4 cannot ask for tabular figures; the desktop's sans fonts draw
  // digits at one width already.
  (void)monospacedDigits;
  return font;
}

void setLayoutPointSize(QFont& font, double size) { font.setPointSizeF(size * layoutPointInQtPoints); }

void setScaledTextSize(QWidget& widget, double size) {
  // The window's text size reaches its relative styles in place.
  if (const double body = QGuiApplication::font().pointSizeF(); body > 0) {
    // The size becomes a fraction of the body font: 13 layout points are 9.75 Qt points, or 0.975
    // of a 10 point body. At a text scale of 1.2 the body is 12 points and the text 11.7.
    setRelativeTextSize(widget, size * layoutPointInQtPoints / body);
    return;
  }
  // An application font set in pixels reports -1 points, which leaves nothing to take a fraction
  // of.
  QFont font = widget.font();
  setLayoutPointSize(font, size * appFontScale(widget));
  widget.setFont(font);
}

QFont scaledFont(double size, AppFontSize fontSize, QFont::Weight weight, FontDesign design, bool monospacedDigits) {
  return fixedFont(size * scale(fontSize), weight, design, monospacedDigits);
}

QFont withTracking(QFont font, double tracking) {
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

void setSmallControlSize(QWidget& control) {
  constexpr double smallOfRegular = 11.0 / 13.0;
  QFont font = control.font();
  if (font.pointSizeF() > 0) {
    // Relative to the control's own font, and so following the text size.
    setRelativeTextSize(control, smallOfRegular);
    return;
  }
  // Reached for fonts set in pixels: 13 becomes 11, and 16 gives 13.54, rounded to 14. The floor
  // of 1 keeps the size valid for Qt.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * smallOfRegular))));
  control.setFont(font);
}

QLabel* plainLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(parent);
  // Set before the text, so that a string resembling HTML is not taken for markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

void setLabelColor(QLabel* label, const QColor& colour) { setInkColour(*label, colour); }

QColor systemOrange() { return QColor(255, 149, 0); }
QColor systemYellow() { return QColor(255, 204, 0); }
QColor systemRed() { return QColor(255, 59, 48); }
QColor systemGreen() { return QColor(52, 199, 89); }
QColor systemBlue() { return QColor(0, 122, 255); }

}  // namespace Orvanta
