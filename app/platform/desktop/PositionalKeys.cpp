/*
 * Translates a key press into a macOS key code by searching one fixed table, by scan code when
 * there is one and otherwise by Qt key.
 */
#include "app/platform/desktop/PositionalKeys.h"

#include <Qt>

#include <array>

namespace Orvanta {

namespace {

// One physical key under its three names; qtKey is what that place types on a US layout.
struct PositionalKey {
  quint32 xKeycode;
  int qtKey;
  std::uint16_t macCode;
};

// Scan codes and Qt keys are each unique here, so the order of entries does not affect the result.
constexpr std::array keys{
    PositionalKey{38, Qt::Key_A, MacKey::a},         PositionalKey{39, Qt::Key_S, MacKey::s},
    PositionalKey{40, Qt::Key_D, MacKey::d},         PositionalKey{43, Qt::Key_H, MacKey::h},
    PositionalKey{54, Qt::Key_C, MacKey::c},         PositionalKey{56, Qt::Key_B, MacKey::b},
    PositionalKey{25, Qt::Key_W, MacKey::w},         PositionalKey{33, Qt::Key_P, MacKey::p},
    PositionalKey{44, Qt::Key_J, MacKey::j},         PositionalKey{65, Qt::Key_Space, MacKey::space},
    PositionalKey{71, Qt::Key_F5, MacKey::f5},       PositionalKey{72, Qt::Key_F6, MacKey::f6},
    PositionalKey{73, Qt::Key_F7, MacKey::f7},       PositionalKey{74, Qt::Key_F8, MacKey::f8},
    PositionalKey{26, Qt::Key_E, MacKey::e},         PositionalKey{27, Qt::Key_R, MacKey::r},         PositionalKey{46, Qt::Key_L, MacKey::l},
    PositionalKey{45, Qt::Key_K, MacKey::k},         PositionalKey{59, Qt::Key_Comma, MacKey::comma},
    PositionalKey{61, Qt::Key_Slash, MacKey::slash}, PositionalKey{57, Qt::Key_N, MacKey::n},
    PositionalKey{58, Qt::Key_M, MacKey::m},         PositionalKey{60, Qt::Key_Period, MacKey::period},
    PositionalKey{113, Qt::Key_Left, MacKey::left},  PositionalKey{114, Qt::Key_Right, MacKey::right},
    PositionalKey{116, Qt::Key_Down, MacKey::down},  PositionalKey{111, Qt::Key_Up, MacKey::up},
};

}  // namespace

std::optional<std::uint16_t> macVirtualKeyCode(quint32 nativeScanCode, int qtKey) {
  // On a French layout the key at scan code 38 types Q, yet gives MacKey::a. Scan code 24 with
  // Qt::Key_A gives none, because a nonzero scan code rules out the Qt key.
  for (const PositionalKey& key : keys)
    if (nativeScanCode != 0 ? key.xKeycode == nativeScanCode : key.qtKey == qtKey) return key.macCode;
  // Zero could not mean "unknown", as it is the code of MacKey::a.
  return std::nullopt;
}

}  // namespace Orvanta
