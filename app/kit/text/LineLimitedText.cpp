#include "app/kit/text/LineLimitedText.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace Orvanta {

QStringList lineLimitedText(const QString& text, const QFont& font, double width, int lines, bool* cut) {
  QStringList laid;
  const QFontMetricsF metrics(font);
  const double available = std::max(width, 1.0);
  bool goesOn = false;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(available);
    QString shown = text.mid(line.textStart(), line.textLength());
    if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
      goesOn = true;
      shown = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, available);
    }
    laid << shown.trimmed();
  }
  layout.endLayout();
  if (cut) *cut = goesOn;
  return laid;
}

}  // namespace Orvanta
