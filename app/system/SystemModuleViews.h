#pragma once
// Installs the views of the utility modules (clock, calculator, calendar,
// metrics, temperature, note, keep-awake, display sleep) into the shell's
// view factory. Called once by the executable before the desktop is built.
// Thread: main thread.

namespace Orvanta {

void installSystemModuleViews();

}  // namespace Orvanta
