#pragma once
// Sliders inside a scrolling panel: the wheel scrolls the panel and moves a
// slider only once a click gave it the focus (the keyboard's focus is not
// enough; the click that also activates the window counts), so a scroll
// over the panel never changes a value under the pointer. Every such
// slider, the media editor's fine slider included, takes this one rule, and
// so do the spin boxes and pickers of a scrolling page, which Qt lets the
// wheel turn just the same, and the 3D model card's preview.
//
// Thread: main thread only. The filter belongs to the control.
#include <QWidget>

namespace Orvanta {

void keepWheelForScrolling(QWidget* control);

}  // namespace Orvanta
