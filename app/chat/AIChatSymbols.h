#pragma once
// Draws the chat's own picture among the symbols: the module creator's
// toggle. Registered once, on the main thread, before any chat view is built.

namespace Orvanta {

void installAIChatSymbols();

}  // namespace Orvanta
