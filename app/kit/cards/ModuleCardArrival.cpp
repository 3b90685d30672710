/*
 * Hides and uncovers a card by masking it, so its geometry and visibility stay as they are and its
 * place can still be reported while nothing of it shows. The controller's callback runs follow(),
 * which compares the arriving state with hidden_ and starts the reveal when an arrival ends; the
 * card's own events pass through the filter to report(). Both stop at alive_, because onboarding_
 * is a plain reference that dangles once the controller is gone.
 */
#include "app/kit/cards/ModuleCardArrival.h"

#include <QEvent>
#include <QVariantAnimation>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"

namespace Orvanta {

namespace {

// A region outside the card: nothing of it shows and it takes no clicks (an
// empty mask would mean no mask at all).
QRegion hiddenMask() { return QRegion(-1, -1, 1, 1); }

}  // namespace

void ModuleCardArrival::attach(QWidget& card, DesktopModule module) {
  auto* onboarding = existingDesktopOnboardingController();
  if (onboarding && dynamic_cast<QObject*>(onboarding)) new ModuleCardArrival(card, module, *onboarding);
}

ModuleCardArrival::ModuleCardArrival(QWidget& card, DesktopModule module, DesktopOnboardingControlling& onboarding)
    : QObject(&card), card_(card), module_(module), onboarding_(onboarding),
      alive_(dynamic_cast<QObject*>(&onboarding)) {
  reducesMotion = desktopInterfaceDisablesAnimations;
  // A card hidden for an arrival shows again when the controller goes.
  if (alive_) connect(alive_, &QObject::destroyed, this, [this] { card_.clearMask(); });
  card.installEventFilter(this);
  onboarding.watchModuleChooser(this, [this] { follow(); });
  // Takes up an arrival that is already under way when the card is made.
  follow();
}

ModuleCardArrival::~ModuleCardArrival() = default;

bool ModuleCardArrival::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &card_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Show)) {
    report();
    // A resize in mid-reveal moves the end value; otherwise the reveal would stop at the old
    // height and the rest would appear at a jump.
    if (revealing_ && event->type() == QEvent::Resize) revealing_->setEndValue(card_.height());
  }
  return QObject::eventFilter(watched, event);
}

void ModuleCardArrival::report() {
  if (!alive_ || !onboarding_.isChoosingModules() || !card_.isVisible()) return;
  onboarding_.reportModuleFrame(module_, QRectF(QRect(card_.mapToGlobal(QPoint(0, 0)), card_.size())));
}

void ModuleCardArrival::follow() {
  if (!alive_) return;
  const bool arriving = onboarding_.isChoosingModules() && onboarding_.isArriving(module_);
  if (arriving) {
    // A reveal still running would replace the hidden mask at its next tick. With none running the
    // pointer is null and the delete does nothing.
    delete revealing_.data();
    hidden_ = true;
    card_.setMask(hiddenMask());
    report();
    return;
  }
  // Reads and resets in one step, so a further call during a reveal neither restarts it nor cuts
  // it short.
  if (!std::exchange(hidden_, false)) return;
  if (!onboarding_.isChoosingModules() || (reducesMotion && reducesMotion())) {
    card_.clearMask();
    return;
  }
  reveal();
}

void ModuleCardArrival::reveal() {
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(revealMs);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(0);
  animation->setEndValue(card_.height());
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const int height = value.toInt();
    // With the quadratic curve a 200 pixel card shows its top 25 rows after a quarter of the time
    // and 100 after half.
    card_.setMask(height > 0 ? QRegion(0, 0, card_.width(), height) : hiddenMask());
  });
  connect(animation, &QVariantAnimation::finished, this, [this] { card_.clearMask(); });
  revealing_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace Orvanta
