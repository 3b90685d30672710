/*
 * Keeps a desktop panel for each wanted pair of screen and side, and sizes, places, shows and
 * stores them. Most changes go through refreshPanels(): it makes or drops panels, fits their
 * heights, lines up the two columns of a screen and then shows or hides them. Dashboards report
 * measured heights back, which starts another refresh until the heights settle. A drag runs from
 * beginColumnDrag() through panelDidMove() to endColumnDrag(), with activelyDraggedKey_ naming the
 * column. Until start() has supplied the model, refreshes do nothing.
 */
#include "app/shell/desktop/DesktopTemperaturePanelController.h"

#include "app/kit/desktop-panels/DesktopWindowType.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"

namespace Orvanta {

namespace {

constexpr std::array<DesktopSide, 2> bothSides{DesktopSide::left, DesktopSide::right};

QString capitalizedSide(DesktopSide side) { return side == DesktopSide::left ? "Left" : "Right"; }

// Differences up to 1e-9 are arithmetic noise and do not count as a move.
bool originDiffers(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) > 1e-9 || std::abs(a.y() - b.y()) > 1e-9; }

// Within half a point of the corner's default inset.
bool atInset(double coordinate, double inset) { return std::abs(coordinate - inset) <= 0.5; }

// The top edge in desktop points (y grows upwards).
double topEdge(const QRectF& frame) { return frame.y() + frame.height(); }

}  // namespace

DesktopTemperaturePanelController::DesktopTemperaturePanelController(UserDefaults& positionDefaults,
                                                                     const ScreenProvider& screens, QObject* parent)
    : QObject(parent), positionDefaults_(positionDefaults), screens_(screens) {}

DesktopTemperaturePanelController::~DesktopTemperaturePanelController() = default;

AppModel* DesktopTemperaturePanelController::model() const { return model_.data(); }

void DesktopTemperaturePanelController::start(AppModel& model, StartScope scope) {
  // A second start is ignored while a model is set.
  if (model_) return;
  model_ = &model;
  firstColumnOnly_ = scope == StartScope::firstColumn;
  refreshPanels();
  // Done after the refresh, because resetPositions() walks the panels that the refresh makes.
  // Removing the flag makes the reset happen once.
  if (positionDefaults_.boolValue(resetPositionKey)) {
    resetPositions(model.desktopCorner());
    positionDefaults_.removeObject(resetPositionKey);
  }
}

void DesktopTemperaturePanelController::showOtherColumns() {
  // Does nothing unless the controller was started with the first column alone, or when called
  // again.
  if (!firstColumnOnly_) return;
  firstColumnOnly_ = false;
  refreshPanels();
}

void DesktopTemperaturePanelController::afterColumnsMade(std::function<void()> work) {
  // The work never runs inside this call: even with no views being made it waits for a later turn
  // of the event loop.
  afterColumnsMade_.push_back(std::move(work));
  runWorkAfterColumnsMade();
}

bool DesktopTemperaturePanelController::isMakingViews() const {
  return std::ranges::any_of(panels_, [](const auto& entry) { return entry.second->dashboard()->isMakingViews(); });
}

void DesktopTemperaturePanelController::runWorkAfterColumnsMade() {
  if (afterColumnsMade_.empty() || isMakingViews()) return;
  // The queue is emptied before its steps run, so work that a step adds forms a new batch. With
  // `this` as context, the timer's call is dropped if the controller is destroyed first.
  QTimer::singleShot(0, this, [work = std::exchange(afterColumnsMade_, {})] {
    for (const auto& step : work) step();
  });
}

void DesktopTemperaturePanelController::stop() {
  hideDragGrid();
  for (auto& [key, panel] : panels_) {
    // Views still being made are finished before the panel hides. Panels and model are kept, so a
    // later setVisible(true) can show the columns again.
    panel->dashboard()->makeViewsNow();
    panel->hide();
  }
}

