#pragma once
// Keys by position, as the games read them: the key at a place on the
// keyboard gives the same code whatever the layout. An X keycode (evdev + 8)
// maps to the macOS virtual key code of the key at that place; where the
// platform reports no scan code (offscreen), the Qt key stands in. Only the
// keys the games use are known.
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace Orvanta {

namespace MacKey {
inline constexpr std::uint16_t a = 0, s = 1, d = 2, h = 4, c = 8, b = 11, w = 13, e = 14, r = 15, p = 35, l = 37, j = 38,
                               k = 40, comma = 43, slash = 44, n = 45, m = 46, period = 47, space = 49, f5 = 96,
                               f6 = 97, f7 = 98, f8 = 100, left = 123, right = 124, down = 125, up = 126;
}

// None for a key outside the table, and for a scan code the table lacks
// (the Qt key is read only without one).
std::optional<std::uint16_t> macVirtualKeyCode(quint32 nativeScanCode, int qtKey);

}  // namespace Orvanta
