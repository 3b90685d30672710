#pragma once
// Installs the 3D model viewer's views into the shell: the card (expanded
// when the viewer is the module in Rado Redozuz), the expanded panel's view,
// the symbols they draw, and the open dialog the viewer's "Open…" runs.
// Nothing is made here; the views come when first shown, the viewer's model
// on first use. Called once at start, before any card is built. Main thread.

namespace Orvanta {

void installModelViewerViews();

}  // namespace Orvanta
