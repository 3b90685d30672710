#pragma once
// The program's icon on every window and alert, from the raster form of the
// desktop entry's icon compiled into the program (no file is read).
//
// Owner: the application. Thread: main thread only. Never fails: a missing
// resource leaves the toolkit's default.

#include <functional>

class QObject;

namespace Orvanta {

// Reads the icon on the thread pool and installs it on the main thread once
// read: the toolkit passes it on to the windows made before.
void installApplicationIcon();

// Runs `then` once the icon is installed (or found missing): at once when it
// has been, otherwise when it is, unless `context` has gone by then.
void afterApplicationIcon(QObject* context, std::function<void()> then);

}  // namespace Orvanta
