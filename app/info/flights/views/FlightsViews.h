#pragma once
// Installs the Flight card into the view factory, over the model's flight
// client. Main thread, at start, before any card is built.
namespace Orvanta {

void installFlightsViews();

}  // namespace Orvanta
