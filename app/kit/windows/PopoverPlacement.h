#pragma once
// A popover in a window of its own, shown beside the control that opened it.
//
// Thread: main thread only.
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace Orvanta {

// Shows `popover` at its content's size at `origin`, moved as little as
// needed to lie whole on `screen` (a card by the screen's edge would leave
// it partly on the next one), and keeps it whole there whenever its size
// changes while it is shown (a row that appears makes it taller).
void presentInsideScreen(QWidget& popover, QPoint origin, const QScreen* screen);

// Shows `popover` hung on `bounds` (global): centred below them, or above
// them where `screen` has no room below but room above, then kept whole on
// the screen; placed so again whenever its size changes while shown (above,
// it grows upwards).
void presentOnBounds(QWidget& popover, QRect bounds, const QScreen* screen);

}  // namespace Orvanta
