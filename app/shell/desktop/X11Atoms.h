#pragma once
// The X11 atom of a name, asked of the server (and created there when it
// has none yet). XCB_ATOM_NONE when the server did not answer. Main thread.
#include <xcb/xcb.h>

namespace Orvanta {

xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name);

}  // namespace Orvanta
