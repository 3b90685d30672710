#pragma once
// Whether a see-through desktop panel, on a screen picture, shows the
// backdrop under it where no compositor does: its left margin has the
// colour of the backdrop just beside it, and its header strip holds ink
// that stands out from that margin (a light desktop's dark ink).
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "app/support/DummyTwoScreenServer.h"

namespace OrvantaTest {

struct BackdropUnderPanel {
  bool shown = false;
  // What was measured, for the failure's message.
  QString seen;
};

inline BackdropUnderPanel backdropUnderPanel(const QImage& screen, const XWindow& panel) {
  if (screen.isNull() || panel.x < 10) return {false, QStringLiteral("no picture, or no backdrop left of the panel")};
  const int y = panel.y + panel.height / 2;
  const QRgb outside = screen.pixel(panel.x - 6, y);
  const QRgb margin = screen.pixel(panel.x + 4, y);
  int darkestInk = 255;
  for (int x = panel.x + 10; x < panel.x + panel.width - 10; ++x) {
    for (int row = panel.y + 10; row < panel.y + 60; ++row) darkestInk = std::min(darkestInk, qGray(screen.pixel(x, row)));
  }
  const bool matches = std::abs(qRed(outside) - qRed(margin)) <= 6 && std::abs(qGreen(outside) - qGreen(margin)) <= 6 &&
                       std::abs(qBlue(outside) - qBlue(margin)) <= 6;
  return {matches && qGray(margin) - darkestInk >= 90,
          QStringLiteral("outside %1, margin %2, darkest header ink %3")
              .arg(qGray(outside))
              .arg(qGray(margin))
              .arg(darkestInk)};
}

}  // namespace OrvantaTest
