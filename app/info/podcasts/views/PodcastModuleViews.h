#pragma once
// Installs the podcast module's card into the shell's view factory; the card
// finds the catcher through the model. Called once at start, before any card
// is built. Main thread.

namespace Orvanta {

void installPodcastViews();

}  // namespace Orvanta
