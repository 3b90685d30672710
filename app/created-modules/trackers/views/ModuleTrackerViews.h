#pragma once
// Registers this area's views into the recipe preview of the creator views:
// the connection view for remote values, backend actions and audio, the
// tracker view for trackers and the explorer view for data explorers. The
// lifecycle calls it once, after the token store is made.
// Thread: main thread.

namespace Orvanta {

void installModuleTrackerViews();

}  // namespace Orvanta
