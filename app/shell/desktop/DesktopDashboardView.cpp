#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/DesktopLaunchReveal.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/platform/threads/SeparateArenaWorker.h"
#include "app/model/AppModel.h"
#include "app/shell/updates/AppUpdateController.h"
#include "app/kit/controls/ContentShadow.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/shell/desktop/DesktopStackLane.h"
#include "app/shell/desktop/DesktopStackTintBackdrop.h"
#include "app/shell/desktop/DesktopUpdateButton.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/FirstFrame.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/cards/CreatedModuleDesktopCard.h"
#include "app/kit/cards/CreatedModuleReorderFrame.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModuleCardArrival.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/model/ModuleMenu.h"

namespace Orvanta {

namespace {
constexpr int padding = 14;
constexpr int sectionSpacing = 12;
constexpr int headerHeight = 20;
constexpr int stackWidth = 330;
// Half the stack spacing: a card's drop area reaches into the gaps around it.
constexpr int zoneOverhang = sectionSpacing / 2;

QList<CreatedModule> desktopCreatedModules(const AppModel& model) {
  return model.moduleCreator() ? model.moduleCreator()->desktopModules() : QList<CreatedModule>();
}

// Runs a library write to its end; `done` runs on the main thread after it
// unless the column has gone.
QCoro::Task<void> runLibraryWrite(QCoro::Task<void> write, QPointer<QObject> owner, std::function<void()> done) {
  co_await write;
  if (owner && done) done();
}

// Not awaited: the coroutine's frame ends with it.
void startLibraryWrite(QCoro::Task<void> write, QObject* owner, std::function<void()> done = {}) {
  [[maybe_unused]] auto running = runLibraryWrite(std::move(write), owner, std::move(done));
}

}  // namespace

DesktopDashboardView::DesktopDashboardView(AppModel& model, DesktopSide side, DesktopDisplayContext displayContext,
                                           QString displayID, double maximumPanelHeight,
                                           std::function<void(double)> onContentHeightChange, QWidget* parent,
                                           ViewMaking viewMaking)
    : QWidget(parent),
      model_(model),
      side_(side),
      displayContext_(displayContext),
      displayID_(std::move(displayID)),
      maximumPanelHeight_(maximumPanelHeight),
      onContentHeightChange_(std::move(onContentHeightChange)),
      viewMaking_(viewMaking),
      viewTurn_(new QTimer(this)) {
  viewTurn_->setSingleShot(true);
  viewTurn_->setInterval(0);
  connect(viewTurn_, &QTimer::timeout, this, &DesktopDashboardView::makeNextView);
  setObjectName(QStringLiteral("desktopDashboard.") + rawValueString(side));
  setAccessibleName(tr("Orvanta desktop dashboard"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(static_cast<int>(desktopColumnWidth));

  auto* layout = new QVBoxLayout(this);
  columnLayout_ = layout;
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(sectionSpacing);

  header_ = new WindowDragArea(this);
  header_->setFixedHeight(headerHeight);
  header_->onDragBegan = [this](QWidget*) {
    if (model_.desktopColumnDragBeganHandler) model_.desktopColumnDragBeganHandler(side_, displayID_);
  };
  header_->onDragEnded = [this](QWidget*) {
    if (model_.desktopColumnDragEndedHandler) model_.desktopColumnDragEndedHandler(side_, displayID_);
  };
  buildHeader();
  layout->addWidget(header_);
  updateBadge_ = new DesktopUpdateButton(AppUpdateController::shared(), model.tessarineThemeColor(),
                                         tr("UPDATE"), this);
  updateBadge_->setFixedWidth(stackWidth);
  updateBadge_->hide();
  layout->addWidget(updateBadge_);
  connect(&AppUpdateController::shared(), &AppUpdateController::availableVersionChanged, this,
          &DesktopDashboardView::refreshUpdateBadge);
  pausedNotice_ = new QLabel(this);
  pausedNotice_->setObjectName(QStringLiteral("createdModulesPausedNotice"));
  pausedNotice_->setTextFormat(Qt::PlainText);
  pausedNotice_->setWordWrap(true);
  pausedNotice_->setFixedWidth(stackWidth);
  pausedNotice_->setContentsMargins(4, 0, 4, 0);
  pausedNotice_->hide();
  layout->addWidget(pausedNotice_);

  scroll_ = new QScrollArea(this);
  // Tab goes through the cards' controls; the frame itself shows nothing focused.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setFixedWidth(stackWidth);
  stack_ = new QWidget();
  stack_->setObjectName(QStringLiteral("moduleStack"));
  stack_->setAttribute(Qt::WA_TranslucentBackground);
  stack_->setAcceptDrops(true);
  stack_->installEventFilter(this);
  stackLayout_ = new QVBoxLayout(stack_);
  stackLayout_->setContentsMargins(0, 0, 0, 0);
  stackLayout_->setSpacing(sectionSpacing);
  stackLayout_->setSizeConstraint(QLayout::SetMinAndMaxSize);
  lane_ = new DesktopStackLane(stack_);
  lane_->populateMenu = [this](QMenu& menu) { populateAddModuleMenu(menu); };
  dropMarker_ = new DesktopDropMarker(stack_);
  dropMarker_->setObjectName(QStringLiteral("cardDropMarker"));
  laneMarker_ = new DesktopDropMarker(stack_);
  laneMarker_->setObjectName(QStringLiteral("laneDropMarker"));
  // The lane ends even an empty stack.
  stackLayout_->addWidget(lane_);
  stackLayout_->addSpacing(0);
  // A short stack keeps its rows' heights; the space is left below them.
  stackLayout_->addStretch(1);
  scroll_->setWidget(stack_);
  makeSeeThrough(*scroll_);
  layout->addWidget(scroll_, 1);
  layout->addStretch(0);

  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopDashboardView::applyAppearance);
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, &DesktopDashboardView::applyAppearance);
  // The column's content takes the text size before the cards read it.
  applyingAppFontSize(*this, model.appFontSize());
  connect(&model, &AppModel::appFontSizeChanged, this, [this] {
    applyingAppFontSize(*this, model_.appFontSize());
    applyAppearance();
  });
  connect(&model, &AppModel::isVoiceOnboardingDesktopChanged, this, &DesktopDashboardView::applyAppearance);
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &DesktopDashboardView::applyAppearance);
  connect(&model, &AppModel::pinsAIChatInputToStackBottomChanged, this, &DesktopDashboardView::reload);
  for (auto signal : {&AppModel::desktopWallpaperTintStyleChanged, &AppModel::desktopWallpaperTintScopeChanged,
                      &AppModel::desktopWallpaperTintOpacityChanged}) {
    connect(&model, signal, this, qOverload<>(&QWidget::update));
  }
  for (auto signal : {&AppModel::desktopPresetNamesChanged, &AppModel::activeDesktopPresetIndexChanged,
                      &AppModel::externalDesktopPresetIndexChanged, &AppModel::desktopReorderingControlSideChanged,
                      &AppModel::desktopDisplayModeChanged}) {
    connect(&model, signal, this, &DesktopDashboardView::refreshHeader);
  }
  connect(&model, &AppModel::isReorderingDesktopModulesChanged, this, [this] {
    if (!model_.isReorderingDesktopModules()) {
      targetedModule_.reset();
      targetedPosition_.reset();
      laneIsTargeted_ = false;
      enteredZone_.reset();
    }
    lane_->setVisible(model_.isReorderingDesktopModules());
    refreshHeader();
    refreshArrangementFeedback();
    scheduleReport();
  });
  connect(&DesktopArrangementDragLoop::shared(), &DesktopArrangementDragLoop::finished, this, [this] {
    if (!reloadAfterDrag_) return;
    reloadAfterDrag_ = false;
    reload();
  });
  connect(&model, &AppModel::desktopModuleRevealRequested, this,
          [this](DesktopModule module) { revealEntry(rawValueString(module)); });
  // The keyboard reaches a card below the visible part: the stack follows the focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* focused) {
    if (focused && stack_->isAncestorOf(focused)) scroll_->ensureWidgetVisible(focused, 0, sectionSpacing);
  });
  // A scroll (the wheel, a reveal, the focus) moves the stack and none of its
  // cards: while the chooser follows them, each tells it where it stands now.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    const auto* onboarding = existingDesktopOnboardingController();
    if (!onboarding || !onboarding->isChoosingModules()) return;
    for (auto* arrival : stack_->findChildren<ModuleCardArrival*>()) arrival->report();
  });
  lane_->setVisible(model_.isReorderingDesktopModules());
  applyAppearance();
  reload();
  // The stacks need the installed created modules: their library loads once,
  // and its change handler lays the stacks out again.
  if (auto* library = model_.moduleCreator()) startLibraryWrite(library->loadLibraryIfNeeded(true), this);
}