void DesktopTemperaturePanelController::setVisible(bool visible) {
  // Remembered even before start(), whose refresh ends in orderPanels() and applies it there.
  isVisible_ = visible;
  if (model_) orderPanels();
}

void DesktopTemperaturePanelController::setColumnExtras(const DesktopColumnExtras& extras) {
  extras_ = extras;
  refreshPanels();
}

void DesktopTemperaturePanelController::orderPanels() {
  bool lowered = false;
  for (auto& [key, panel] : panels_) {
    // A panel may exist for a side that holds nothing to show; reconcilePanels() makes both sides
    // and this test decides which are seen.
    if (isVisible_ && desktopColumnIsNeeded(*model_, key.side, key.context, extras_)) {
      // Only a column shown now comes forward: a layout or library change
      // never lifts the shown ones over the user's windows.
      if (!panel->isVisible()) {
        panel->orderFront();
        // Without a window manager it would cover Settings and the rest.
        lowerWithoutWindowManager(*panel);
        lowered = true;
      }
    } else {
      panel->hide();
    }
  }
  // Sent once after the loop, however many panels were shown.
  if (lowered) emit columnsLowered();
  // A column that finished its views, or went while making them.
  runWorkAfterColumnsMade();
}

void DesktopTemperaturePanelController::replayLaunchReveal() {
  for (auto& [key, panel] : panels_) {
    if (panel->isVisible()) panel->dashboard()->playLaunchReveal();
  }
}

std::optional<DesktopScreen> DesktopTemperaturePanelController::screenOf(const TopEdgeMovableDesktopPanel& panel,
                                                                         const DesktopPanelKey& key) const {
  // The screen the panel is on now counts first, then the one in its key, then the main screen.
  // Without any of them the result is empty and callers must cope.
  if (auto screen = panel.desktopScreen()) return screen;
  if (auto screen = screens_.screen(key.screenID)) return screen;
  return screens_.mainScreen();
}

void DesktopTemperaturePanelController::refreshPanels() {
  if (!model_) return;
  reconcilePanels();
  const AppModel& model = *model_;
  for (auto& [key, panel] : panels_) {
    const auto screen = screenOf(*panel, key);
    const double maximumHeight = maximumPanelHeight(screen);
    const QSizeF estimate = desktopPanelSize(model, key.side, key.context, maximumHeight, std::nullopt, std::nullopt,
                                             extras_);
    std::vector<std::optional<double>> measured;
    // Both sides of the same screen and context are gathered, so the fitted height takes the
    // partner's content into account too. A side that is not needed has no say.
    for (auto side : bothSides) {
      if (!desktopColumnIsNeeded(model, side, key.context, extras_)) continue;
      measured.push_back(measuredContentHeight({key.screenID, side, key.context}));
    }
    double height = fittedPanelHeight(estimate.height(), measured, maximumHeight);
    // A column without cards is only as tall as its header until cards may
    // be dragged to it: its window's buffer is shared with the X server.
    if (!model.isReorderingDesktopModules() && extras_.createdModules(key.side) == 0 &&
        !desktopColumnHasBuiltInModules(model, key.side, key.context)) {
      const double own = measuredContentHeight(key).value_or(
          desktopDashboardContentMetrics(model, key.side, key.context, std::nullopt, std::nullopt, extras_).height);
      // The column's own height can lower the fitted one but never raise it.
      height = std::min(height, own);
    }
    auto* dashboard = panel->dashboard();
    // The dashboard is told of its heights only when one of them has changed.
    if (dashboard->maximumPanelHeight() != maximumHeight || dashboard->panelHeight() != height) {
      dashboard->setPanelHeights(maximumHeight, height);
    }
    dashboard->reload();
    const QSizeF size(estimate.width(), height);
    const QRectF current = panel->frame();
    // With no screen there is no area to clamp to: the size is applied, the origin stays and
    // nothing is stored.
    if (!screen) {
      panel->setFrame(QRectF(current.topLeft(), size));
      continue;
    }
    const QRectF area = desktopPanelArea(*screen);
    // From the column's current edges: under a top corner its top edge
    // stays, else its bottom edge.
    const double y = isTop(model.desktopCorner()) ? topEdge(current) - height : current.y();
    const QPointF origin = clampedOrigin(QPointF(current.x(), y), size, area);
    const QRectF target(origin, size);
    // An unchanged frame is neither set nor stored again, so a refresh that alters nothing writes
    // no positions.
    if (target != current) {
      panel->setFrame(target);
      storeColumnOrigin(origin, key.screenID, key);
    }
  }
  // Heights are final by now, so the pairs can be lined up, led by the column on the corner's
  // side.
  alignColumnPairs(side(model.desktopCorner()));
  if (model_) orderPanels();
}

