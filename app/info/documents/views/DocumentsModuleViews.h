#pragma once
// Installs the documents card into the desktop's view factory, and the
// workspace into the expanded panel and the full desktop. Once, at start,
// on the main thread, before any card is built.
namespace Orvanta {

void installDocumentsModuleViews();

}  // namespace Orvanta
