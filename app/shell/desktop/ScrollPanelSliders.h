#pragma once
// Sliders inside a scrolling panel: the wheel scrolls the panel and moves a
// slider only once a click (or the keyboard) has focused it, so a scroll
// over the panel never changes a value under the pointer.
//
// Thread: main thread only. The filter belongs to the slider.
#include <QAbstractSlider>

namespace Orvanta {

void keepWheelForScrolling(QAbstractSlider* slider);

}  // namespace Orvanta
