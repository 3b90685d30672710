#pragma once
// The steps a realtime voice conversation takes before it starts, shared by
// the chat's voice mode and the voice orientation: the audio made ready (no
// recording running, the visualizer's capture stopped) and the app data's
// snapshot of this moment.
// Thread: main thread; the awaits resume on it.
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>

#include "app/assistant/chat/AIAppDataPrompting.h"

namespace Orvanta {

class AppModel;

// Fails with the recorder's text while a recording is prepared, runs or
// stops; a gone model succeeds at once.
QCoro::Task<std::expected<void, QString>> prepareVoiceAudio(QPointer<AppModel> model);
// Every scope through the installed capture; without one, the time alone.
AIAppDataSnapshot captureAppDataSnapshot();

}  // namespace Orvanta
