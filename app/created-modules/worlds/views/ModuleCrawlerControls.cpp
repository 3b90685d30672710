/*
 * Shows one of two panes for a module's terrain crawler, one to start it and one to drive it, and
 * passes buttons and keys on to the lander session. game() looks the session up in the application
 * model at each use, and isActive() tells whether its crawler is this module's; keys, focus loss
 * and automatic pausing act on the session only then. Changes come back through the observers set
 * in observeGame, which call refresh to read the state again. A key press reaches the session at
 * once, while the release of a held key waits in releasing_ for a short timer.
 */
#include "app/created-modules/worlds/views/ModuleCrawlerControls.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "app/created-modules/programs/views/ModuleSceneKeys.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {
namespace {

// Longer than the toolkit takes to read a repeat's press after its release,
// short beside a player's reaction.
constexpr int releaseGraceMs = 60;

}  // namespace

// All labels and buttons must exist before restyle() and refresh() run, because both use them
// without a null check.
ModuleCrawlerControls::ModuleCrawlerControls(AppModel& app, QUuid moduleID, double maximumSpeed, AppFontSize fontSize,
                                             QWidget* parent)
    : QWidget(parent), app_(&app), moduleID_(moduleID), maximumSpeed_(maximumSpeed), fontSize_(fontSize) {
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(7);

  activePane_ = new QWidget(this);
  auto* active = new QVBoxLayout(activePane_);
  active->setContentsMargins(0, 0, 0, 0);
  active->setSpacing(7);
  auto* heading = new QHBoxLayout;
  heading->addStretch();
  title_ = plainLabel(activePane_);
  readout_ = plainLabel(activePane_);
  heading->addWidget(title_);
  heading->addSpacing(12);
  heading->addWidget(readout_);
  heading->addStretch();
  active->addLayout(heading);
  auto* buttons = new QHBoxLayout;
  pause_ = new QPushButton(activePane_);
  stop_ = new QPushButton(tr("Stop"), activePane_);
  resetView_ = new QPushButton(tr("Reset view"), activePane_);
  // A click on one of these must also leave the focus where it is: losing it would run
  // focusOutEvent, which lets go of the controls being held.
  for (auto* button : {pause_, stop_, resetView_}) {
    button->setFocusPolicy(Qt::NoFocus);  // Space stays the brake
    buttons->addWidget(button);
  }
  buttons->addStretch();
  active->addLayout(buttons);
  hint_ = plainLabel(activePane_, tr("Click here for keys: ↑/↓ drive · ←/→ steer · Space brake · P pause. Drag "
                                     "terrain to orbit."));
  hint_->setWordWrap(true);
  hint_->installEventFilter(this);
  active->addWidget(hint_);
  layout->addWidget(activePane_);

  idlePane_ = new QWidget(this);
  auto* idle = new QVBoxLayout(idlePane_);
  idle->setContentsMargins(0, 0, 0, 0);
  idle->setSpacing(7);
  about_ = plainLabel(idlePane_, tr("Drives on the shared background terrain. Starting replaces any active "
                                    "terrain vehicle."));
  about_->setWordWrap(true);
  idle->addWidget(about_);
  start_ = new QPushButton(tr("Start crawler"), idlePane_);
  idle->addWidget(start_, 0, Qt::AlignLeft);
  failure_ = plainLabel(idlePane_, crawlerNoSafeStartText);
  failure_->setForegroundRole(QPalette::PlaceholderText);
  failure_->setWordWrap(true);
  idle->addWidget(failure_);
  layout->addWidget(idlePane_);

  restyle();
  // The texts follow the application's text size in place.
  connect(&app, &AppModel::appFontSizeChanged, this, [this] {
    if (!app_ || fontSize_ == app_->appFontSize()) return;
    fontSize_ = app_->appFontSize();
    restyle();
  });

  // One timer serves all waiting keys, and each further release starts it again. With one key let
  // go at 0 ms and another at 40 ms, both releases go out at about 100 ms.
  releaseGrace_.setSingleShot(true);
  releaseGrace_.setInterval(releaseGraceMs);
  connect(&releaseGrace_, &QTimer::timeout, this, &ModuleCrawlerControls::releaseWaitingKeys);

  connect(start_, &QPushButton::clicked, this, &ModuleCrawlerControls::start);
  connect(pause_, &QPushButton::clicked, this, [this] {
    if (auto* session = game()) session->togglePause();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (auto* session = game()) session->dismiss();
  });
  connect(resetView_, &QPushButton::clicked, this, [this] {
    if (auto* session = game()) session->resetView();
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) pauseIfActive();
  });
  observeGame();
  refresh();
}

// Null when the model is gone, has no session, or has one that is not a MoonLanderSession. A true
// isActive() implies a session, which focusOutEvent and pauseIfActive rely on when they use the
// result unchecked.
MoonLanderSession* ModuleCrawlerControls::game() const {
  return app_ ? dynamic_cast<MoonLanderSession*>(app_->moonLander.get()) : nullptr;
}

// Connects a session once: without the comparison each start would add another pair of observers,
// and a single change would refresh several times. Without a session nothing is recorded, so
// start() calls this again once the model has had the chance to install one.
void ModuleCrawlerControls::observeGame() {
  auto* session = game();
  if (session == observed_ || session == nullptr) return;
  observed_ = session;
  session->observe(this, [this] { refresh(); });
  // The rover's frame steps come with the scene's changes: the readout
  // follows them while it drives.
  session->observeScene(this, [this] { refresh(); });
}

void ModuleCrawlerControls::setInk(const QColor& ink) {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ink);
  QColor secondary = ink;
  // The secondary strength scales the ink's own alpha, so an ink at 0.5 gives 0.3 and a
  // translucent ink stays in proportion.
  secondary.setAlphaF(0.6f * ink.alphaF());
  colours.setColor(QPalette::PlaceholderText, secondary);
  setPalette(colours);
}

