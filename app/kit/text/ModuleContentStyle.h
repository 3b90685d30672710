#pragma once
// What the utility modules' contents draw with: the ink of the current
// desktop appearance at a given strength, fonts scaled by the text size,
// plain-text labels, and the room the card's title row takes over the top
// of every content.
// Thread: main thread only (fonts and widgets).
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include "app/model/settings-store/AppFontSize.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

class AppModel;

// The card lays its title row (the module's title and controls) over the
// top of its view; contents start below it.
inline constexpr int moduleCardTitleRowHeight = 28;

const DesktopDashboardPalette& modulePalette(const AppModel& model);

QColor inkColor(const AppModel& model, double opacity);

enum class FontDesign { standard, rounded, monospaced };

// The application font at `size` layout points times the text size's
// factor. A layout point is a logical pixel, as the desktop's 358-point
// columns are; Qt's points are 1/72 inch at 96 logical dots per inch.
QFont scaledFont(double size, AppFontSize fontSize, QFont::Weight weight, FontDesign design = FontDesign::standard,
                 bool monospacedDigits = false);
// As above, not following the text size.
QFont fixedFont(double size, QFont::Weight weight, FontDesign design = FontDesign::standard,
                bool monospacedDigits = false);
// Sizes `font` (a widget's or a painter's own) at `size` layout points.
void setLayoutPointSize(QFont& font, double size);
// Sizes `widget`'s own font (its weight, design and tracking stay) at `size`
// layout points times the text size of the window it is shown in, now and
// at each change there, as scaledFont would make it. Once for a widget:
// over a relative text style (RelativeTextSize.h) the factors multiply.
void setScaledTextSize(QWidget& widget, double size);

// `font` with `tracking` points (pixels at 96 dpi) between its letters.
QFont withTracking(QFont font, double tracking);

// Gives a control the platform's small control size: its font at 11 of the
// regular controls' 13 points.
void setSmallControlSize(QWidget& control);

// A label that never interprets markup; text from the user stays text.
QLabel* plainLabel(QWidget* parent, const QString& text = {});
void setLabelColor(QLabel* label, const QColor& colour);

// The system's accent colours as the modules use them.
QColor systemOrange();
QColor systemYellow();
QColor systemRed();
QColor systemGreen();
QColor systemBlue();

}  // namespace Orvanta
