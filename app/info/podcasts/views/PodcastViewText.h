#pragma once
// The texts the podcast views compute: the player's times and the title
// shown while no episode is loaded.
// Pure; any thread.
#include <QString>

namespace Orvanta {

class PodcastCatcherModel;

// "m:ss" under an hour, "h:mm:ss" from an hour; "0:00" for what cannot be
// shown (not finite, negative, beyond 64-bit seconds).
QString formattedPlaybackTime(double seconds);

// "Loading podcast…", "No podcast selected" or "Select an episode".
QString nowPlayingTitle(bool isLoadingFeed, bool hasSelectedSubscription);

}  // namespace Orvanta
