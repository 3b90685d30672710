#pragma once
// Installs the lander game on the model (as its `moonLander`) and its card
// into the desktop's module views, the expanded panel and Rado Redozuz.
// Thread: main thread only, at start, before the desktop is built.
namespace Orvanta {

class AppModel;

void installMoonLanderViews(AppModel& model);

}  // namespace Orvanta
