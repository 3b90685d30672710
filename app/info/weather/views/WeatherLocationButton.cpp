#include "app/info/weather/views/WeatherLocationButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/info/weather/views/WeatherLocationControls.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/DesktopPanelViews.h"
#include "app/model/AppModel.h"
#include "app/platform/ScreenPlacement.h"

namespace Orvanta {

WeatherLocationButton::WeatherLocationButton(AppModel& model, const DesktopDashboardPalette& palette, QWidget* parent)
    : QWidget(parent), model_(&model) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new DesktopIconButton(QStringLiteral("location.circle"), weatherText("Change weather location"),
                                  withAlpha(palette.ink, 0.56), palette.isForDarkWallpaper, [this] { showEditor(); }, this);
  button_->setObjectName(QStringLiteral("weatherLocationButton"));
  button_->setFixedSize(18, 18);
  layout->addWidget(button_);
}

void WeatherLocationButton::showEditor() {
  if (popover_ || !model_) return;
  auto* popover = new QWidget(this, Qt::Popup);
  popover->setObjectName(QStringLiteral("weatherLocationPopover"));
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->setFixedWidth(360);
  auto* column = new QVBoxLayout(popover);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  auto* title = new QLabel(weatherText("Weather location"), popover);
  QFont headline = title->font();
  headline.setBold(true);
  title->setFont(headline);
  titleRow->addWidget(title);
  titleRow->addStretch(1);
  auto* done = new QPushButton(weatherText("Done"), popover);
  done->setObjectName(QStringLiteral("weatherLocationDone"));
  connect(done, &QPushButton::clicked, popover, &QWidget::close);
  titleRow->addWidget(done);
  column->addLayout(titleRow);
  column->addWidget(new WeatherLocationControls(*model_, popover));
  column->addWidget(weatherCaption(weatherText("Enter your city or use your current location. Your choice is saved on "
                                               "this computer. Current Location makes a one-time request."),
                                   popover));
  column->addWidget(weatherCaption(weatherText("Also used by Moon, Tides and Earthquakes."), popover));
  // Polished first: the style changes the size it is placed with. The
  // button stands near the card's trailing edge, so a card by the screen's
  // edge would leave the popover partly on the next screen.
  popover->ensurePolished();
  popover->adjustSize();
  popover->move(keptInsideScreen(button_->mapToGlobal(QPoint(0, button_->height())), popover->size(), button_->screen()));
  popover_ = popover;
  popover->installEventFilter(this);
  popover->show();
}

bool WeatherLocationButton::eventFilter(QObject* watched, QEvent* event) {
  // A progress or outcome line that appears needs room: the popover grows
  // with its content instead of squeezing it, still whole on its screen.
  if (watched == popover_ && event->type() == QEvent::LayoutRequest && popover_->isVisible()) {
    popover_->adjustSize();
    popover_->move(keptInsideScreen(popover_->pos(), popover_->size(), popover_->screen()));
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace Orvanta
