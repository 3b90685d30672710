#pragma once
// The launch mode for the audio self-test: when
// "TESSARINE_AUDIO_SELF_TEST_OUTPUT" is set (to the result's path), the application shows a
// small status window, runs the test, and quits when it has written its
// verdict. The rest of the launch (usage recorder, updater, menu-bar
// activity) does not happen in this mode.
//
// Thread: main thread, with the event loop about to run.
#include <QString>

#include <optional>

class QWidget;

namespace Orvanta {

// The output path from the environment, empty when the variable is set
// without one; none is the ordinary launch.
std::optional<QString> audioSelfTestOutputPath();

// Starts the mode when it is asked for; false for the ordinary launch.
bool startAudioSelfTestModeIfRequested();
// The mode's status window while it shows; null otherwise.
QWidget* audioSelfTestWindow();

}  // namespace Orvanta
