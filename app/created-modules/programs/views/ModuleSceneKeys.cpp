/*
 * Maps a key event to a fixed name through its native scan code and Qt key. The names are string
 * literals, so the returned view stays valid after the event is gone.
 */
#include "app/created-modules/programs/views/ModuleSceneKeys.h"

#include "app/platform/desktop/PositionalKeys.h"

namespace Orvanta {

std::optional<std::string_view> moduleSceneKeyName(const QKeyEvent& event) {
  const auto code = macVirtualKeyCode(event.nativeScanCode(), event.key());
  if (!code) return std::nullopt;
  switch (*code) {
    case MacKey::left: return "left";
    case MacKey::right: return "right";
    case MacKey::down: return "down";
    case MacKey::up: return "up";
    case MacKey::space: return "space";
    case MacKey::w: return "w";
    case MacKey::a: return "a";
    case MacKey::s: return "s";
    case MacKey::d: return "d";
    case MacKey::p: return "p";
    default: return std::nullopt;
  }
}

}  // namespace Orvanta
