/*
 * Shows one tracker's runtime state and tells that runtime whether the view can be seen. build
 * makes the rows, and showState refills them when the runtime's status, cache or busy signal
 * fires, the token text changes or a token operation ends. Visibility takes a separate path:
 * events from the view, its ancestors and the platform window lead to one delayed
 * evaluateVisibility, which reports changes under this view's presentation id. Storing a token
 * runs as a coroutine that shares ownership of the runtime, so it can outlast the view.
 */
#include "app/created-modules/trackers/views/ModuleTrackerView.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/platform/text/LocalDateText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/created-modules/trackers/views/ModuleConnectionWidgets.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

ModuleTrackerView::ModuleTrackerView(std::shared_ptr<ModuleTrackerLive> runtime, ModuleTrackerViewOptions options,
                                     QWidget* parent)
    : QWidget(parent), runtime_(std::move(runtime)), options_(std::move(options)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("moduleTrackerView"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(5);
  build();
  for (auto signal : {&ModuleTrackerLive::statusChanged, &ModuleTrackerLive::cacheChanged,
                      &ModuleTrackerLive::busyChanged})
    connect(runtime_.get(), signal, this, &ModuleTrackerView::showState);
  showState();
}

// The runtime is shared and may live on, so the id is withdrawn here; otherwise it could stay
// marked as visible after the view is gone.
ModuleTrackerView::~ModuleTrackerView() { runtime_->setPresentation(presentation_, false); }

// Colours and fonts are fixed when the rows are made, so a change rebuilds them. The typed token
// and the expanded state are read first and put back afterwards, because the old field and group
// go with the old rows.
void ModuleTrackerView::setAppearance(const QColor& ink, double fontScale) {
  if (options_.ink == ink && options_.fontScale == fontScale) return;
  options_.ink = ink;
  options_.fontScale = fontScale;
  const QString typed = tokenField_ ? tokenField_->text() : QString();
  auto* group = findChild<ModuleCreatorDisclosure*>(QStringLiteral("trackerToken"));
  const bool tokenOpen = group && group->isExpanded();
  clearModuleColumn(layout_);
  value_ = nullptr;
  tokenField_ = nullptr;
  // Forgetting the shown list makes showSources fill the new, empty column; an equal list would be
  // skipped.
  shownSources_.clear();
  build();
  if (tokenField_) {
    tokenField_->setText(typed);
    findChild<ModuleCreatorDisclosure*>(QStringLiteral("trackerToken"))->setExpanded(tokenOpen);
  }
  showState();
}

// Hides QWidget::font, hence the qualified call. A request for 10 points at a scale of 1.5 gives
// 15.
QFont ModuleTrackerView::font(double points) const {
  QFont scaled = QWidget::font();
  setLayoutPointSize(scaled, points * options_.fontScale);
  return scaled;
}

bool ModuleTrackerView::event(QEvent* event) {
  // A typed but unsaved token goes when the view leaves the screen (not when
  // the window is only minimised).
  if (event->type() == QEvent::Hide && !event->spontaneous() && tokenField_) tokenField_->clear();
  // The look is queued before the base class handles the event and runs from the event loop
  // afterwards, when the new geometry is in place.
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::ParentChange:
      scheduleEvaluation();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

// Sees the events of the ancestors and of the platform window. It watches without consuming: the
// base result is returned, so the watched object still handles its event.
bool ModuleTrackerView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
    case QEvent::Close:
      scheduleEvaluation();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Collapses a burst: the first call arms a zero timer and later ones return until it fires, so ten
// moves in one pass lead to one evaluation.
void ModuleTrackerView::scheduleEvaluation() {
  if (std::exchange(evaluationPending_, true)) return;
  QTimer::singleShot(0, this, [this] {
    // Cleared first, so an event raised during the evaluation can queue another.
    evaluationPending_ = false;
    evaluateVisibility();
  });
}

// Keeps this view's filter on its parents up to and including the window. It runs at the start of
// each evaluation, so a view given a new parent picks up its new chain.
void ModuleTrackerView::watchAncestors() {
  QList<QPointer<QWidget>> chain;
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    chain.append(ancestor);
    if (ancestor->isWindow()) break;
  }
  if (chain == watchedAncestors_) return;
  // An ancestor destroyed meanwhile reads as null here, and its filter went with it.
  for (const auto& ancestor : std::as_const(watchedAncestors_))
    if (ancestor) ancestor->removeEventFilter(this);
  for (const auto& ancestor : std::as_const(chain)) ancestor->installEventFilter(this);
  watchedAncestors_ = std::move(chain);
}

void ModuleTrackerView::evaluateVisibility() {
  watchAncestors();
  QWidget* window = this->window();
  QWindow* handle = window ? window->windowHandle() : nullptr;
  // The platform window may not exist yet or may be replaced, so the filter moves with the handle.
  if (handle != watchedHandle_) {
    if (watchedHandle_) watchedHandle_->removeEventFilter(this);
    watchedHandle_ = handle;
    if (handle) handle->installEventFilter(this);
  }
  // isVisible alone stays true for a view scrolled out of its area; the empty visible region
  // covers that case, and isExposed covers a window that the platform does not show.
  const bool visible = window && window->windowHandle() && window->windowHandle()->isExposed() &&
                       !window->isMinimized() && isVisible() && !visibleRegion().isEmpty();
  // reported_ starts empty, and an empty optional equals neither bool, so the first look is
  // reported even when it is false.
  if (reported_ == visible) return;
  reported_ = visible;
  runtime_->setPresentation(presentation_, visible);
}

void ModuleTrackerView::build() {
  const QColor secondary = hoverForegroundColor(withAlpha(options_.ink, 0.6), false, false, true,
                                                options_.ink.lightnessF() > 0.5);
  if (options_.showsValue) {
    value_ = plainTextLabel(QString(), font(12), options_.ink, this);
    value_->setObjectName(QStringLiteral("trackerValue"));
    layout_->addWidget(value_);
  }
  sources_ = new QWidget(this);
  sourcesLayout_ = new QVBoxLayout(sources_);
  sourcesLayout_->setContentsMargins(0, 0, 0, 0);
  sourcesLayout_->setSpacing(5);
  layout_->addWidget(sources_);
  updated_ = plainTextLabel(QString(), font(10), secondary, this);
  updated_->setObjectName(QStringLiteral("trackerUpdated"));
  layout_->addWidget(updated_);
  status_ = plainTextLabel(QString(), font(10), secondary, this);
  status_->setObjectName(QStringLiteral("trackerStatus"));
  layout_->addWidget(status_);
  auto* controls = new QWidget(this);
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  auto* interval = plainTextLabel(runtime_->scheduleDescription(), font(10), secondary, controls);
  interval->setObjectName(QStringLiteral("trackerInterval"));
  row->addWidget(interval);
  row->addStretch(1);
  // Plain hover buttons in the row's 10-point font; the symbol grows with it.
  const auto rowButton = [&](const QString& text, const QString& name) {
    auto* button = new HoverButton(text, controls);
    button->setObjectName(name);
    button->setFont(font(10));
    button->setLightInk(options_.ink.lightnessF() > 0.5);
    button->setSymbolSize(scaledSymbolSide(10, options_.fontScale));
    button->setCursor(Qt::PointingHandCursor);
    return button;
  };
  refresh_ = rowButton(QString(), QStringLiteral("trackerRefresh"));
  refresh_->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
  refresh_->setToolTip(tr("Refresh within source limits"));
  refresh_->setAccessibleName(tr("Refresh tracker"));
  connect(refresh_, &QAbstractButton::clicked, this, [runtime = runtime_] { startCreatorOperation(runtime->refresh()); });
  row->addWidget(refresh_);
  pause_ = rowButton(tr("Pause"), QStringLiteral("trackerPause"));
  connect(pause_, &QAbstractButton::clicked, this,
          [runtime = runtime_] { startCreatorOperation(runtime->setPaused(!runtime->isPaused())); });
  row->addWidget(pause_);
  layout_->addWidget(controls);
  searchNote_ = plainTextLabel(tr("AI search · up to 2 lookups per day · uses credits or your personal key"),
                               font(10), secondary, this);
  searchNote_->setObjectName(QStringLiteral("trackerSearchNote"));
  layout_->addWidget(searchNote_);
  const auto& connection = runtime_->component().connection;
  // For such a tracker tokenField_ stays null, and other methods take that as the sign that the
  // whole token group is missing.
  if (!connection || !connection->requiresToken) return;
  auto* group = new ModuleCreatorDisclosure(tr("Connection token"), font(10), options_.ink, this);
  group->setObjectName(QStringLiteral("trackerToken"));
  tokenField_ = new QLineEdit(group->content());
  tokenField_->setObjectName(QStringLiteral("tokenField"));
  tokenField_->setEchoMode(QLineEdit::Password);
  tokenField_->setPlaceholderText(tr("Bearer token"));
  tokenField_->setFont(font(10));
  group->contentLayout()->addWidget(tokenField_);
  group->contentLayout()->addWidget(plainTextLabel(tr("Stored only in this computer’s keyring; sent only to this API."),
                                                   font(10), options_.ink, group->content()));
  tokenError_ = plainTextLabel(QString(), font(10), options_.ink, group->content());
  tokenError_->setObjectName(QStringLiteral("tokenError"));
  tokenError_->hide();
  group->contentLayout()->addWidget(tokenError_);
  auto* buttons = new QHBoxLayout;
  save_ = moduleNamedButton(tr("Save token"), QStringLiteral("saveToken"), group->content());
  forget_ = moduleNamedButton(tr("Forget token"), QStringLiteral("forgetToken"), group->content());
  save_->setFont(font(10));
  forget_->setFont(font(10));
  connect(tokenField_, &QLineEdit::textChanged, this, [this] { showState(); });
  connect(save_, &QPushButton::clicked, this, [this] { storeToken(false); });
  connect(forget_, &QPushButton::clicked, this, [this] { storeToken(true); });
  buttons->addWidget(save_);
  buttons->addWidget(forget_);
  buttons->addStretch(1);
  group->contentLayout()->addLayout(buttons);
  layout_->addWidget(group);
}

// Replaces the links when the list differs from the one on show; busy and status changes thus
// leave them in place. Title and address go into the text through one arg call, so percent escapes
// in the address are not taken for placeholders.
void ModuleTrackerView::showSources(const QList<ModuleTrackerSource>& sources) {
  if (shownSources_ == sources) return;
  shownSources_ = sources;
  clearModuleColumn(sourcesLayout_);
  for (const auto& source : sources) {
    const auto url = validateConnectionURL(source.url);
    if (!url) continue;
    // The title is outside text: escaped, and only a checked address links.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(url->toString(QUrl::FullyEncoded).toHtmlEscaped(), source.title.toHtmlEscaped()),
                            sources_);
    link->setObjectName(QStringLiteral("trackerSource"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setFont(font(10));
    link->setWordWrap(true);
    sourcesLayout_->addWidget(link);
  }
  // Counts the links made, not the sources: if two sources both fail the check, the column is
  // hidden.
  sources_->setVisible(sourcesLayout_->count() > 0);
}

// Derives the changeable parts from the current runtime state instead of from a signal's data, so
// it can be called at any time after build, and repeated calls give the same result.
void ModuleTrackerView::showState() {
  const auto& state = runtime_->state();
  const bool busy = runtime_->busy();
  if (value_) {
    const QString value = state.result ? state.result->value : QString();
    value_->setText(value.isEmpty() ? (busy ? tr("Loading…") : tr("No data yet")) : value);
    value_->setTextInteractionFlags(value.isEmpty() ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
  }
  showSources(state.result ? state.result->sources : QList<ModuleTrackerSource>());
  if (state.updatedAt) {
    const auto updated = QDateTime::fromMSecsSinceEpoch(
        std::llround(std::chrono::duration<double, std::milli>(state.updatedAt->time_since_epoch()).count()));
    updated_->setText(tr("Updated ") + abbreviatedDateShortTimeText(updated));
  }
  updated_->setVisible(state.updatedAt.has_value());
  status_->setText(runtime_->status());
  status_->setVisible(!runtime_->status().isEmpty());
  refresh_->setEnabled(!busy && !state.paused);
  pause_->setText(state.paused ? tr("Resume") : tr("Pause"));
  searchNote_->setVisible(runtime_->usesSearch());
  if (!tokenField_) return;
  tokenError_->setText(tokenErrorText_);
  tokenError_->setVisible(!tokenErrorText_.isEmpty());
  save_->setEnabled(!tokenField_->text().isEmpty() && !busy);
  forget_->setEnabled(!busy);
}

// Saves the typed token, or forgets the stored one by passing an empty text to the same store
// call.
void ModuleTrackerView::storeToken(bool forget) {
  const QString token = forget ? QString() : tokenField_->text();
  // Emptied after reading and whatever the outcome, so the token does not linger in the field. A
  // change here fires textChanged and through it showState.
  tokenField_->clear();
  const auto account = ModuleConnectionTokens::account(runtime_->moduleID(), runtime_->component());
  if (!account || !options_.tokens) {
    tokenErrorText_ =
        account ? tr("Cannot read the connection token from the desktop's keyring.") : account.error().message;
    showState();
    return;
  }
  // Takes its data as parameters and captures nothing: a coroutine copies its parameters into its
  // frame, while captures would be gone with this local lambda.
  auto saving = [](QPointer<ModuleTrackerView> self, std::shared_ptr<ModuleTrackerLive> runtime,
                   std::shared_ptr<ModuleConnectionTokens> tokens, QString token, QString account) -> QCoro::Task<void> {
    auto storing = tokens->store(token, account);
    const auto stored = co_await std::move(storing);
    // The view may have closed during the wait; the outcome still reaches the runtime below.
    if (self) {
      self->tokenErrorText_ = stored ? QString() : stored.error().message;
      self->showState();
    }
    // A saved token resumes the tracker, a forgotten one pauses it.
    if (stored) {
      auto pausing = runtime->setPaused(token.isEmpty());
      co_await std::move(pausing);
    }
  };
  startCreatorOperation(saving(QPointer(this), runtime_, options_.tokens, token, *account));
}

}  // namespace Orvanta
