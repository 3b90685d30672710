#pragma once
// Installs the image editor's views into the shell: the card, the expanded
// and Rado Redozuz workspace, and the open and save dialogs its model runs.
// Nothing is made here; the views come when first shown. Called once at
// start, before any card is built. Main thread.

namespace Orvanta {

void installImageEditorViews();

}  // namespace Orvanta
