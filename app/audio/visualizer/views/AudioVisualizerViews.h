#pragma once
// Installs the audio visualizer's card into the desktop's view factory and
// the symbols it draws. Nothing is made here; the card comes when first
// shown. Called once at start, before any card is built. Main thread.

namespace Orvanta {

void installAudioVisualizerViews();

}  // namespace Orvanta
