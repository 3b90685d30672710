#include "app/info/podcasts/views/PodcastViewStyle.h"

#include <QLabel>
#include <QProgressBar>


#include "app/kit/SymbolIcons.h"

namespace Orvanta {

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
