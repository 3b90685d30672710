#pragma once
// A scroll area that shows what lies behind it: neither its viewport nor
// the widget it scrolls fills a background. A style sheet would do the same,
// but one on a column puts Qt's style sheet style on every widget below it,
// each keeping its own copy of the rules that match it (4 MiB of heap for
// the desktop's columns).
//
// Thread: the GUI thread.
class QScrollArea;

namespace Orvanta {

// Call once the area's widget is set: QScrollArea::setWidget turns the
// widget's background on.
void makeSeeThrough(QScrollArea& area);

}  // namespace Orvanta
