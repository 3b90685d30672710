// The Module Creator glyph: its outline fitted to the rectangle it is given,
// and the mode toggle's icon painted from that outline.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/chat/AIChatSymbols.h"
#include "app/chat/ModuleCreatorToggleIcon.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace OrvantaTest {
namespace {

using Orvanta::ModuleCreatorToggleIcon;

// The expected points fit a design box 960 units on a side whose y runs from -960 to 0: 712.15 /
// 960 * 20 = 14.84 and (960 - 139.69) / 960 * 20 = 17.09. The 40 by 20 case doubles x and leaves y
// alone, so the axes scale independently; the third case only shifts the first by (10, 5).
TEST(ModuleCreatorToggleIcon, TheDesignBoxFillsTheRectangle) {
  struct Case {
    QRectF rect;
    QPointF start;      // design (712.15, -139.69)
    QPointF rightmost;  // design (824.62, -221.15)
  };
  const Case cases[] = {
      {{0, 0, 20, 20}, {14.84, 17.09}, {17.18, 15.39}},
      {{0, 0, 40, 20}, {29.67, 17.09}, {34.36, 15.39}},
      {{10, 5, 20, 20}, {24.84, 22.09}, {27.18, 20.39}},
  };
  for (const auto& test : cases) {
    const QPainterPath path = ModuleCreatorToggleIcon::path(test.rect);
    const QPointF start = path.elementAt(0);
    EXPECT_NEAR(start.x(), test.start.x(), 0.01);
    EXPECT_NEAR(start.y(), test.start.y(), 0.01);
    // The rectangle of the control points encloses the curve itself, so containing it is the
    // stricter check.
    const QRectF bounds = path.controlPointRect();
    EXPECT_NEAR(bounds.right(), test.rightmost.x(), 0.01);
    EXPECT_TRUE(test.rect.contains(bounds));
    // The outline ends where it began.
    const QPointF end = path.elementAt(path.elementCount() - 1);
    EXPECT_NEAR(end.x(), start.x(), 1e-9);
    EXPECT_NEAR(end.y(), start.y(), 1e-9);
  }
}

TEST(ModuleCreatorToggleIcon, TheModeToggleIconIsThatOutlineFilled) {
  Orvanta::installAIChatSymbols();
  const QImage icon = Orvanta::symbolIcon(QStringLiteral("moduleCreator.toggle"), Qt::red, 20)
                          .pixmap(20, 20)
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32);
  // Fatal, because the loops below read pixels up to (19, 19) and compare them with an outline
  // fitted to 20 by 20.
  ASSERT_EQ(icon.size(), QSize(20, 20));
  const QPainterPath outline = ModuleCreatorToggleIcon::path(QRectF(0, 0, 20, 20));
  int inside = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const QPointF centre(x + 0.5, y + 0.5);
      const int alpha = qAlpha(icon.pixel(x, y));
      // Pixels well inside or well outside; the edge is antialiased.
      const QRectF around(centre - QPointF(0.75, 0.75), QSizeF(1.5, 1.5));
      // The square reaches 0.25 beyond the pixel on each side, so pixels the edge merely brushes
      // meet neither branch.
      if (outline.contains(around)) {
        ++inside;
        EXPECT_GT(alpha, 200) << x << "," << y;
      } else if (!outline.intersects(around)) {
        EXPECT_EQ(alpha, 0) << x << "," << y;
      }
    }
  }
  // Without this count an empty outline would pass, as no pixel would be tested for paint.
  EXPECT_GT(inside, 10);
}

}  // namespace
}  // namespace OrvantaTest
