// The positional key table: X keycodes to macOS key codes, the Qt key only
// without a scan code.
#include <gtest/gtest.h>

#include <Qt>

#include "app/platform/desktop/PositionalKeys.h"

using namespace Orvanta;

TEST(PositionalKeys, XKeycodesAndQtKeys) {
  struct Case {
    quint32 xKeycode;
    int qtKey;
    std::uint16_t mac;
  };
  for (const Case c : {Case{25, Qt::Key_W, 13}, Case{38, Qt::Key_A, 0}, Case{39, Qt::Key_S, 1},
                       Case{40, Qt::Key_D, 2}, Case{56, Qt::Key_B, 11}, Case{65, Qt::Key_Space, 49},
                       Case{43, Qt::Key_H, 4}, Case{44, Qt::Key_J, 38}, Case{54, Qt::Key_C, 8},
                       Case{33, Qt::Key_P, 35}, Case{71, Qt::Key_F5, 96}, Case{72, Qt::Key_F6, 97},
                       Case{73, Qt::Key_F7, 98}, Case{74, Qt::Key_F8, 100}, Case{113, Qt::Key_Left, 123},
                       Case{114, Qt::Key_Right, 124}, Case{116, Qt::Key_Down, 125}, Case{111, Qt::Key_Up, 126},
                       Case{27, Qt::Key_R, 15},       Case{46, Qt::Key_L, 37},         Case{45, Qt::Key_K, 40},
                       Case{59, Qt::Key_Comma, 43},   Case{61, Qt::Key_Slash, 44},     Case{57, Qt::Key_N, 45},
                       Case{58, Qt::Key_M, 46},       Case{60, Qt::Key_Period, 47}}) {
    SCOPED_TRACE(c.xKeycode);
    EXPECT_EQ(macVirtualKeyCode(c.xKeycode, Qt::Key_unknown), c.mac);
    EXPECT_EQ(macVirtualKeyCode(0, c.qtKey), c.mac);
  }
  // By position: the key where W is on a US keyboard is W whatever it types
  // (Z on a French one); a known Qt key on an unknown scan code is nothing.
  EXPECT_EQ(macVirtualKeyCode(25, Qt::Key_Z), 13);
  EXPECT_EQ(macVirtualKeyCode(52, Qt::Key_W), std::nullopt);
  EXPECT_EQ(macVirtualKeyCode(0, Qt::Key_Q), std::nullopt);
  EXPECT_EQ(macVirtualKeyCode(0, Qt::Key_unknown), std::nullopt);
}
