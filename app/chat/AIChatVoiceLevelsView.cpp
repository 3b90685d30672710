/*
 * Paints a row of rounded bars from the last levels handed in. The setters compare before they
 * store, so unchanged values cost no repaint, and painting derives its geometry from the current
 * size and the stored levels.
 */
#include "app/chat/AIChatVoiceLevelsView.h"

#include <QPainter>

#include <algorithm>

namespace Orvanta {

AIChatVoiceLevelsView::AIChatVoiceLevelsView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aiChatVoiceLevels"));
  setAttribute(Qt::WA_TranslucentBackground);
}

void AIChatVoiceLevelsView::setLevels(QList<double> levels) {
  if (levels == levels_) return;
  levels_ = std::move(levels);
  update();
}

void AIChatVoiceLevelsView::setColours(const QColor& ink, const QColor& theme, bool usesTheme) {
  if (ink == ink_ && theme == theme_ && usesTheme == usesTheme_) return;
  ink_ = ink;
  theme_ = theme;
  usesTheme_ = usesTheme;
  update();
}

void AIChatVoiceLevelsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Silence still shows a resting line of bars.
  const int count = levels_.isEmpty() ? 24 : static_cast<int>(levels_.size());
  const double slot = static_cast<double>(width()) / count;
  // Ten levels across 100 pixels give slots of 10, bars of 5.5 and gaps of 4.5.
  const double bar = std::clamp(slot * 0.55, 2.0, 6.0);
  const double middle = height() / 2.0;
  for (int index = 0; index < count; ++index) {
    const double level = levels_.isEmpty() ? 0 : std::clamp(levels_[index], 0.0, 1.0);
    // At a height of 40 a full level reaches 18 pixels from the middle, which leaves 2 free at the
    // edge; level 0 shrinks to a dot as tall as it is wide.
    const double half = std::max(bar / 2, level * (height() / 2.0 - 2));
    QColor colour = usesTheme_ ? theme_ : ink_;
    // Opacity follows the level too, from 45 percent of the colour's own at silence to the whole
    // of it at 1.
    colour.setAlphaF(colour.alphaF() * (0.45 + 0.55 * level));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(index * slot + (slot - bar) / 2, middle - half, bar, 2 * half), bar / 2, bar / 2);
  }
}

}  // namespace Orvanta