void DesktopTemperaturePanelController::reconcilePanels() {
  AppModel& model = *model_;
  auto targets = desktopScreenTargets(model.desktopDisplayMode(), screens_);
  if (firstColumnOnly_ && targets.size() > 1) targets = targets.first(1);
  // Counts all screens but the primary one, whatever the display mode shows.
  const int externalCount = static_cast<int>(primaryAndOtherScreens(screens_).others.size());
  // Set only on a difference, so that an equal count causes no needless change in the model.
  if (externalCount != model.connectedExternalDisplayCount()) model.setConnectedExternalDisplayCount(externalCount);

  std::vector<DesktopPanelKey> wanted;
  for (const auto& target : targets) {
    // Left comes before right for each screen, and the search for the first column below follows
    // that order.
    for (auto side : bothSides) wanted.push_back({target.id, side, target.context});
  }
  // The first column is one the screen shows, with cards when one has any.
  if (firstColumnOnly_ && !wanted.empty()) {
    const auto shows = [&](const DesktopPanelKey& key) {
      return desktopColumnIsNeeded(model, key.side, key.context, extras_);
    };
    const auto holdsCards = [&](const DesktopPanelKey& key) {
      return shows(key) &&
             (extras_.createdModules(key.side) > 0 || desktopColumnHasBuiltInModules(model, key.side, key.context));
    };
    // Three choices in turn: a shown column with cards, any shown column, the first one wanted. So
    // exactly one key remains, even when no column is needed.
    auto chosen = std::ranges::find_if(wanted, holdsCards);
    if (chosen == wanted.end()) chosen = std::ranges::find_if(wanted, shows);
    wanted = {chosen != wanted.end() ? *chosen : wanted.front()};
  }
  for (auto it = panels_.begin(); it != panels_.end();) {
    if (std::ranges::find(wanted, it->first) != wanted.end()) {
      ++it;
      continue;
    }
    // The panel may be on the stack of a call into it: let it go later.
    it->second->hide();
    // Ownership leaves the map before the entry is erased; otherwise erasing would delete the
    // panel at once.
    it->second.release()->deleteLater();
    // A column made again later under this key starts from estimates, not from an old measurement.
    measuredContentHeights_.erase(it->first);
    it = panels_.erase(it);
  }
  for (const auto& target : targets) {
    for (auto side : bothSides) {
      const DesktopPanelKey key{target.id, side, target.context};
      // Panels that are still wanted are left as they are; only missing ones are made.
      if (std::ranges::find(wanted, key) != wanted.end() && !panels_.contains(key)) {
        panels_.emplace(key, makePanel(target, side));
      }
    }
  }
}