void DesktopDashboardView::setPanelHeights(double maximumPanelHeight, std::optional<double> panelHeight) {
  maximumPanelHeight_ = maximumPanelHeight;
  panelHeight_ = panelHeight;
  const double height = panelHeight_.value_or(
      desktopPanelSize(model_, side_, displayContext_, maximumPanelHeight_, std::nullopt, std::nullopt).height());
  setFixedHeight(static_cast<int>(std::ceil(height)));
}

DesktopArrangement DesktopDashboardView::currentArrangement() const {
  const auto layout = model_.desktopLayout(displayContext_);
  const auto created = desktopCreatedModules(model_);
  DesktopArrangement arrangement;
  for (auto side : {DesktopSide::left, DesktopSide::right}) {
    // A detached chat keeps its place: the stacks are written back whole.
    DesktopModuleOrder builtIn;
    for (auto module : layout.moduleOrder) {
      if (module == DesktopModule::rorirEvizar || !layout.isVisible(module) || layout.side(module) != side) continue;
      if (!builtIn.contains(module)) builtIn.append(module);
    }
    arrangement[side] = DesktopModuleDrop::arrangement(side, builtIn, created);
  }
  return arrangement;
}

QStringList DesktopDashboardView::entryIDs() const { return currentArrangement()[side_]; }

