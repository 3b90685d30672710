#pragma once
// Settings → Recent Earthquakes: how many quakes the card lists (2 to 8),
// enabled while the layout being edited shows the module, and the note on
// where the location comes from. Main thread.
#include <QWidget>

namespace Orvanta {

class SettingsViewState;

QWidget* earthquakeSettingsContent(SettingsViewState& state, QWidget* parent);

}  // namespace Orvanta