std::unique_ptr<KeyableDesktopPanel> DesktopTemperaturePanelController::makePanel(const DesktopScreenTarget& target,
                                                                                  DesktopSide side) {
  const DesktopPanelKey key{target.id, side, target.context};
  const double maximumHeight = maximumPanelHeight(target.screen);
  const QSizeF size =
      desktopPanelSize(*model_, side, target.context, maximumHeight, std::nullopt, std::nullopt, extras_);
  // The dashboard's callback may come after the controller is gone; the guarded pointer then reads
  // as null.
  QPointer<DesktopTemperaturePanelController> controller(this);
  // The column shows at once and makes its cards over the turns after its
  // first frame, so that no column waits for its cards.
  auto* dashboard = new DesktopDashboardView(
      *model_, side, target.context, target.id, maximumHeight,
      [controller, key](double height) {
        if (controller) controller->setMeasuredContentHeight(height, key);
      },
      nullptr, DesktopDashboardView::ViewMaking::overTurns);
  auto panel = std::make_unique<KeyableDesktopPanel>(screens_, dashboard);
  panel->setWindowTitle(QStringLiteral("Orvanta Desktop Dashboard ") + capitalizedSide(side));
  dashboard->setPanelHeights(maximumHeight, std::nullopt);
  // Made on its screen, as a window system makes a panel for a screen.
  panel->setFrame(QRectF(target.screen.frame.topLeft(), size));
  // Placed before the signals are connected, so setting the first frame does not reach
  // panelDidMove().
  placeNewPanel(*panel, target.id, key, size);
  // orderPanels() also releases the work waiting in afterColumnsMade_, which is why finished views
  // lead there.
  connect(dashboard, &DesktopDashboardView::viewsMade, this, [this] {
    if (model_) orderPanels();
  });
  // The raw pointer serves only as an identity that panelDidMove() compares.
  connect(panel.get(), &TopEdgeMovableDesktopPanel::didMove, this,
          [this, raw = panel.get()] { panelDidMove(raw); });
  return panel;
}

void DesktopTemperaturePanelController::placeNewPanel(KeyableDesktopPanel& panel, const QString& screenID,
                                                      const DesktopPanelKey& key, QSizeF size) {
  const auto centre = [&] {
    // On a main screen of 1920 by 1080 at 0, 0, a panel of 320 by 800 goes to 800, 140. Without a
    // main screen the frame stays.
    if (const auto main = screens_.mainScreen()) {
      const QPointF middle = main->frame.center();
      panel.setFrame(QRectF(QPointF(middle.x() - size.width() / 2, middle.y() - size.height() / 2), size));
    }
  };
  const auto screen = panel.desktopScreen();
  if (!screen) return centre();
  const QRectF area = desktopPanelArea(*screen);
  const DesktopCorner corner = model_->desktopCorner();
  // The height is passed in because a stored top edge has to be turned into an origin for the
  // panel's present size.
  if (auto stored = storedColumnOrigin(screenID, key, size.height())) {
    // On the grid when it snaps, then inside the screen. The corner's default
    // inset is off the grid: an edge the column still keeps at that inset
    // stays there, so that a column stands where it stood until it is moved.
    QPointF origin = *stored;
    if (model_->snapsDesktopColumnsToGrid()) {
      const QPointF snapped = snappedColumnOrigin(origin, size, area, key.side, corner);
      const QPointF inset =
          insetCornerOrigin(size, screen->visibleFrame, key.side == DesktopSide::right, isTop(corner));
      // Each axis decides for itself: with an inset of 20, a stored 20.3 stays, while 24 takes the
      // snapped value.
      if (!atInset(origin.x(), inset.x())) origin.setX(snapped.x());
      if (!atInset(origin.y(), inset.y())) origin.setY(snapped.y());
    }
    // Clamped after snapping, so the area's limits have the last word over the grid.
    origin = clampedOrigin(origin, size, area);
    panel.setFrame(QRectF(origin, size));
    storeColumnOrigin(origin, screenID, key);
    return;
  }
  const DesktopCorner columnCorner = moved(corner, key.side);
  panel.setFrame(QRectF(insetCornerOrigin(size, screen->visibleFrame, isRight(columnCorner), isTop(columnCorner)), size));
}

