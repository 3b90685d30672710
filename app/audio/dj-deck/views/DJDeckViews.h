#pragma once
// Installs the DJ deck's card into the desktop's view factory. Nothing is
// made here; the card comes when first shown. Called once at start, before
// any card is built. Main thread.

namespace Orvanta {

void installDJDeckViews();

}  // namespace Orvanta
