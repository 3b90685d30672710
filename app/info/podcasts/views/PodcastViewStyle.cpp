#include "app/info/podcasts/views/PodcastViewStyle.h"

#include <QLabel>
#include <QProgressBar>

#include <cmath>

#include "app/shell/desktop/SymbolIcons.h"

namespace Orvanta {

QFont podcastFont(double size, QFont::Weight weight, double fontScale, double tracking) {
  QFont font;
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * fontScale * 1.2))));
  font.setWeight(weight);
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

QLabel* podcastLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
  return label;
}

QLabel* podcastSymbol(const QString& systemName, const QColor& tint, int sizePx, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(symbolIcon(systemName, tint, sizePx).pixmap(sizePx, sizePx));
  label->setFixedSize(sizePx, sizePx);
  return label;
}

QProgressBar* podcastSpinner(QWidget* parent) {
  auto* spinner = new QProgressBar(parent);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(28, 6);
  spinner->hide();
  return spinner;
}

}  // namespace Orvanta
