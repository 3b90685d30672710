#pragma once
// Text styles relative to the body text around them (a caption, a title),
// which a window's text size keeps at their factor.
// Thread: main thread only (widgets).
class QWidget;

namespace Orvanta {

// Gives `widget` a text style `factor` times the body text of the window it
// is shown in (read again when it is polished there), not a size of points;
// over a style set before, the factors multiply.
void setRelativeTextSize(QWidget& widget, double factor);
// Sizes every such text style under `root` against the body text's
// `bodyPointSize` Qt points (applyingAppFontSize does, at each text size).
void followRelativeTextSizes(QWidget& root, double bodyPointSize);

// A picker or a stepper forgets its least size only when its style changes,
// not its font: told so, `control` measures itself anew at a new text size
// (and can shrink to a smaller one).
void remeasureAtNewFont(QWidget& control);
// Likewise at each change of its font from now on.
void remeasureAtEachNewFont(QWidget& control);
// The same for every picker and stepper under `root`.
void remeasurePickersAndSteppers(QWidget& root);

}  // namespace Orvanta
