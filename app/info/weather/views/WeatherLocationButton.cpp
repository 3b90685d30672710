#include "app/info/weather/views/WeatherLocationButton.h"

#include <QLayout>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/info/weather/views/WeatherLocationControls.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/PopoverPlacement.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// A progress or outcome line that appears, or a new text size, needs room:
// the popover takes the height its content needs instead of squeezing it
// (and stays whole on its screen). The height is asked at the popover's own
// width: its wrapping lines (the place, the outcome) are as tall as they
// are at that width. It belongs to the popover, which outlives the header
// that opened it.
class FitsItsContent final : public QObject {
 public:
  explicit FitsItsContent(QWidget& popover) : QObject(&popover), popover_(popover) { popover.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &popover_ && event->type() == QEvent::LayoutRequest && popover_.isVisible()) {
      const QLayout* column = popover_.layout();
      const int width = popover_.width();
      popover_.resize(width,
                      column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->sizeHint().height());
    }
    return false;
  }

 private:
  QWidget& popover_;
};

}  // namespace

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
  // Owned by the window, not the button: setting a place rebuilds the
  // dashboard and its header, and the popover stays open through that.
  auto* popover = new QWidget(window(), Qt::Popup);
  popover->setObjectName(QStringLiteral("weatherLocationPopover"));
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->setFixedWidth(360);
  auto* column = new QVBoxLayout(popover);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  auto* title = new QLabel(weatherText("Weather location"), popover);
  titleRow->addWidget(title);
  titleRow->addStretch(1);
  auto* done = new QPushButton(weatherText("Done"), popover);
  done->setObjectName(QStringLiteral("weatherLocationDone"));
  connect(done, &QPushButton::clicked, popover, &QWidget::close);
  titleRow->addWidget(done);
  column->addLayout(titleRow);
  auto* controls = new WeatherLocationControls(*model_, popover);
  column->addWidget(controls);
  // The popover's own surface, not the dashboard's ink: light ink of a dark
  // wallpaper would not read on it.
  const bool lightInk = popover->palette().color(QPalette::Window).lightnessF() < 0.5;
  giveHoverLook(*done, lightInk);
  controls->giveButtonsHoverLook(lightInk);
  const QList<QLabel*> captions{
      weatherCaption(weatherText("Enter your city or use your current location. Your choice is saved on "
                                 "this computer. Current Location makes a one-time request."),
                     popover),
      weatherCaption(weatherText("Also used by Moon, Tides and Earthquakes."), popover)};
  for (QLabel* caption : captions) column->addWidget(caption);
  // Every text inside follows the user's text size, also while it is open.
  const auto sizeTexts = [popover, title, captions, model = model_] {
    if (!model) return;
    const QFont body = scaledFont(13, model->appFontSize(), QFont::Normal);
    popover->setFont(body);
    QFont headline = body;
    headline.setBold(true);
    title->setFont(headline);
    for (QLabel* caption : captions) caption->setFont(weatherCaptionFont(body));
  };
  sizeTexts();
  connect(model_.data(), &AppModel::appFontSizeChanged, popover, sizeTexts);
  popover_ = popover;
  new FitsItsContent(*popover);
  presentInsideScreen(*popover, button_->mapToGlobal(QPoint(0, button_->height())), button_->screen());
}

}  // namespace Orvanta
