#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/kit/controls/ContentShadow.h"

namespace {

using Orvanta::shadeStillContent;

struct Counts {
  int text = 0;
  int shadow = 0;
  int other = 0;
};

Counts countPixels(const QImage& image, QRect area) {
  Counts counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel == Qt::white) continue;
      if (pixel.red() < 40 && pixel.green() < 40 && pixel.blue() < 40) ++counts.text;
      else if (pixel.red() > pixel.green() + 30 && pixel.red() > pixel.blue() + 30) ++counts.shadow;
      else ++counts.other;
    }
  return counts;
}

// The shadow is the label's shape, drawn under it: neither a box of the
// label's own ground nor lost, and it follows a later change of colour.
TEST(ContentShadow, AStillTextCastsTheShadowOfItsShapeOnly) {
  QWidget root;
  root.setAutoFillBackground(true);
  QPalette ground = root.palette();
  ground.setColor(QPalette::Window, Qt::white);
  root.setPalette(ground);
  auto* layout = new QVBoxLayout(&root);
  layout->setContentsMargins(12, 12, 12, 12);
  auto* label = new QLabel(QStringLiteral("IIII    IIII"), &root);
  QFont font = label->font();
  font.setPixelSize(24);
  font.setBold(true);
  label->setFont(font);
  QPalette ink = label->palette();
  ink.setColor(QPalette::WindowText, Qt::black);
  ink.setColor(QPalette::Window, QColor(0, 0, 255));  // a box of this would show as "other"
  label->setPalette(ink);
  layout->addWidget(label);
  root.resize(260, 60);
  root.ensurePolished();
  shadeStillContent(root, QColor(255, 0, 0));

  const QImage red = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect area = label->geometry().adjusted(-3, -3, 3, 4);
  const Counts first = countPixels(red, area);
  EXPECT_GT(first.text, 50);
  EXPECT_GT(first.shadow, 10) << "no shadow under the text";
  // Anti-aliased glyph edges mix the colours; a box would fill far more.
  EXPECT_LT(first.other, first.text) << "the label's ground was drawn into the shadow";

  shadeStillContent(root, QColor(0, 0, 0, 0));
  const Counts cleared = countPixels(root.grab().toImage().convertToFormat(QImage::Format_RGB32), area);
  EXPECT_EQ(cleared.shadow, 0) << "the shadow kept its first colour";
  EXPECT_GT(cleared.text, 50);
}

}  // namespace