void DesktopDashboardView::reload() {
  if (DesktopArrangementDragLoop::shared().isRunning()) {
    reloadAfterDrag_ = true;
    return;
  }
  if (rebuilding_) {
    reloadAfterRebuild_ = true;
    return;
  }
  // The entries that show a card: built-in kinds (a detached chat left out)
  // and the created modules placed on the desktop.
  const auto created = desktopCreatedModules(model_);
  QStringList entries;
  for (const auto& entry : entryIDs()) {
    const auto module = entryModule(entry);
    if (module && *module == DesktopModule::aiChat && model_.aiChatIsDetached()) continue;
    if (!module && std::none_of(created.cbegin(), created.cend(), [&](const auto& m) {
          return createdModuleIdentifier(m.id) == entry;
        }))
      continue;
    entries.append(entry);
  }
  if (const auto* library = model_.moduleCreator(); library && library->loaded()) {
    QSet<QUuid> installed;
    for (const auto& module : library->document().installed) installed.insert(module.id);
    if (knownInstalled_) {
      for (const auto& module : created)
        if (!knownInstalled_->contains(module.id) && entries.contains(createdModuleIdentifier(module.id)))
          pendingReveal_ = createdModuleIdentifier(module.id);
    }
    knownInstalled_ = std::move(installed);
  }
  // Only a change of the entries rebuilds the stack; a library save that keeps
  // them (a counter step, a revision) reaches the created cards in place.
  if (entries != shownEntries_ || pinsChatControls(entries) != shownPinnedChat_) {
    rebuilding_ = true;
    rebuildCards(entries, created);
    rebuilding_ = false;
  } else if (created != shownCreated_) {
    updateCreatedCards(created);
  }
  refreshControlSide();
  refreshPausedNotice();
  refreshArrangementFeedback();
  scheduleReport();
  if (pendingReveal_) revealEntry(*pendingReveal_);
  if (std::exchange(reloadAfterRebuild_, false)) reload();
}

void DesktopDashboardView::paintEvent(QPaintEvent*) {
  if (model_.desktopWallpaperTintScope() != DesktopWallpaperTintScope::moduleStacks) return;
  const TintBackdropKey key{size(), devicePixelRatioF(), model_.desktopWallpaperTintStyle(),
                            model_.desktopWallpaperTintOpacity()};
  if (key != tintBackdropKey_) {
    tintBackdrop_ = stackTintBackdrop(key.size, key.ratio, key.style, key.opacity);
    tintBackdropKey_ = key;
  }
  if (tintBackdrop_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), tintBackdrop_);
}

void DesktopDashboardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!std::exchange(launchRevealIsComplete_, true)) playLaunchReveal();
  if (!std::exchange(viewsAwaitFirstFrame_, false)) return;
  // A shown column paints its frame first; one never shown makes its views
  // on the turns its timer gives.
  viewTurn_->stop();
  afterFirstFrame({window()}, this, [this] { makeViewsOverTurns(); });
}

void DesktopDashboardView::playLaunchReveal() {
  if (!launchReveal_) {
    launchReveal_ = new DesktopLaunchReveal(
        *this,
        [this] {
          std::vector<DesktopRevealSection> sections{{header_, 0}};
          // A row's place among the column's built-in modules; created rows
          // are no module of the list and come in first.
          const QStringList modules = shownModuleEntries();
          const QString chat = rawValueString(DesktopModule::aiChat);
          for (int at = 0; at < stackLayout_->count(); ++at) {
            QWidget* row = stackLayout_->itemAt(at)->widget();
            if (!row || row == lane_) continue;
            QString entry;
            if (const auto* card = qobject_cast<ModuleCard*>(row)) entry = card->entryID();
            sections.push_back({row, static_cast<int>(modules.indexOf(entry)) + 1});
          }
          if (pinnedControls_) sections.push_back({pinnedControls_, static_cast<int>(modules.indexOf(chat)) + 1});
          return sections;
        },
        [this] { return static_cast<int>(shownModuleEntries().size()); });
    launchReveal_->keepsPlaces = [this] { return model_.isReorderingDesktopModules(); };
    launchReveal_->isReady = [this] {
      return waitingRows_.isEmpty() && std::ranges::all_of(cards_, [](const ModuleCard* card) { return card->hasView(); });
    };
  }
  launchReveal_->play();
}

