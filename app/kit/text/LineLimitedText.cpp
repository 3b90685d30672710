/*
 * Breaks text into lines with QTextLayout, keeps the first few and elides the last when text
 * remains. FirstLinesLabel uses the same function to paint and to work out its height, taking off
 * the same side margins, so the height it asks for matches the lines it draws. A new limit, or a
 * width that changes the height, calls updateGeometry so that the parent layout asks again.
 */
#include "app/kit/text/LineLimitedText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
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
    // The width decides how much text the line takes, so it must be set before the start and
    // length are read.
    line.setLineWidth(available);
    QString shown = text.mid(line.textStart(), line.textLength());
    // With a limit of 2, a second line starting at 20 and holding 18 of 50 characters ends at 38,
    // so text remains. Everything from 20 on is elided, not just the laid line, which already fits
    // and would get no ellipsis. simplified() folds line breaks into spaces.
    if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
      goesOn = true;
      shown = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, available);
    }
    // Drops the space left at a wrap, which would shift centred or right-aligned lines.
    laid << shown.trimmed();
  }
  layout.endLayout();
  if (cut) *cut = goesOn;
  return laid;
}

FirstLinesLabel::FirstLinesLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // It wraps, to its own limit: whoever asks how tall it must be asks
  // heightForWidth.
  setWordWrap(true);
  // Its width comes from the layout; the text only sets the height.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FirstLinesLabel::setLineLimit(int lines) {
  lines = std::max(lines, 1);
  if (lines == lineLimit_) return;
  lineLimit_ = lines;
  updateGeometry();
  update();
}

QStringList FirstLinesLabel::shownLines() const {
  if (text().isEmpty()) return {};
  const int margins = contentsMargins().left() + contentsMargins().right();
  return lineLimitedText(text(), font(), std::max(width() - margins, 1), lineLimit_);
}

// Empty text still asks for one line. Three lines at a spacing of 16 with margins of 2 above and
// below give 52.
int FirstLinesLabel::heightForWidth(int width) const {
  const int margins = contentsMargins().left() + contentsMargins().right();
  const qsizetype lines =
      text().isEmpty() ? 1 : lineLimitedText(text(), font(), std::max(width - margins, 1), lineLimit_).size();
  return static_cast<int>(std::max<qsizetype>(lines, 1)) * QFontMetrics(font()).lineSpacing() +
         contentsMargins().top() + contentsMargins().bottom();
}

// The width is nominal, as the horizontal policy is Ignored; the height is the one for the current
// width.
QSize FirstLinesLabel::sizeHint() const {
  return {QFontMetrics(font()).averageCharWidth() * 12, heightForWidth(std::max(width(), 1))};
}

QSize FirstLinesLabel::minimumSizeHint() const {
  return {0, QFontMetrics(font()).lineSpacing() + contentsMargins().top() + contentsMargins().bottom()};
}

void FirstLinesLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  const int was = event->oldSize().width();
  // A negative old width means there was no earlier size to compare with. Otherwise the layout is
  // asked again only if the height differs, not for every pixel of a drag.
  if (was != event->size().width() && (was < 0 || heightForWidth(was) != heightForWidth(event->size().width()))) {
    updateGeometry();
  }
}

void FirstLinesLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  const QFontMetrics metrics(font());
  int baseline = area.top() + metrics.ascent();
  // Mirrors left and right for right-to-left layouts. A 60 pixel line in a 100 pixel area has 40
  // spare: centred it moves by 20, right-aligned by 40.
  const Qt::Alignment across = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
  for (const QString& line : shownLines()) {
    const int spare = area.width() - metrics.horizontalAdvance(line);
    int left = area.left();
    if (across & Qt::AlignHCenter) left += spare / 2;
    if (across & Qt::AlignRight) left += spare;
    painter.drawText(left, baseline, line);
    baseline += metrics.lineSpacing();
  }
}

}  // namespace Orvanta