void ModuleCrawlerControls::restyle() {
  const QFont body = scaledFont(11, fontSize_, QFont::Normal);
  setFont(body);
  // Set on each: under a card's style sheet an inherited font keeps its first size.
  for (QWidget* text : std::initializer_list<QWidget*>{title_, start_, pause_, stop_, resetView_}) text->setFont(body);
  const QFont small = scaledFont(10, fontSize_, QFont::Normal);
  hint_->setFont(small);
  about_->setFont(small);
  readout_->setFont(scaledFont(11, fontSize_, QFont::Normal, FontDesign::standard, true));
}

bool ModuleCrawlerControls::isActive() const {
  const auto* session = game();
  if (!session || !session->isPresented()) return false;
  const auto& crawler = session->terrainCrawler();
  return crawler && crawler->moduleID == moduleID_;
}

// The launch reports no result, so success is read from isActive() afterwards. A failure is
// remembered until the next start, and the closing refresh shows it even when the session
// published no change.
void ModuleCrawlerControls::start() {
  if (!app_) return;
  app_->showTerrainCrawlerWallpaper(moduleID_, maximumSpeed_);
  observeGame();
  const bool active = isActive();
  launchFailed_ = !active;
  if (active) setFocus(Qt::OtherFocusReason);
  refresh();
}

void ModuleCrawlerControls::refresh() {
  const bool active = isActive();
  activePane_->setVisible(active);
  idlePane_->setVisible(!active);
  failure_->setVisible(!active && launchFailed_);
  if (!active) return;
  const auto* session = game();
  // isActive() has just established both the session and its crawler, so neither is tested again
  // here.
  const auto& crawler = *session->terrainCrawler();
  title_->setText(session->isPaused() ? tr("Paused") : crawler.blocked ? tr("Terrain edge or slope limit")
                                                                       : tr("Lunar crawler"));
  // The C library's rounding (half to even on the binary value), as the readout's format has it.
  char readout[64];
  // Ties follow the exact binary value: 1.25 is exact and prints as 1.2, while 0.35 is stored
  // slightly lower and prints as 0.3. A text too long for the buffer is cut off, not written past
  // its end.
  std::snprintf(readout, sizeof readout, "%.1f m/s · %.1f m", crawler.speed, crawler.distance);
  readout_->setText(QString::fromUtf8(readout));
  pause_->setText(session->isPaused() ? tr("Resume") : tr("Pause"));
}

// The hint invites a click, so a press on it moves the focus to this widget, where the key
// handlers are. While the crawler is inactive the press takes its usual course.
bool ModuleCrawlerControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hint_ && event->type() == QEvent::MouseButtonPress && isActive()) {
    setFocus(Qt::MouseFocusReason);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ModuleCrawlerControls::forwardKey(QKeyEvent* event, bool isDown) {
  auto* session = game();
  if (!session || !isActive()) return false;
  const auto name = moduleSceneKeyName(*event);
  const bool handled = session->handleKey(name.value_or(std::string_view{}), isDown);
  if (handled) event->accept();
  // Only presses the session took are recorded. Releases do not remove the key here;
  // releaseWaitingKeys and focusOutEvent do that.
  if (handled && name && isDown) held_.emplace(*name);
  return handled;
}

void ModuleCrawlerControls::releaseWaitingKeys() {
  auto* session = game();
  // The set is emptied before the loop and walked as a separate value, so a session call that
  // leads back to focusOutEvent, which clears releasing_, cannot disturb the iteration.
  for (const std::string& key : std::exchange(releasing_, {})) {
    held_.erase(key);
    if (session && isActive()) session->handleKey(key, false);
  }
}

// A release at 0 ms followed by a press of the same key at 20 ms is taken as a repeat: the waiting
// release is dropped and the session sees another press with no gap in the control. The timer may
// still fire, and then finds nothing for that key.
void ModuleCrawlerControls::keyPressEvent(QKeyEvent* event) {
  // The press of a repeat whose release waits: the key was never let go.
  if (const auto name = moduleSceneKeyName(*event)) {
    if (const auto waiting = releasing_.find(*name); waiting != releasing_.end()) releasing_.erase(waiting);
  }
  if (!forwardKey(event, true)) QWidget::keyPressEvent(event);
}

void ModuleCrawlerControls::keyReleaseEvent(QKeyEvent* event) {
  const auto name = moduleSceneKeyName(*event);
  // A repeat's release is part of the held press.
  if (event->isAutoRepeat() && isActive() && name) {
    event->accept();
    return;
  }
  // A real release of a recorded key is only queued here; releaseWaitingKeys sends it. A key that
  // is not in held_ falls through and its release is forwarded at once.
  if (name && isActive() && held_.contains(*name)) {
    releasing_.emplace(*name);
    releaseGrace_.start();
    event->accept();
    return;
  }
  if (!forwardKey(event, false)) QWidget::keyReleaseEvent(event);
}

// The waiting releases are dropped, not sent, because releaseControls lets go of every control in
// one call. Clearing held_ also means that a key still down when the focus returns does not count
// as held until it is pressed again.
void ModuleCrawlerControls::focusOutEvent(QFocusEvent* event) {
  held_.clear();
  releasing_.clear();
  releaseGrace_.stop();
  if (isActive()) game()->releaseControls();
  QWidget::focusOutEvent(event);
}

// Does nothing when the session carries another module's crawler, so hiding this view does not
// pause a vehicle it did not start.
void ModuleCrawlerControls::pauseIfActive() {
  if (isActive()) game()->pause();
}

void ModuleCrawlerControls::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  pauseIfActive();
}

}  // namespace Orvanta