QStringList DesktopDashboardView::shownModuleEntries() const {
  QStringList modules;
  for (const auto& entry : shownEntries_) {
    if (entryModule(entry)) modules.append(entry);
  }
  return modules;
}

void DesktopDashboardView::revealEntry(const QString& entryID) {
  pendingReveal_ = entryID;
  // After the layout pass that may make its card.
  QTimer::singleShot(0, this, &DesktopDashboardView::applyReveal);
}

void DesktopDashboardView::applyReveal() {
  if (!pendingReveal_) return;
  if (!entryIDs().contains(*pendingReveal_)) {
    pendingReveal_.reset();
    return;
  }
  const auto made = std::ranges::find_if(cards_, [&](ModuleCard* card) { return card->entryID() == *pendingReveal_; });
  QWidget* card = made != cards_.end() ? *made : createdCards_.value(*pendingReveal_).data();
  // Made over turns: the turn that makes it reveals it.
  if (!card || card->isHidden()) return;
  pendingReveal_.reset();
  stackLayout_->activate();
  const QRect shown(QPoint(0, card->mapTo(stack_, QPoint(0, 0)).y()), card->size());
  auto* bar = scroll_->verticalScrollBar();
  const int visible = scroll_->viewport()->height();
  // Its top first when it is taller than the column shows.
  if (shown.height() >= visible || shown.top() < bar->value()) {
    bar->setValue(shown.top());
  } else if (shown.bottom() >= bar->value() + visible) {
    bar->setValue(shown.bottom() + 1 - visible);
  }
}

void DesktopDashboardView::makeViewsOverTurns() {
  for (auto* card : cards_) {
    if (card->hasView()) continue;
    if (std::ranges::none_of(waitingRows_, [&](const WaitingRow& row) { return row.row == card; })) {
      waitingRows_.append({card, std::nullopt});
    }
  }
  if (waitingRows_.isEmpty()) {
    scheduleReport();
  } else {
    viewTurn_->start();
  }
}

void DesktopDashboardView::makeViewsNow() {
  viewTurn_->stop();
  for (const auto& row : std::exchange(waitingRows_, {})) makeRow(row);
}

void DesktopDashboardView::makeRow(const WaitingRow& waiting) {
  QWidget* row = waiting.row;
  if (!row) return;
  if (waiting.entry) {
    // The card is made in the place its row held.
    auto* card = new ModuleCard(model_, *entryModule(*waiting.entry), stack_);
    setUpCard(*card, *waiting.entry);
    delete stackLayout_->replaceWidget(row, card);
    delete row;
    cards_.append(card);
    row = card;
  } else if (auto* card = qobject_cast<ModuleCard*>(row)) {
    card->makeView();
  }
  row->show();
}

void DesktopDashboardView::setUpCard(ModuleCard& card, const QString& entry) {
  card.setRemoveAction([this, entry] { removeEntry(entry); });
  // The stack's width is fixed: a view asking for more is laid out narrower, never clipped.
  card.setSizePolicy(QSizePolicy::Ignored, card.sizePolicy().verticalPolicy());
}

void DesktopDashboardView::makeNextView() {
  // Rows are made in stack order for a few milliseconds a turn: one a turn
  // left the column waiting behind every other turn's work between them.
  QElapsedTimer turn;
  turn.start();
  while (!waitingRows_.isEmpty() && turn.elapsed() < viewTurnBudgetMs) makeRow(waitingRows_.takeFirst());
  if (!waitingRows_.isEmpty()) {
    viewTurn_->start();
    return;
  }
  // Measured once the whole column has its views.
  scheduleReport();
  applyReveal();
  emit viewsMade();
}

bool DesktopDashboardView::pinsChatControls(const QStringList& entries) const {
  return model_.pinsAIChatInputToStackBottom() && std::any_of(entries.cbegin(), entries.cend(), [](const QString& entry) {
           const auto module = entryModule(entry);
           return module && *module == DesktopModule::aiChat;
         });
}

