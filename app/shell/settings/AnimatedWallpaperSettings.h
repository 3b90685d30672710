#pragma once
// The Layout page's "Animated Wallpaper" section: the switch, the scene
// picker, translucency and motion, then the chosen scene's own controls
// (with the audio focus scene's system-audio row), and the footer texts. Every change copies the model's configuration, sets
// one field and assigns the copy back, so the model normalises, stores and
// applies it at once.
//
// Owner: its parent page. Thread: main thread only. Nothing fails.
#include <QList>
#include <QString>

#include "app/assistant/providers/AIServiceControls.h"
#include "app/interfaces/audio/SystemAudioCaptureControlling.h"
#include "app/common/DesktopAnimatedWallpaper.h"

class QWidget;

namespace Orvanta {

class AppModel;

// The picker's scenes: every case in order, "AI Generated" only while a
// generated scene is stored.
QList<DesktopWallpaperAnimation> animatedWallpaperSceneOptions(const DesktopAnimatedWallpaperConfiguration& configuration);
// The footer's texts: two, and a third for the audio focus scene.
QStringList animatedWallpaperFooterTexts(DesktopWallpaperAnimation animation);

// What the "System audio" row shows: the voice decides only while capture
// is idle.
enum class SystemAudioResponseContent { enableButton, pausedForVoiceMode, progress, active, retryButton };
SystemAudioResponseContent systemAudioResponseContent(const SystemAudioVisualizerState& capture,
                                                      XAIRealtimeVoicePhase voice);
// The row's content, following the capture's state and the voice's activity.
QWidget* systemAudioResponseStatus(AppModel& model, QWidget* parent);
// Asks for capture on the user's behalf and returns at once; capture then
// keeps running only while something needs it.
void enableSystemAudioResponse(AppModel& model);

QWidget* animatedWallpaperSection(AppModel& model, QWidget* parent);

}  // namespace Orvanta
