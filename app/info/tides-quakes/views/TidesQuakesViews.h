#pragma once
// Installs the earthquake views: the card into the view factory (over the
// model's earthquake client) and the Earthquake Map window's content, with
// the opener the card's rows use. Main thread, at start, before any card
// is built.
namespace Orvanta {

class AppScenes;

void installTidesQuakesViews();
void installEarthquakeMapWindow(AppScenes& scenes);

}  // namespace Orvanta
