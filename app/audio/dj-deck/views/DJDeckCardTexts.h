#pragma once
// The DJ deck card's texts and choices that need no widget: the time and
// tempo texts, the first audio file of a drop, whether the mix runs, and the
// drag that promotes Track 2. Pure; main thread.
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

#include "app/interfaces/audio/DJDeckTypes.h"

namespace Orvanta {

// The card's two places: Track 1 and Track 2, resolved through the roles.
enum class DJDeckSlot { primary, scratch };

// The Track 2 handle's drag: this plain text and nothing else. A text drop
// on Track 1 that includes it makes Track 2 the new Track 1.
inline constexpr const char* djTrack2DragText = "com.tessarine.dj.track2";

// "m:ss" below an hour, "h:mm:ss" from it; "0:00" for negative or
// non-finite seconds.
QString djTrackTimeText(double seconds);

// "n BPM", or on Track 2 with both tempos known "n BPM · MATCH r×"; none
// without a current tempo.
std::optional<QString> djBPMText(std::optional<double> currentBPM, DJDeckSlot slot, bool bothDetected,
                                 double playbackRate);

// The first local file whose extension names an audio type.
std::optional<QUrl> firstDJAudioFileURL(const QList<QUrl>& urls);

// Matching, the scratch cue, aligning and blending.
bool isDJMixRunning(const DJAIMixState& state);

}  // namespace Orvanta
