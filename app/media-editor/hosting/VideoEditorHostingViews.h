#pragma once
// Installs the media editor's card into the desktop's view factory and its
// Rado Redozuz view; nothing is made here, each view comes when first
// shown. Called once at start, before any card is built. Main thread.

namespace Orvanta {

void installVideoEditorViews();

}  // namespace Orvanta
