#include "app/games/moon-lander/views/FullDesktopLunarLanderView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/games/moon-lander/views/DesktopMoonLanderModule.h"
#include "app/games/moon-lander/views/LanderSceneView.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr int cardWidth = 330;
constexpr int platePadding = 18;
constexpr int cornerMargin = 24;
constexpr double primaryOpacity = 0.82;

// Black or white at 72 %, as the desktop's appearance is when it paints.
class CardPlate : public QWidget {
 public:
  CardPlate(const AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("lunarLanderCardPlate"));
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(model_.usesDarkDesktopAppearance() ? QColor(0, 0, 0, 184) : QColor(255, 255, 255, 184));
    painter.drawRoundedRect(rect(), 14, 14);
  }

 private:
  const AppModel& model_;
};

}  // namespace

FullDesktopLunarLanderView::FullDesktopLunarLanderView(AppModel& model, LanderGameSession& game, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("fullDesktopLunarLander"));
  // The wallpaper draws the flight under the panel; the surface over it
  // takes the drags.
  scene_ = new LanderSceneView(game, this);
  scene_->setClear(true);
  scene_->setFocusPolicy(Qt::StrongFocus);
  auto* options = new ModulePresentationControls(model, DesktopModule::moonLander, false, this);
  // The options stand on the flight, over the desktop's backdrop, not on the plate.
  options->setScheme(ControlScheme::desktopChrome);
  options_ = options;
  plate_ = new CardPlate(model, this);
  auto* inside = new QVBoxLayout(plate_);
  inside->setContentsMargins(platePadding, platePadding, platePadding, platePadding);
  makeCard(model, game);
  // The plate is as tall as the card asks, also when its texts take another
  // size or its blocks change.
  plate_->installEventFilter(this);
  // The card takes its ink when it is made: another appearance makes it anew.
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, [this, &model, &game] {
    const bool focused = card_ && card_->hasFocus();
    delete card_;
    makeCard(model, game);
    if (focused) card_->setFocus(Qt::OtherFocusReason);
    plate_->update();
    placeCard();
  });
}

void FullDesktopLunarLanderView::makeCard(AppModel& model, LanderGameSession& game) {
  card_ = new DesktopMoonLanderModule(model, game, true, plate_);
  // The whole view draws in the palette's ink at 0.82.
  card_->setPrimaryOpacity(primaryOpacity);
  card_->setFixedWidth(cardWidth);
  plate_->layout()->addWidget(card_);
  card_->show();
  // The scene's keys are the card's: one key handler for both.
  scene_->setFocusProxy(card_);
}

void FullDesktopLunarLanderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scene_->setGeometry(rect());
  options_->adjustSize();
  options_->move(platePadding, platePadding);
  placeCard();
}

bool FullDesktopLunarLanderView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == plate_ && event->type() == QEvent::LayoutRequest) placeCard();
  return QWidget::eventFilter(watched, event);
}

void FullDesktopLunarLanderView::placeCard() {
  const QSize size = plate_->sizeHint();
  plate_->setGeometry(cornerMargin, height() - cornerMargin - size.height(), size.width(), size.height());
  plate_->raise();
  options_->raise();
}

}  // namespace Orvanta
