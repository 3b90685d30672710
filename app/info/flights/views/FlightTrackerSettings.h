#pragma once
// Settings → Flight tracker: the flight number as typed, the automatic
// refresh choice, and the aviationstack key (saved trimmed into the keyring
// and never shown back; removed without a question), with its status, the
// last key message and the provider's sign-up link. While the keyring works
// on a save or removal both buttons wait, the pressed one saying so.
//
// Owner: the settings window. Thread: main thread. Failures: the keyring's
// text in the key message row; the draft stays for another try.
#include <QWidget>

namespace Orvanta {

class AppModel;

QWidget* flightTrackerSettings(AppModel& model, QWidget* parent);

}  // namespace Orvanta