void DesktopTemperaturePanelController::storeColumnOrigin(QPointF origin, const QString& screenID,
                                                          const DesktopPanelKey& key) {
  // The key holds the screen and the side but not the context, so a screen that turns from
  // external to primary keeps its column positions.
  const QString originKey = columnOriginKeyPrefix + screenID + u'.' + rawValueString(key.side);
  positionDefaults_.set(originKey, pointString(origin));
  // The top edge is read from the panel's frame, so callers set the frame first. A panel still
  // being placed is not in panels_ yet, and then only the origin is written.
  if (const auto* panel = this->panel(key)) {
    positionDefaults_.set(originKey + QStringLiteral(".top"), origin.y() + panel->frame().height());
  }
}

std::optional<QPointF> DesktopTemperaturePanelController::storedColumnOrigin(const QString& screenID,
                                                                             const DesktopPanelKey& key,
                                                                             double height) const {
  const QString originKey = columnOriginKeyPrefix + screenID + u'.' + rawValueString(key.side);
  auto text = positionDefaults_.string(originKey);
  // A primary column without an entry for its screen falls back to the entry that names the side
  // alone.
  if (!text && key.context == DesktopDisplayContext::primary) {
    text = positionDefaults_.string(columnOriginKeyPrefix + rawValueString(key.side));
  }
  if (!text) return std::nullopt;
  auto origin = pointFromString(*text);
  if (!origin) return std::nullopt;
  // Under a top corner the stored top edge overrides y: a top of 900 and a height of 300 give y
  // 600, whatever height the column had when stored. Without a usable top the stored origin
  // stands.
  if (model_ && isTop(model_->desktopCorner())) {
    if (const auto* top = positionDefaults_.object(originKey + QStringLiteral(".top"))) {
      // The number may be held as a double or as an integer, so both are tried.
      if (const auto* number = top->asDouble(); number && std::isfinite(*number)) {
        origin->setY(*number - height);
      } else if (const auto* whole = top->asInteger()) {
        origin->setY(static_cast<double>(*whole) - height);
      }
    }
  }
  return origin;
}

void DesktopTemperaturePanelController::resetPositions(DesktopCorner corner) {
  for (auto& [key, panel] : panels_) {
    // A panel that is on no screen is reset against the main one. With neither, it stays where it
    // is and that place is stored.
    auto screen = panel->desktopScreen();
    if (!screen) screen = screens_.mainScreen();
    const QSizeF size = panel->frame().size();
    if (screen) {
      panel->setFrame(QRectF(
          insetCornerOrigin(size, screen->visibleFrame, key.side == DesktopSide::right, isTop(corner)), size));
    }
    // The reset overwrites the stored positions instead of deleting them, so the next start finds
    // the new ones.
    storeColumnOrigin(panel->frame().topLeft(), key.screenID, key);
  }
  alignColumnPairs(side(corner));
}

void DesktopTemperaturePanelController::applyGridSnapping(bool snaps) {
  // Walks a copy of the keys, since endColumnDrag() refreshes the panels and may change the map.
  for (const auto& key : panelKeys()) {
    if (snaps) {
      // Treated like a drop at the current place. endColumnDrag() asks the model whether to snap,
      // so the model must hold the new setting before this call.
      endColumnDrag(key.side, key.screenID);
    } else if (const auto* panel = this->panel(key)) {
      // Turning the grid off moves nothing; the present place is stored as it is.
      storeColumnOrigin(panel->frame().topLeft(), key.screenID, key);
    }
  }
}

bool DesktopTemperaturePanelController::canFit(const DesktopLayoutPreset& preset,
                                               DesktopDisplayContext context) const {
  // Without a model or a screen there is nothing to measure against, and the preset counts as
  // fitting.
  if (!model_) return true;
  QList<DesktopScreenTarget> targets;
  for (const auto& target : desktopScreenTargets(model_->desktopDisplayMode(), screens_)) {
    if (target.context == context) targets.append(target);
  }
  // A context with no target now is judged by the main screen, else the first one, so a preset can
  // be tested before its display is connected.
  if (targets.isEmpty()) {
    auto screen = screens_.mainScreen();
    if (!screen && !screens_.screens().isEmpty()) screen = screens_.screens().front();
    if (!screen) return true;
    targets.append({screen->id, *screen, context});
  }
  for (const auto& target : targets) {
    const double maximumHeight = maximumPanelHeight(target.screen);
    for (auto side : bothSides) {
      // The natural height: the panel size itself never exceeds the limit.
      const double needed = desktopColumnNaturalHeight(*model_, side, context, preset, std::nullopt, extras_);
      // One column that is too tall on one screen is enough to refuse the preset; the tolerance
      // forgives small differences.
      if (needed > maximumHeight + desktopHeightTolerance) return false;
    }
  }
  return true;
}

