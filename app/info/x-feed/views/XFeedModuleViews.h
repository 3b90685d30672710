#pragma once
// Installs the X feed's card into the shell's view factory; the card reaches
// the client through the model. Called once at start, before any card is
// built. Main thread.

namespace Orvanta {

void installXFeedViews();

}  // namespace Orvanta
