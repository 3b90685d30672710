#pragma once
// A clip block's context menu: its title, unlink, the level, fade and
// opacity choices with a check on the current one, reverse, rotate, flip,
// detach audio, copy, paste and remove, leaving out what does not apply to
// the clip. Each entry calls one action; the caller binds them to the model.
//
// Owner: whoever shows the menu. Thread: main thread.
#include <QString>
#include <QUuid>

#include <functional>
#include <span>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QMenu;

namespace Orvanta {

inline constexpr double videoEditorClipLevels[] = {0, 0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3};
inline constexpr double videoEditorClipFades[] = {0, 0.25, 0.5, 1, 2};
inline constexpr double videoEditorClipOpacities[] = {0, 0.25, 0.5, 0.75, 1};

// The whole percent of a level or opacity, not rounded ("33%" for 0.3333),
// in the user's number format.
QString clipPercentLabel(double value);
// "None", or the seconds with two decimals ("0.50 s").
QString clipFadeLabel(double seconds);
// Within 0.001 of the clip's value.
bool isCurrentClipValue(double value, double current);
// The speaker's look for a level: muted, soft (below 0.5), normal (to 1), loud.
enum class VideoEditorLevelLook { muted, soft, normal, loud };
VideoEditorLevelLook levelLook(double level);
// The look's symbol, which the block's mute button and the menu show.
QString levelSymbol(double level);
// The mute button's help: "Mute clip" while heard, else "Unmute clip".
QString muteButtonHelp(double level);

struct VideoEditorClipMenuActions {
  std::function<void(double)> onVolume;
  std::function<void(double)> onFadeIn;
  std::function<void(double)> onFadeOut;
  std::function<void(double)> onOpacity;
  std::function<void()> onReverse;
  std::function<void()> onRotate;
  std::function<void()> onFlipHorizontal;
  std::function<void()> onDetachAudio;
  std::function<void()> onUnlinkMedia;
  std::function<void()> onCopy;
  std::function<void()> onPaste;
  std::function<void()> onRemove;
};

void fillClipMenu(QMenu& menu, const VideoEditorClip& clip, bool audioMode, const VideoEditorClipMenuActions& actions);

}  // namespace Orvanta
