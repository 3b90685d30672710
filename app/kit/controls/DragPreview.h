#pragma once
// The picture a drag carries under the pointer: an optional symbol and one
// line of text on a capsule.
//
// Thread: main thread (fonts and symbols).
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

namespace Orvanta {

struct CapsuleDragPreview {
  // Empty: the text alone.
  QString symbol;
  QString text;
  QFont font;
  QColor ground;
  QColor ink;
  int horizontalPadding = 12;
  int verticalPadding = 8;
  // Between the symbol and the text.
  int spacing = 7;
};

// At `devicePixelRatio`, the symbol as high as a line of the font.
QPixmap capsuleDragPreview(const CapsuleDragPreview& preview, qreal devicePixelRatio);

}  // namespace Orvanta