void DesktopDashboardView::rebuildCards(const QStringList& entries, const QList<CreatedModule>& created) {
  // A card may be rebuilt from inside one of its own button handlers, so the
  // old cards go once control is back in the event loop.
  bool deleted = false;
  const auto retire = [&deleted](QWidget* widget) {
    // Hidden with the focus, a card would hand it to the next stop as the
    // Tab key does, and that stop would show the keyboard's focus ring.
    if (QWidget* focused = QApplication::focusWidget(); focused && widget->isAncestorOf(focused)) focused->clearFocus();
    widget->hide();
    widget->deleteLater();
    deleted = true;
  };
  while (auto* item = stackLayout_->takeAt(0)) {
    if (auto* widget = item->widget(); widget && widget != lane_) retire(widget);
    delete item;
  }
  if (pinnedControls_) {
    columnLayout_->removeWidget(pinnedControls_);
    retire(pinnedControls_);
    pinnedControls_ = nullptr;
  }
  if (deleted) returnFreedMemorySoon();
  cards_.clear();
  createdCards_.clear();
  createdRows_.clear();
  const bool wasMakingViews = !std::exchange(waitingRows_, {}).isEmpty();
  viewTurn_->stop();
  // Where each card starts: made cards by their size, the others by their
  // estimate; created cards count nothing, so a card is never taken for
  // lower than it stands.
  const bool firstCards = !std::exchange(madeCards_, true);
  const bool overTurns = firstCards && viewMaking_ == ViewMaking::overTurns;
  const double visibleStackHeight = maximumPanelHeight_ - headerHeight - 2 * padding;
  const double scale = desktopLayoutScale(model_.appFontSize());
  double top = 0;
  // Made over turns, every row waits, hidden, for the ones above it: a row
  // shows with its view, below the rows already shown, so a shown row never
  // moves for one above it.
  const auto showOrWait = [&](QWidget* row, std::optional<QString> madeLater = std::nullopt) {
    if (!overTurns) {
      // Shown now: in a shown column the layout would show it on a later
      // turn, after the height had been measured without it.
      row->show();
      return;
    }
    row->hide();
    waitingRows_.append({row, std::move(madeLater)});
    viewsAwaitFirstFrame_ = true;
  };
  const auto addRow = [&](QWidget* row, std::optional<QString> madeLater = std::nullopt) {
    stackLayout_->addWidget(row);
    showOrWait(row, std::move(madeLater));
  };
  for (const auto& entry : entries) {
    if (!entryModule(entry)) {
      const auto module = std::find_if(created.cbegin(), created.cend(),
                                       [&](const auto& m) { return createdModuleIdentifier(m.id) == entry; });
      QWidget* card = createdModuleCardView(model_, *module, stack_);
      if (!card) card = new CreatedModuleDesktopCard(model_, *module, stack_);
      card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
      // Its row takes the reorder form a built-in card has.
      auto* row = new CreatedModuleReorderFrame(model_, entry, module->recipe.name, card, stack_);
      row->setRemoveAction([this, entry] { removeEntry(entry); });
      addRow(row);
      createdCards_.insert(entry, card);
      createdRows_.append(row);
      continue;
    }
    if (overTurns) {
      // The card itself is made in its turn: until then an empty row holds its place.
      addRow(new QWidget(stack_), entry);
      continue;
    }
    const DesktopModule module = *entryModule(entry);
    const auto estimate = desktopModuleEstimatedHeight(model_, module);
    auto* card = firstCards && estimate && top >= visibleStackHeight
                     ? new ModuleCard(model_, module, static_cast<int>(std::ceil(estimate.value_or(0) * scale)), stack_)
                     : new ModuleCard(model_, module, stack_);
    if (card->hasView()) {
      // Below the visible part only the order matters: no layout is asked for.
      if (firstCards && top < visibleStackHeight) top += card->sizeHint().height() + sectionSpacing;
    } else {
      viewsAwaitFirstFrame_ = true;
    }
    setUpCard(*card, entry);
    addRow(card);
    cards_.append(card);
  }
  // The chat's composer controls: a section of the column under the scrolling
  // stack, so they stay at its bottom while the cards scroll.
  shownPinnedChat_ = false;
  if (pinsChatControls(entries)) {
    if (QWidget* controls = pinnedChatControls(model_, this)) {
      controls->setFixedWidth(stackWidth);
      controls->setSizePolicy(controls->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
      columnLayout_->insertWidget(columnLayout_->indexOf(scroll_) + 1, controls);
      showOrWait(controls);
      pinnedControls_ = controls;
      shownPinnedChat_ = true;
    }
  }
  stackLayout_->addWidget(lane_);
  // The bottom anchor: one more spacing below the last row. A box layout
  // puts no spacing beside a spacer, so the anchor is that spacing.
  stackLayout_->addSpacing(static_cast<int>(sectionSpacing));
  stackLayout_->addStretch(1);
  dropMarker_->raise();
  laneMarker_->raise();
  shownEntries_ = entries;
  shownCreated_ = created;
  if (!waitingRows_.isEmpty()) {
    viewTurn_->start();
  } else if (wasMakingViews) {
    // The new cards came with their views: the column waits no longer.
    emit viewsMade();
  }
}

void DesktopDashboardView::updateCreatedCards(const QList<CreatedModule>& created) {
  for (const auto& module : created) {
    const auto card = createdCards_.value(createdModuleIdentifier(module.id));
    if (auto* updating = dynamic_cast<CreatedModuleCardUpdating*>(card.data())) updating->setModule(module);
  }
  shownCreated_ = created;
}

void DesktopDashboardView::applyAppearance() {
  const bool dark = model_.desktopChromeIsOnDark();
  // Only a change: showing a shown header lays it out at once, before the
  // column has its cards.
  if (const bool headerShown = !model_.isVoiceOnboardingDesktop(); header_->isHidden() == headerShown) {
    header_->setVisible(headerShown);
  }
  lane_->setAppearance(dark, model_.appFontSize());
  const auto& theme = model_.tessarineThemeColor();
  const QColor accent = QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue));
  dropMarker_->setColor(accent);
  laneMarker_->setColor(accent);
  updateBadge_->setThemeColor(theme);
  updateBadge_->setAppFontSize(model_.appFontSize());
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(dark);
  // The cards paint their surfaces' shadow; their texts and controls take it here.
  shadeStillContent(*this, palette.shadow);
  pausedNotice_->setFont(fixedFont(9 * desktopLayoutScale(model_.appFontSize()), QFont::Normal));
  QPalette noticeColours = pausedNotice_->palette();
  noticeColours.setColor(QPalette::WindowText, withAlpha(palette.ink, 0.78));
  pausedNotice_->setPalette(noticeColours);
  refreshHeader();
  scheduleReport();
}

