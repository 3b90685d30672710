#pragma once
// Settings → Flight tracker: the flight number as typed, the automatic
// refresh choice, and the aviationstack key (saved trimmed into the keyring
// and never shown back; removed without a question), with its status, the
// last key message and the provider's sign-up link. While the keyring works
// on a save or removal both buttons wait, the pressed one saying so.
//
// Owner: the settings window. Thread: main thread. Failures: the keyring's
// text in the key message row; the draft stays for another try.
#include <QString>
#include <QWidget>

#include <optional>

namespace Orvanta {

class AppModel;

// What the key row shows while the settings window is open: the key as
// typed and the last save or removal's message, kept when the group closes
// and opens again or its cards are remade.
struct FlightTrackerSettingsDraft {
  QString aviationstackAPIKeyDraft;
  std::optional<QString> flightTrackerKeyFeedback;
};

// `draft` outlives the returned widget (the settings window's state).
QWidget* flightTrackerSettings(AppModel& model, FlightTrackerSettingsDraft& draft, QWidget* parent);

}  // namespace Orvanta
