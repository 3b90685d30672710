#include "app/created-modules/trackers/views/ModuleTrackerView.h"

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
#include "app/kit/ControlHover.h"
#include "app/kit/DesktopDashboardPalette.h"

namespace Orvanta {

ModuleTrackerView::ModuleTrackerView(std::shared_ptr<ModuleTrackerLive> runtime, ModuleTrackerViewOptions options,
                                     QWidget* parent)
    : QWidget(parent), runtime_(std::move(runtime)), options_(std::move(options)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("moduleTrackerView"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(5);
  for (auto signal : {&ModuleTrackerLive::statusChanged, &ModuleTrackerLive::cacheChanged,
                      &ModuleTrackerLive::busyChanged})
    connect(runtime_.get(), signal, this, &ModuleTrackerView::rebuild);
  rebuild();
}

ModuleTrackerView::~ModuleTrackerView() { runtime_->setPresentation(presentation_, false); }

QFont ModuleTrackerView::font(double points) const {
  QFont scaled = QWidget::font();
  scaled.setPointSizeF(points * options_.fontScale);
  return scaled;
}

bool ModuleTrackerView::event(QEvent* event) {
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

void ModuleTrackerView::scheduleEvaluation() {
  if (std::exchange(evaluationPending_, true)) return;
  QTimer::singleShot(0, this, [this] {
    evaluationPending_ = false;
    evaluateVisibility();
  });
}

void ModuleTrackerView::watchAncestors() {
  QList<QPointer<QWidget>> chain;
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    chain.append(ancestor);
    if (ancestor->isWindow()) break;
  }
  if (chain == watchedAncestors_) return;
  for (const auto& ancestor : std::as_const(watchedAncestors_))
    if (ancestor) ancestor->removeEventFilter(this);
  for (const auto& ancestor : std::as_const(chain)) ancestor->installEventFilter(this);
  watchedAncestors_ = std::move(chain);
}

void ModuleTrackerView::evaluateVisibility() {
  watchAncestors();
  QWidget* window = this->window();
  QWindow* handle = window ? window->windowHandle() : nullptr;
  if (handle != watchedHandle_) {
    if (watchedHandle_) watchedHandle_->removeEventFilter(this);
    watchedHandle_ = handle;
    if (handle) handle->installEventFilter(this);
  }
  const bool visible = window && window->windowHandle() && window->windowHandle()->isExposed() &&
                       !window->isMinimized() && isVisible() && !visibleRegion().isEmpty();
  if (reported_ == visible) return;
  reported_ = visible;
  runtime_->setPresentation(presentation_, visible);
}

void ModuleTrackerView::rebuild() {
  clearModuleColumn(layout_);
  const QColor secondary = hoverForegroundColor(withAlpha(options_.ink, 0.6), false, false, true,
                                                options_.ink.lightnessF() > 0.5);
  const auto& state = runtime_->state();
  const bool busy = runtime_->busy();
  if (options_.showsValue) {
    const QString value = state.result ? state.result->value : QString();
    auto* line = plainTextLabel(value.isEmpty() ? (busy ? tr("Loading…") : tr("No data yet")) : value, font(12),
                                options_.ink, this, !value.isEmpty());
    line->setObjectName(QStringLiteral("trackerValue"));
    layout_->addWidget(line);
  }
  if (state.result) {
    for (const auto& source : state.result->sources) {
      const auto url = validateConnectionURL(source.url);
      if (!url) continue;
      // The title is outside text: escaped, and only a checked address links.
      auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                  .arg(url->toString(QUrl::FullyEncoded).toHtmlEscaped(), source.title.toHtmlEscaped()),
                              this);
      link->setObjectName(QStringLiteral("trackerSource"));
      link->setTextFormat(Qt::RichText);
      link->setOpenExternalLinks(true);
      link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      link->setFont(font(10));
      link->setWordWrap(true);
      layout_->addWidget(link);
    }
  }
  if (state.updatedAt) {
    const auto updated = QDateTime::fromMSecsSinceEpoch(
        std::llround(std::chrono::duration<double, std::milli>(state.updatedAt->time_since_epoch()).count()));
    auto* line = plainTextLabel(tr("Updated ") + QLocale().toString(updated, QLocale::ShortFormat), font(10),
                                secondary, this);
    line->setObjectName(QStringLiteral("trackerUpdated"));
    layout_->addWidget(line);
  }
  if (!runtime_->status().isEmpty()) {
    auto* line = plainTextLabel(runtime_->status(), font(10), secondary, this);
    line->setObjectName(QStringLiteral("trackerStatus"));
    layout_->addWidget(line);
  }
  auto* controls = new QWidget(this);
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  auto* interval = plainTextLabel(runtime_->scheduleDescription(), font(10), secondary, controls);
  interval->setObjectName(QStringLiteral("trackerInterval"));
  row->addWidget(interval);
  row->addStretch(1);
  auto* refresh = moduleNamedButton(QStringLiteral("↻"), QStringLiteral("trackerRefresh"), controls);
  refresh->setToolTip(tr("Refresh within source limits"));
  refresh->setAccessibleName(tr("Refresh tracker"));
  refresh->setEnabled(!busy && !state.paused);
  connect(refresh, &QPushButton::clicked, this, [runtime = runtime_] { startCreatorOperation(runtime->refresh()); });
  row->addWidget(refresh);
  auto* pause = moduleNamedButton(state.paused ? tr("Resume") : tr("Pause"), QStringLiteral("trackerPause"), controls);
  connect(pause, &QPushButton::clicked, this,
          [runtime = runtime_] { startCreatorOperation(runtime->setPaused(!runtime->isPaused())); });
  row->addWidget(pause);
  layout_->addWidget(controls);
  if (runtime_->usesSearch()) {
    auto* note = plainTextLabel(tr("AI search · up to 2 lookups per day · uses credits or your personal key"), font(10),
                                secondary, this);
    note->setObjectName(QStringLiteral("trackerSearchNote"));
    layout_->addWidget(note);
  }
  const auto& connection = runtime_->component().connection;
  if (connection && connection->requiresToken) {
    auto* group = new ModuleCreatorDisclosure(tr("Connection token"), font(10), options_.ink, this);
    group->setObjectName(QStringLiteral("trackerToken"));
    group->setExpanded(tokenGroupOpen_);
    connect(group->header(), &QToolButton::clicked, this, [this, group] { tokenGroupOpen_ = group->isExpanded(); });
    auto* field = new QLineEdit(typedToken_, group->content());
    field->setObjectName(QStringLiteral("tokenField"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(tr("Bearer token"));
    group->contentLayout()->addWidget(field);
    group->contentLayout()->addWidget(
        plainTextLabel(tr("Stored only in this computer’s keyring; sent only to this API."), font(10), options_.ink,
                       group->content()));
    if (!tokenError_.isEmpty()) {
      auto* error = plainTextLabel(tokenError_, font(10), options_.ink, group->content());
      error->setObjectName(QStringLiteral("tokenError"));
      group->contentLayout()->addWidget(error);
    }
    auto* buttons = new QHBoxLayout;
    auto* save = moduleNamedButton(tr("Save token"), QStringLiteral("saveToken"), group->content());
    auto* forget = moduleNamedButton(tr("Forget token"), QStringLiteral("forgetToken"), group->content());
    save->setEnabled(!typedToken_.isEmpty() && !busy);
    forget->setEnabled(!busy);
    connect(field, &QLineEdit::textChanged, this, [this, save, busy](const QString& text) {
      typedToken_ = text;
      save->setEnabled(!text.isEmpty() && !busy);
    });
    connect(save, &QPushButton::clicked, this, [this] { storeToken(false); });
    connect(forget, &QPushButton::clicked, this, [this] { storeToken(true); });
    buttons->addWidget(save);
    buttons->addWidget(forget);
    buttons->addStretch(1);
    group->contentLayout()->addLayout(buttons);
    layout_->addWidget(group);
  }
}

void ModuleTrackerView::storeToken(bool forget) {
  const QString token = forget ? QString() : typedToken_;
  typedToken_.clear();
  const auto account = ModuleConnectionTokens::account(runtime_->moduleID(), runtime_->component());
  if (!account || !options_.tokens) {
    tokenError_ = account ? tr("Cannot read the connection token from the desktop's keyring.") : account.error().message;
    rebuild();
    return;
  }
  auto saving = [](QPointer<ModuleTrackerView> self, std::shared_ptr<ModuleTrackerLive> runtime,
                   std::shared_ptr<ModuleConnectionTokens> tokens, QString token, QString account) -> QCoro::Task<void> {
    auto storing = tokens->store(token, account);
    const auto stored = co_await std::move(storing);
    if (self) {
      self->tokenError_ = stored ? QString() : stored.error().message;
      self->rebuild();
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