void DesktopDashboardView::refreshUpdateBadge() {
  const bool shown = AppUpdateController::shared().availableVersion().has_value() && side_ == controlSide() &&
                     !model_.isVoiceOnboardingDesktop();
  if (shown == !updateBadge_->isHidden()) return;
  updateBadge_->setVisible(shown);
  scheduleReport();
}

void DesktopDashboardView::refreshPausedNotice() {
  const auto* library = model_.moduleCreator();
  const QString text = library ? library->pausedNotice() : QString();
  // Created modules stand on the right unless placed on the left; a library
  // that could not be read says so there too.
  bool holdsPaused = !text.isEmpty() && side_ == DesktopSide::right;
  if (library && !text.isEmpty() && !library->document().installed.isEmpty()) {
    const auto& installed = library->document().installed;
    holdsPaused = std::any_of(installed.cbegin(), installed.cend(), [this](const auto& module) {
      return module.visible && module.desktopSide.value_or(DesktopSide::right) == side_;
    });
  }
  const bool shown = holdsPaused && !model_.isVoiceOnboardingDesktop();
  if (pausedNotice_->text() != text) pausedNotice_->setText(text);
  if (shown == !pausedNotice_->isHidden()) return;
  pausedNotice_->setVisible(shown);
  scheduleReport();
}

double DesktopDashboardView::measuredContentHeight() const {
  double height = 0;
  int sections = 0;
  if (!header_->isHidden()) {
    height += headerHeight;
    ++sections;
  }
  if (!updateBadge_->isHidden()) {
    height += updateBadge_->height();
    ++sections;
  }
  if (!pausedNotice_->isHidden()) {
    height += pausedNotice_->heightForWidth(stackWidth);
    ++sections;
  }
  // The whole stack, not its visible part.
  height += stack_->sizeHint().height();
  ++sections;
  if (pinnedControls_ && !pinnedControls_->isHidden()) {
    height += pinnedControls_->sizeHint().height();
    ++sections;
  }
  return std::ceil(height + sectionSpacing * std::max(sections - 1, 0) + 2 * padding);
}

void DesktopDashboardView::scheduleReport() {
  if (reportScheduled_ || !onContentHeightChange_) return;
  reportScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    reportScheduled_ = false;
    // Views still being made report once they all are.
    if (waitingRows_.isEmpty()) reportContentHeight();
  });
}

void DesktopDashboardView::reportContentHeight() {
  stackLayout_->activate();
  if (onContentHeightChange_) onContentHeightChange_(measuredContentHeight());
}

// Drops.

bool DesktopDashboardView::performDrop(const QStringList& dragged, const std::optional<QString>& target,
                                       DesktopModuleDrop::Position position) {
  if (arrangementSavePending_ || dragged.isEmpty()) return false;
  const auto proposed = DesktopModuleDrop::dropping(dragged.first(), target, side_, position, currentArrangement());
  if (!proposed) return false;
  auto* library = model_.moduleCreator();
  const bool createdOnDesktop = library && !library->desktopModules().isEmpty();
  // Their places could not be saved now, so nothing moves.
  if (createdOnDesktop && !library->isAvailable()) return false;
  DesktopColumnArrangement builtIn;
  for (const auto& [side, entries] : *proposed) {
    auto& column = builtIn[side];
    for (const auto& entry : entries) {
      if (const auto module = entryModule(entry)) column.append(*module);
    }
  }
  if (!model_.arrangeDesktopColumns(builtIn, displayContext_)) return false;
  if (createdOnDesktop) {
    arrangementSavePending_ = true;
    std::function<void(ModuleCreatorDocument&)> place = [arrangement = *proposed](ModuleCreatorDocument& document) {
      DesktopModuleDrop::applyCreatedPlacement(arrangement, document);
    };
    startLibraryWrite(library->saveDocument(std::move(place)), this, [this] { arrangementSavePending_ = false; });
  }
  targetedModule_.reset();
  targetedPosition_.reset();
  laneIsTargeted_ = false;
  reload();
  return true;
}

