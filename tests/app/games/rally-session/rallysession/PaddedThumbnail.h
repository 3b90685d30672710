#pragma once
// A thumbnail file larger than its pixels need: `image` as a PNG with a text
// chunk of `characters` pseudo-random letters, which do not compress.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace OrvantaTest {

inline QByteArray paddedThumbnail(QImage image, int characters) {
  QString noise;
  std::uint32_t state = 7;
  for (int i = 0; i < characters; ++i) {
    state = state * 1664525u + 1013904223u;
    noise += QChar(u'a' + static_cast<char16_t>((state >> 24) % 26));
  }
  image.setText(QStringLiteral("Comment"), noise);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return {};
  return png;
}

}  // namespace OrvantaTest
