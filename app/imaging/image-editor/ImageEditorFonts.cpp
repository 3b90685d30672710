/*
 * Turns a mark's stored PostScript font name into a Qt font, using a small table of substitute
 * families.
 */
#include "app/imaging/image-editor/ImageEditorFonts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvanta {

namespace {

struct MarkFontFace {
  const char* postScriptName;
  const char* family;
  bool bold;
};

constexpr std::array<MarkFontFace, 7> markFontFaces{{
    {"Helvetica", "Nimbus Sans", false},
    {"Helvetica-Bold", "Nimbus Sans", true},
    {"Courier", "Nimbus Mono PS", false},
    {"TimesNewRomanPSMT", "Liberation Serif", false},
    {"Georgia", "DejaVu Serif", false},
    {"Menlo", "DejaVu Sans Mono", false},
    {"Menlo-Regular", "DejaVu Sans Mono", false},
}};

}  // namespace

// An absent name means Helvetica-Bold, which the table turns into bold Nimbus Sans.
QFont markFont(const std::optional<QString>& postScriptName, double pixelSize) {
  const QString name = postScriptName.value_or(QStringLiteral("Helvetica-Bold"));
  QFont font;
  bool known = false;
  for (const auto& face : markFontFaces) {
    if (name == QLatin1String(face.postScriptName)) {
      font.setFamily(QString::fromLatin1(face.family));
      font.setBold(face.bold);
      known = true;
      break;
    }
  }
  // A name outside the table is tried as a family name, without setting bold.
  if (!known) font.setFamily(name);
  // Qt needs a pixel size above zero, so 0.3, which rounds to 0, becomes 1.
  font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace Orvanta
