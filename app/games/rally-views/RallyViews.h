#pragma once
// Installs the rally's card into the desktop's module views, the expanded
// panel and Rado Redozuz. Each view reaches the one session through
// `AppModel::radaRozev()`, which makes it on the first display.
// Thread: main thread only, at start, before the desktop is built.
namespace Orvanta {

void installRallyViews();

}  // namespace Orvanta