bool DesktopDashboardView::pendingDropIsSwap() const {
  const auto dragged = draggedArrangementItemID();
  if (!dragged || !targetedModule_ || !targetedPosition_) return false;
  if (*targetedPosition_ != DesktopModuleDrop::Position::centerAbove &&
      *targetedPosition_ != DesktopModuleDrop::Position::centerBelow) {
    return false;
  }
  return DesktopModuleDrop::areAdjacent(*dragged, *targetedModule_, currentArrangement());
}

bool DesktopDashboardView::dropMarkerIsBelow() const {
  return targetedPosition_ == DesktopModuleDrop::Position::below ||
         targetedPosition_ == DesktopModuleDrop::Position::centerBelow;
}

std::optional<DesktopDashboardView::DropZone> DesktopDashboardView::dropZone(QPoint position) const {
  for (auto* card : cards_) {
    if (card->isHidden()) continue;
    const QRect zone = card->geometry().adjusted(0, -zoneOverhang, 0, zoneOverhang);
    if (zone.contains(position)) return DropZone{card->entryID(), zone};
  }
  for (auto* row : createdRows_) {
    if (row->isHidden()) continue;
    const QRect zone = row->geometry().adjusted(0, -zoneOverhang, 0, zoneOverhang);
    if (zone.contains(position)) return DropZone{row->entryID(), zone};
  }
  if (lane_->isVisible() && lane_->geometry().contains(position)) return DropZone{std::nullopt, lane_->geometry()};
  return std::nullopt;
}

DesktopArrangementDropDelegate DesktopDashboardView::dropDelegate(const DropZone& zone) {
  DesktopArrangementDropDelegate delegate;
  delegate.height = zone.rect.height();
  if (const auto card = zone.card) {
    delegate.update = [this, card](std::optional<DesktopModuleDrop::Position> position) {
      if (position) {
        targetedModule_ = *card;
        targetedPosition_ = position;
      } else if (targetedModule_ == *card) {
        // A zone never clears another card's target.
        targetedModule_.reset();
        targetedPosition_.reset();
      }
      refreshArrangementFeedback();
    };
    delegate.perform = [this, card](const QString& dragged, DesktopModuleDrop::Position position) {
      return performDrop({dragged}, *card, position);
    };
  } else {
    delegate.update = [this](std::optional<DesktopModuleDrop::Position> position) {
      laneIsTargeted_ = position.has_value();
      refreshArrangementFeedback();
    };
    // Wherever it lands on the lane, the entry goes to the end of the stack.
    delegate.perform = [this](const QString& dragged, DesktopModuleDrop::Position) {
      return performDrop({dragged}, std::nullopt, DesktopModuleDrop::Position::above);
    };
  }
  return delegate;
}