std::optional<DesktopPanelKey> DesktopTemperaturePanelController::firstKey(DesktopSide side,
                                                                           const QString& screenID) const {
  // Callers know the side and screen but not the context; the first match in the map's order
  // supplies it.
  for (const auto& [key, panel] : panels_) {
    if (key.side == side && key.screenID == screenID) return key;
  }
  return std::nullopt;
}

void DesktopTemperaturePanelController::beginColumnDrag(DesktopSide side, const QString& screenID) {
  // Clears grids left by a drag that was never ended, so they do not pile up.
  hideDragGrid();
  if (!model_) return;
  // From here on panelDidMove() lets the partner follow this column; it is empty when no such
  // panel exists.
  activelyDraggedKey_ = firstKey(side, screenID);
  const QColor lineColor = model_->usesDarkDesktopAppearance() ? QColor::fromRgbF(1, 1, 1, 0.25)
                                                                : QColor::fromRgbF(0, 0, 0, 0.2);
  for (const auto& screen : screens_.screens()) {
    const QRectF area = desktopPanelArea(screen);
    // The grid ignores the mouse, so it cannot take the pointer from the column being dragged.
    auto grid = std::make_unique<TopEdgeMovableDesktopPanel>(screens_, TopEdgeMovableDesktopPanel::Input::ignoresMouse);
    grid->setPaintsUnderlay(true);
    auto* layout = new QVBoxLayout(grid.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopColumnGridView(lineColor, grid.get()));
    grid->setFrame(area);
    grid->orderFront();
    gridPanels_.push_back(std::move(grid));
  }
  // The columns stay above the grid in the same level.
  for (auto& [key, panel] : panels_) {
    if (panel->isVisible()) panel->raise();
  }
}

void DesktopTemperaturePanelController::panelDidMove(const TopEdgeMovableDesktopPanel* panel) {
  // Lining up a pair moves panels, which reports moves again; the flag stops that from calling
  // itself. Moves outside a drag are ignored.
  if (isSynchronizingColumnPair_ || !activelyDraggedKey_) return;
  // The partner and columns on other screens also report here, but only the dragged one may lead.
  if (this->panel(*activelyDraggedKey_) != panel) return;
  const DesktopPanelKey key = *activelyDraggedKey_;
  synchronizeColumnPair(key.screenID, key);
}

void DesktopTemperaturePanelController::hideDragGrid() {
  for (auto& grid : gridPanels_) {
    // The grid panels are deleted on a later turn of the event loop, so this can run while one of
    // them is still in a call.
    grid->hide();
    grid.release()->deleteLater();
  }
  gridPanels_.clear();
}

void DesktopTemperaturePanelController::endColumnDrag(DesktopSide side, const QString& screenID) {
  hideDragGrid();
  const auto key = firstKey(side, screenID);
  auto* panel = key ? this->panel(*key) : nullptr;
  const auto screen = panel ? panel->desktopScreen() : std::nullopt;
  // A column that is gone or on no screen is neither moved nor stored, but the grid is hidden and
  // the drag ended all the same.
  if (key && panel && model_ && screen) {
    const QRectF area = desktopPanelArea(*screen);
    const QSizeF size = panel->frame().size();
    QPointF origin = panel->frame().topLeft();
    if (model_->snapsDesktopColumnsToGrid()) {
      origin = snappedColumnOrigin(origin, size, area, key->side, model_->desktopCorner());
    }
    origin = clampedOrigin(origin, size, area);
    // The order matters: the frame is set before storing, which reads it, and the partner is lined
    // up from the final position before the refresh.
    panel->setFrameOrigin(origin);
    storeColumnOrigin(origin, key->screenID, *key);
    synchronizeColumnPair(key->screenID, *key);
    refreshPanels();
  }
  // Cleared on both paths, so that later moves made by code do not drag the partner along.
  activelyDraggedKey_.reset();
}

