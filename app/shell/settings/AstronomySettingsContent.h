#pragma once
// Settings → Tides and Settings → Moon: neither module has a setting of its
// own; both say where their place comes from, and the tides warn against
// navigating by them. Main thread.
#include <QWidget>

namespace Orvanta {

QWidget* tideSettingsContent(QWidget* parent);
QWidget* moonSettingsContent(QWidget* parent);

}  // namespace Orvanta
