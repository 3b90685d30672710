#pragma once
// Draws the chat's symbols that the icon table lacks (send, history, delete,
// the empty state's and the status row's glyphs). Registered once, on the
// main thread, before any chat view is built.

namespace Orvanta {

void installAIChatSymbols();

}  // namespace Orvanta
