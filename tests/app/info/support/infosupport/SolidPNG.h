#pragma once
// A PNG of one colour, made at test time.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace OrvantaTest {

inline QByteArray solidPNG(QSize size, QColor color = Qt::darkCyan) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace OrvantaTest
