#pragma once
// The application's one podcast catcher: the client over its own network
// session and the service hosts of the settings, the media engine's player,
// the user defaults given. Made at start; nothing is fetched until asked.
// Main thread.
#include <memory>

#include "app/info/podcasts/PodcastCatcherModel.h"

namespace Orvanta {

std::unique_ptr<PodcastCatcherModel> makePodcastCatcher(UserDefaults& defaults);

}  // namespace Orvanta
