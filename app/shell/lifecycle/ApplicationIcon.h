#pragma once
// The program's icon on every window and alert, from the raster form of the
// desktop entry's icon compiled into the program (no file is read).
//
// Owner: the application. Thread: main thread only. Never fails: a missing
// resource leaves the toolkit's default.

namespace Orvanta {

void installApplicationIcon();

}  // namespace Orvanta