bool DesktopDashboardView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stack_) {
    switch (event->type()) {
      // A row shown, hidden or grown after its card was made (a view that
      // fills in later): the column's height follows it.
      case QEvent::LayoutRequest: scheduleReport(); break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::DragLeave:
      case QEvent::Drop: return handleDragEvent(event);
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool DesktopDashboardView::handleDragEvent(QEvent* event) {
  const auto leaveZone = [this] {
    if (const auto zone = std::exchange(enteredZone_, std::nullopt)) dropDelegate(*zone).dropExited();
  };
  if (event->type() == QEvent::DragLeave) {
    leaveZone();
    return true;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const bool acceptable = model_.isReorderingDesktopModules() && isArrangementDragData(drop->mimeData());
  if (!acceptable) {
    leaveZone();
    drop->ignore();
    return true;
  }
  const QPoint position = drop->position().toPoint();
  const auto zone = dropZone(position);
  if (event->type() == QEvent::Drop) {
    bool moved = false;
    if (zone) {
      enteredZone_.reset();
      moved = dropDelegate(*zone).performDrop(position.y() - zone->rect.top());
    } else {
      leaveZone();
    }
    if (moved) {
      drop->setDropAction(Qt::MoveAction);
      drop->accept();
    } else {
      drop->ignore();
    }
    return true;
  }
  if (zone != enteredZone_) {
    leaveZone();
    if (zone) dropDelegate(*zone).dropEntered(position.y() - zone->rect.top());
    enteredZone_ = zone;
  } else if (zone) {
    dropDelegate(*zone).dropUpdated(position.y() - zone->rect.top());
  }
  // Entering must be accepted for the moves to follow, over a gap as well.
  if (event->type() == QEvent::DragEnter || zone) {
    drop->setDropAction(Qt::MoveAction);
    drop->accept();
  } else {
    drop->ignore();
  }
  return true;
}

void DesktopDashboardView::refreshArrangementFeedback() {
  const bool swap = pendingDropIsSwap();
  const auto dragged = draggedArrangementItemID();
  QWidget* marked = nullptr;
  for (auto* card : cards_) {
    const bool targeted = targetedModule_ == card->entryID();
    card->setSwapHighlighted(targeted && swap);
    if (targeted && !swap && dragged != card->entryID()) marked = card;
  }
  for (auto* row : createdRows_) {
    const bool targeted = targetedModule_ == row->entryID();
    row->setSwapHighlighted(targeted && swap);
    if (targeted && !swap && dragged != row->entryID()) marked = row;
  }
  if (marked) {
    const QRect card = marked->geometry();
    const int gapMiddle = dropMarkerIsBelow() ? card.bottom() + 1 + zoneOverhang : card.top() - zoneOverhang;
    // Above the first card the gap lies outside the stack: the marker stays on its edge.
    const int top = std::clamp(gapMiddle - DesktopDropMarker::markerHeight / 2, 0,
                               std::max(stack_->height() - DesktopDropMarker::markerHeight, 0));
    dropMarker_->setGeometry(card.left(), top, card.width(), DesktopDropMarker::markerHeight);
    dropMarker_->show();
    dropMarker_->raise();
  } else {
    dropMarker_->hide();
  }
  lane_->setTargeted(laneIsTargeted_);
  if (laneIsTargeted_ && lane_->isVisible()) {
    const QRect lane = lane_->geometry();
    laneMarker_->setGeometry(lane.left(),
                             std::max(lane.top() - zoneOverhang - DesktopDropMarker::markerHeight / 2, 0),
                             lane.width(), DesktopDropMarker::markerHeight);
    laneMarker_->show();
    laneMarker_->raise();
  } else {
    laneMarker_->hide();
  }
}

// Removing and adding.

void DesktopDashboardView::removeEntry(const QString& entryID) {
  if (const auto module = entryModule(entryID)) model_.setModule(*module, false, displayContext_);
  auto* library = model_.moduleCreator();
  if (!library) return;
  for (const auto& created : library->desktopModules()) {
    if (createdModuleIdentifier(created.id) != entryID) continue;
    if (!library->isAvailable()) return;
    const QUuid id = created.id;
    std::function<void(ModuleCreatorDocument&)> hide = [id](ModuleCreatorDocument& document) {
      for (auto& module : document.installed) {
        if (module.id != id) continue;
        module.visible = false;
        return;
      }
    };
    startLibraryWrite(library->saveDocument(std::move(hide)), this);
    return;
  }
}

DesktopModuleOrder DesktopDashboardView::addableModules() const {
  const auto layout = model_.desktopLayout(displayContext_);
  DesktopModuleOrder offered;
  for (auto module : desktopModuleAllCases()) {
    if (!layout.isVisible(module) || layout.side(module) != side_) offered.append(module);
  }
  return offered;
}

bool DesktopDashboardView::hasHiddenCreatedModules() const {
  if (!model_.moduleCreator()) return false;
  for (const auto& module : model_.moduleCreator()->document().installed) {
    if (!module.visible) return true;
  }
  return false;
}

void DesktopDashboardView::populateAddModuleMenu(QMenu& menu) {
  const auto offered = addableModules();
  for (auto module : offered) {
    menu.addAction(literalMnemonicText(title(module)), this,
                   [this, module] { model_.placeModule(module, side_, displayContext_); });
  }
  if (offered.isEmpty() && !hasHiddenCreatedModules()) menu.addAction(tr("All modules added"))->setEnabled(false);
  auto* library = model_.moduleCreator();
  if (!library) return;
  for (const auto& module : library->document().installed) {
    if (module.visible) continue;
    const QUuid id = module.id;
    auto* action = menu.addAction(literalMnemonicText(module.recipe.name), this, [this, id] {
      auto* current = model_.moduleCreator();
      if (!current) return;
      const DesktopSide side = side_;
      std::function<void(ModuleCreatorDocument&)> show = [id, side](ModuleCreatorDocument& document) {
        DesktopModuleDrop::showCreatedModule(id, side, document);
      };
      startLibraryWrite(current->saveDocument(std::move(show)), this);
    });
    action->setEnabled(library->isAvailable());
  }
}

}  // namespace Orvanta
