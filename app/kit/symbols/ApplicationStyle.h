#pragma once
// The toolkit's style with the kit's symbols where it would read picture
// files of its own: the overflow buttons of menu bars and tool bars. Reading
// one probes (and loads) every picture plugin on the GUI thread.
//
// Owner: the application. Thread: main thread, before any widget is made.

namespace Orvanta {

void installApplicationStyle();

}  // namespace Orvanta