void DesktopTemperaturePanelController::alignColumnPairs(DesktopSide anchorSide) {
  for (const auto& key : panelKeys()) {
    if (key.side == anchorSide) synchronizeColumnPair(key.screenID, key);
  }
}

void DesktopTemperaturePanelController::synchronizeColumnPair(const QString& screenID, const DesktopPanelKey& key) {
  auto* anchor = panel(key);
  auto* partner = panel({screenID, opposite(key.side), key.context});
  // A column without a partner, or whose partner is on no screen, is left where it stands.
  if (!anchor || !partner) return;
  const auto partnerScreen = partner->desktopScreen();
  if (!partnerScreen) return;
  const QRectF area = desktopPanelArea(*partnerScreen);
  isSynchronizingColumnPair_ = true;
  const double taller = std::max(anchor->frame().height(), partner->frame().height());
  // The anchor's top edge leads, and the taller of the two heights is what has to find room below
  // it.
  const double top = sharedColumnTop(topEdge(anchor->frame()), taller, area);
  for (auto* column : {anchor, partner}) {
    const QRectF frame = column->frame();
    // Equal tops mean different origins: with a top at 900, heights of 600 and 400 give y 300 and
    // 500. Each column keeps its own x apart from the clamping.
    const QPointF origin = clampedOrigin(QPointF(frame.x(), top - frame.height()), frame.size(), area);
    // Only a column that really moves is set and stored.
    if (originDiffers(origin, frame.topLeft())) {
      column->setFrameOrigin(origin);
      const DesktopPanelKey columnKey{screenID, column == anchor ? key.side : opposite(key.side), key.context};
      storeColumnOrigin(origin, screenID, columnKey);
    }
  }
  isSynchronizingColumnPair_ = false;
}

void DesktopTemperaturePanelController::setMeasuredContentHeight(double height, const DesktopPanelKey& key) {
  // NaN, infinite, zero and negative heights are dropped before they can reach the layout.
  if (!std::isfinite(height) || height <= 0) return;
  // A report may still arrive from a panel that was removed and awaits deletion; it must not bring
  // back an erased measurement.
  if (!panels_.contains(key)) return;
  // Differences within the tolerance end here. Without this, a refresh and the measurement it
  // causes could keep setting each other off.
  if (const auto stored = measuredContentHeight(key); stored && std::abs(*stored - height) <= desktopHeightTolerance) {
    return;
  }
  if (!model_) return;
  // Stored before the refresh, which reads it to fit this column and its partner.
  measuredContentHeights_[key] = height;
  refreshPanels();
}

std::vector<DesktopPanelKey> DesktopTemperaturePanelController::panelKeys() const {
  // A copy, so callers can go on looping while their work adds or removes panels.
  std::vector<DesktopPanelKey> keys;
  for (const auto& [key, panel] : panels_) keys.push_back(key);
  return keys;
}

KeyableDesktopPanel* DesktopTemperaturePanelController::panel(const DesktopPanelKey& key) const {
  const auto it = panels_.find(key);
  // The map keeps ownership; the pointer is null for an unknown key and must not be held across a
  // refresh.
  return it == panels_.end() ? nullptr : it->second.get();
}

std::optional<double> DesktopTemperaturePanelController::measuredContentHeight(const DesktopPanelKey& key) const {
  const auto it = measuredContentHeights_.find(key);
  if (it == measuredContentHeights_.end()) return std::nullopt;
  return it->second;
}

}  // namespace Orvanta
