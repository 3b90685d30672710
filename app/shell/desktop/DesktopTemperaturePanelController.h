#pragma once
// Owns the desktop columns: on every screen that the display mode selects,
// one panel for the left and one for the right stack. It decides which
// panels exist, how tall each is (the content's measured height once both
// columns of a screen reported, else the estimate, clamped to the screen),
// where each stands (the stored origin per screen and side, else 24 points
// in from the corner), and which are on screen. While a column is dragged it
// shows the 40-point grid, keeps the two columns of the screen aligned, and
// snaps the column when the drag ends.
//
// Owner: the application delegate, for the life of the process; the model
// is held weakly. Thread: main thread only. No operation fails: missing
// models, screens and panels are skipped.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/model/DesktopContentMetrics.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/shell/desktop/DesktopScreenTargets.h"
#include "app/common/DesktopTypes.h"

namespace Orvanta {

class AppModel;
class KeyableDesktopPanel;
class TopEdgeMovableDesktopPanel;
class UserDefaults;

struct DesktopPanelKey {
  QString screenID;
  DesktopSide side = DesktopSide::left;
  DesktopDisplayContext context = DesktopDisplayContext::primary;

  friend bool operator==(const DesktopPanelKey&, const DesktopPanelKey&) = default;
  friend bool operator<(const DesktopPanelKey& a, const DesktopPanelKey& b) {
    return std::tie(a.screenID, a.side, a.context) < std::tie(b.screenID, b.side, b.context);
  }
};

class DesktopTemperaturePanelController : public QObject {
  Q_OBJECT
 public:
  static inline const QString columnOriginKeyPrefix = QStringLiteral("desktopDashboardColumnOrigin.edgeV2.");
  static inline const QString resetPositionKey = QStringLiteral("desktopDashboardResetPositionOnNextLaunch");

  DesktopTemperaturePanelController(UserDefaults& positionDefaults, const ScreenProvider& screens,
                                    QObject* parent = nullptr);
  ~DesktopTemperaturePanelController() override;

  // Which columns start() makes: every screen's, or one column of the first
  // screen until showOtherColumns() (the launch: the first frame comes sooner).
  enum class StartScope { allScreens, firstColumn };

  // Once: later calls change nothing.
  void start(AppModel& model, StartScope scope = StartScope::allScreens);
  // Makes the columns start() left out (their cards' views over the
  // following turns); nothing when it left none out.
  void showOtherColumns();
  // Runs `work` on a later turn once no column is making its views any more
  // (on the next turn when none is); it does not run once the controller is gone.
  void afterColumnsMade(std::function<void()> work);
  // Hides the grid and orders every panel out; the panels stay.
  void stop();
  void setVisible(bool visible);
  // Columns just shown went to the bottom of the stacking (no window
  // manager keeps them there): what lies below them goes under again.
  Q_SIGNAL void columnsLowered();
  // The shown columns play their launch reveal again.
  void replayLaunchReveal();
  bool isVisible() const { return isVisible_; }
  // The layout pass: panels for the current screens, sized, clamped,
  // aligned in pairs and ordered in or out.
  void refreshPanels();
  void resetPositions(DesktopCorner corner);
  void applyGridSnapping(bool snaps);
  // Whether `preset` fits every screen of `context`; true without a model.
  bool canFit(const DesktopLayoutPreset& preset, DesktopDisplayContext context) const;
  void beginColumnDrag(DesktopSide side, const QString& screenID);
  void endColumnDrag(DesktopSide side, const QString& screenID);
  void panelDidMove(const TopEdgeMovableDesktopPanel* panel);
  // Finite heights above 0 only; within 0.5 points of the last one nothing happens.
  void setMeasuredContentHeight(double height, const DesktopPanelKey& key);

  // Created modules and the update notice, from their services once they exist.
  void setColumnExtras(const DesktopColumnExtras& extras);
  const DesktopColumnExtras& columnExtras() const { return extras_; }

  // Read access for the delegate and tests.
  std::vector<DesktopPanelKey> panelKeys() const;
  KeyableDesktopPanel* panel(const DesktopPanelKey& key) const;
  std::optional<double> measuredContentHeight(const DesktopPanelKey& key) const;
  bool isDraggingColumn() const { return activelyDraggedKey_.has_value(); }
  std::size_t gridPanelCount() const { return gridPanels_.size(); }
  AppModel* model() const;

  std::optional<QPointF> storedColumnOrigin(const QString& screenID, const DesktopPanelKey& key, double height) const;

 private:
  void reconcilePanels();
  std::unique_ptr<KeyableDesktopPanel> makePanel(const DesktopScreenTarget& target, DesktopSide side);
  void placeNewPanel(KeyableDesktopPanel& panel, const QString& screenID, const DesktopPanelKey& key, QSizeF size);
  void storeColumnOrigin(QPointF origin, const QString& screenID, const DesktopPanelKey& key);
  void alignColumnPairs(DesktopSide anchorSide);
  void synchronizeColumnPair(const QString& screenID, const DesktopPanelKey& key);
  void hideDragGrid();
  void orderPanels();
  bool isMakingViews() const;
  void runWorkAfterColumnsMade();
  std::optional<DesktopPanelKey> firstKey(DesktopSide side, const QString& screenID) const;
  std::optional<DesktopScreen> screenOf(const TopEdgeMovableDesktopPanel& panel, const DesktopPanelKey& key) const;

  UserDefaults& positionDefaults_;
  const ScreenProvider& screens_;
  QPointer<AppModel> model_;
  std::map<DesktopPanelKey, std::unique_ptr<KeyableDesktopPanel>> panels_;
  std::map<DesktopPanelKey, double> measuredContentHeights_;
  std::vector<std::unique_ptr<TopEdgeMovableDesktopPanel>> gridPanels_;
  bool isVisible_ = false;
  bool firstColumnOnly_ = false;
  std::optional<DesktopPanelKey> activelyDraggedKey_;
  bool isSynchronizingColumnPair_ = false;
  DesktopColumnExtras extras_;
  std::vector<std::function<void()>> afterColumnsMade_;
};

}  // namespace Orvanta
