#pragma once
// Sliders inside a scrolling panel: the wheel scrolls the panel and moves a
// slider only once a click gave it the focus (the keyboard's focus is not
// enough), so a scroll over the panel never changes a value under the
// pointer. Every such slider, the media editor's fine slider included, takes
// this one rule.
//
// Thread: main thread only. The filter belongs to the slider.
#include <QAbstractSlider>

namespace Orvanta {

void keepWheelForScrolling(QAbstractSlider* slider);

}  // namespace Orvanta
