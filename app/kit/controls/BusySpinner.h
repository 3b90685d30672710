#pragma once
// The small spinner a card or panel shows while its work runs: Qt's busy
// bar, 16 pixels square, without text. Main thread.
class QColor;
class QProgressBar;
class QWidget;

namespace Orvanta {

QProgressBar* smallBusySpinner(QWidget* parent);
// The same drawn in `tint`.
QProgressBar* smallBusySpinner(QWidget* parent, const QColor& tint);

}  // namespace Orvanta
