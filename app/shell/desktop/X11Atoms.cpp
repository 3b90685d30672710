/*
 * Asks for one atom and waits for the reply, which xcb allocates and the caller must free, hence
 * the copy before the free.
 */
#include "app/shell/desktop/X11Atoms.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Orvanta {

xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace Orvanta
