#pragma once
// Installs the AI Chat module's view into the shell's view factory: the
// dashboard card and the detached chat panel both take it from there.
// Called once by the executable before the desktop is built. Main thread.

namespace Orvanta {

void installAIChatModuleViews();

}  // namespace Orvanta
