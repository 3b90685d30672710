#pragma once
// The view that fills one desktop column: a header row that drags the
// column and carries the arrangement button, the preset name and the
// preset dots, then the scrolling stack of entries of one side of one
// screen and, below it, the chat's pinned composer; the column's palette,
// tint and text size. It measures its
// content and reports the height (summed sections, 12 between them, 14
// above and below, rounded up) through onContentHeightChange.
//
// While the desktop is rearranged every card drags and takes drops, and
// the stack ends in the add-module lane. A drop rewrites both stacks of
// the column's display: the built-in part into the display's layout, then,
// when created modules are on the desktop, their places into the module
// library; the column refuses further drops until that save has ended.
// Refused drops change nothing and say nothing.
//
// A column made over turns (every column its controller makes) starts
// without its built-in cards and, after its first frame when it is shown,
// makes them for a few milliseconds per event-loop turn in stack order, each
// card shown with its view, so that no turn of the GUI thread makes a whole
// column, the column shows before its cards, and the cards fill in from the
// top without moving the ones already shown.
//
// Owner: its column panel. Thread: main thread only.
#include <QHash>
#include <QImage>
#include <QSet>
#include <QUuid>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "app/kit/cards/DesktopArrangementDrag.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/kit/cards/DesktopModuleDrop.h"
#include "app/common/DesktopTypes.h"

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class HoverButton;
class PresetDotButton;
class DesktopDropMarker;
class DesktopIconButton;
class DesktopStackLane;
class DesktopUpdateButton;
class ModuleCard;
class CreatedModuleReorderFrame;
class WindowDragArea;

class DesktopLaunchReveal;

class DesktopDashboardView : public QWidget {
  Q_OBJECT
 public:
  enum class ViewMaking { inPlace, overTurns };
  // How long one turn makes views when they are made over turns.
  static constexpr qint64 viewTurnBudgetMs = 6;

  DesktopDashboardView(AppModel& model, DesktopSide side, DesktopDisplayContext displayContext, QString displayID,
                       double maximumPanelHeight, std::function<void(double)> onContentHeightChange,
                       QWidget* parent = nullptr, ViewMaking viewMaking = ViewMaking::inPlace);

  DesktopSide side() const { return side_; }
  DesktopDisplayContext displayContext() const { return displayContext_; }
  const QString& displayID() const { return displayID_; }
  double maximumPanelHeight() const { return maximumPanelHeight_; }
  std::optional<double> panelHeight() const { return panelHeight_; }
  // Both at once, as the controller fixes them.
  void setPanelHeights(double maximumPanelHeight, std::optional<double> panelHeight);

  // The column's entries in stack order, built-in and created.
  QStringList entryIDs() const;
  // The shown entries that are built-in modules, in stack order.
  QStringList shownModuleEntries() const;
  // Whether card views are still to be made over the coming turns.
  bool isMakingViews() const { return !waitingRows_.isEmpty(); }
  // The views not made yet, made now (the quit: the views' teardown finds
  // every card as a column made at once leaves it).
  void makeViewsNow();

  // Rebuilds the cards when the entries changed, then measures again. While
  // a card is being dragged the rebuild waits for the drag to end.
  void reload();
  // The content height as reported: ceil(sections + spacing + padding).
  double measuredContentHeight() const;
  // Measures now and reports when the height is known.
  void reportContentHeight();

  // Scrolls the entry's card into view once it is made; nothing for an
  // entry this column does not hold.
  void revealEntry(const QString& entryID);
  // The sections fade in again one after another (the first show plays it).
  void playLaunchReveal();
  DesktopLaunchReveal* launchReveal() const { return launchReveal_; }

  // Arrangement of both stacks of this column's display.
  DesktopArrangement currentArrangement() const;
  // Drops the first of `dragged` on `target` (none: the end of this stack).
  bool performDrop(const QStringList& dragged, const std::optional<QString>& target,
                   DesktopModuleDrop::Position position);
  void removeEntry(const QString& entryID);
  // The built-in kinds the add menu offers: hidden here or shown in the
  // other stack, in declaration order.
  DesktopModuleOrder addableModules() const;
  bool hasHiddenCreatedModules() const;
  // Fills the add menu: the offered kinds (or "All modules added"), then the
  // hidden created modules.
  void populateAddModuleMenu(QMenu& menu);

  bool arrangementSavePending() const { return arrangementSavePending_; }
  const std::optional<QString>& targetedModule() const { return targetedModule_; }
  const std::optional<DesktopModuleDrop::Position>& targetedPosition() const { return targetedPosition_; }
  bool laneIsTargeted() const { return laneIsTargeted_; }
  // A pending drop on the centre of a direct neighbour swaps the two.
  bool pendingDropIsSwap() const;
  bool dropMarkerIsBelow() const;

  // Header: the column that shows the arrangement button and the dots.
  DesktopSide controlSide() const;
  void toggleArrangement();
  void beginPresetRename();
  void commitPresetRename();
  void cancelPresetRename();
  void selectPreset(int index);
  bool isEditingPresetName() const { return isEditingPresetName_; }
  const QString& presetNameDraft() const { return presetNameDraft_; }
  void setPresetNameDraft(const QString& draft);

 signals:
  // The views made over turns are all made.
  void viewsMade();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // A drop area of the stack: a card's (reaching 6 points into the gaps
  // above and below it) or the lane's.
  struct DropZone {
    std::optional<QString> card;
    QRect rect;
    friend bool operator==(const DropZone&, const DropZone&) = default;
  };

  void buildHeader();
  void makePresetNameEditor();
  void refreshHeader();
  // The update badge: under the header of the column with the column-wide
  // controls, while an update is available.
  void refreshUpdateBadge();
  // The arrangement button, the preset dots and the badge stand in the
  // column of the control side, which follows the right stack's modules.
  void refreshControlSide();
  // The library's line while it keeps its modules off the desktop, in the
  // column that would hold them.
  void refreshPausedNotice();
  void rebuildCards(const QStringList& entries, const QList<CreatedModule>& created);
  // The same entries with newer module states: each created card takes its own.
  void updateCreatedCards(const QList<CreatedModule>& created);
  bool pinsChatControls(const QStringList& entries) const;
  void applyAppearance();
  void scheduleReport();
  // Queues the cards still without a view; they are made over turns, a
  // turn making views until `viewTurnBudgetMs` have passed.
  void makeViewsOverTurns();
  void makeNextView();
  // A stack row still to come: a built-in card to make in the place of
  // `row` (an empty widget) when `entry` is set, else a made row (a card
  // still without its view, a created card, the chat's controls).
  struct WaitingRow {
    QPointer<QWidget> row;
    std::optional<QString> entry;
  };
  // Makes the row's card or view and shows it.
  void makeRow(const WaitingRow& waiting);
  void setUpCard(ModuleCard& card, const QString& entry);
  // The pending reveal, once its card shows.
  void applyReveal();
  std::optional<DropZone> dropZone(QPoint position) const;
  DesktopArrangementDropDelegate dropDelegate(const DropZone& zone);
  bool handleDragEvent(QEvent* event);
  void refreshArrangementFeedback();

  AppModel& model_;
  // The shade behind the stack while the tint lies behind the stacks, made
  // again when the column's size, the ratio or the tint changes.
  QImage tintBackdrop_;
  struct TintBackdropKey {
    QSize size;
    qreal ratio = 0;
    DesktopWallpaperTintStyle style = DesktopWallpaperTintStyle::off;
    double opacity = 0;
    friend bool operator==(const TintBackdropKey&, const TintBackdropKey&) = default;
  };
  std::optional<TintBackdropKey> tintBackdropKey_;
  DesktopSide side_;
  DesktopDisplayContext displayContext_;
  QString displayID_;
  double maximumPanelHeight_;
  std::optional<double> panelHeight_;
  std::function<void(double)> onContentHeightChange_;

  WindowDragArea* header_;
  DesktopUpdateButton* updateBadge_ = nullptr;
  QLabel* pausedNotice_ = nullptr;
  DesktopIconButton* leadingArrangeButton_ = nullptr;
  DesktopIconButton* trailingArrangeButton_ = nullptr;
  QLabel* brandIcon_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  HoverButton* presetNameButton_ = nullptr;
  QLineEdit* presetNameEditor_ = nullptr;
  QWidget* presetDots_ = nullptr;
  QList<PresetDotButton*> presetDotButtons_;

  QVBoxLayout* columnLayout_;
  QScrollArea* scroll_;
  QWidget* stack_;
  QVBoxLayout* stackLayout_;
  DesktopStackLane* lane_;
  DesktopDropMarker* dropMarker_;
  DesktopDropMarker* laneMarker_;
  QList<ModuleCard*> cards_;
  // The created modules' rows, each holding its card.
  QList<CreatedModuleReorderFrame*> createdRows_;
  // The created modules' cards by entry.
  QHash<QString, QPointer<QWidget>> createdCards_;
  QStringList shownEntries_;
  QList<CreatedModule> shownCreated_;
  // Whether the chat's pinned controls stand under the stack.
  bool shownPinnedChat_ = false;
  // The first cards a column makes below its visible part (or, made over
  // turns, all of them) get their views after the column's first frame.
  bool madeCards_ = false;
  bool viewsAwaitFirstFrame_ = false;
  ViewMaking viewMaking_;
  QList<WaitingRow> waitingRows_;
  QTimer* viewTurn_;
  bool reportScheduled_ = false;
  std::optional<QString> pendingReveal_;
  DesktopLaunchReveal* launchReveal_ = nullptr;
  bool launchRevealIsComplete_ = false;
  QPointer<QWidget> pinnedControls_;
  // The library's installed modules as last seen once loaded: one installed
  // after that is scrolled into view when its card comes (it is appended to
  // its stack, which may end below the screen).
  std::optional<QSet<QUuid>> knownInstalled_;
  bool reloadAfterDrag_ = false;
  // A card made during a rebuild can lay the columns out again, which reloads
  // this one: that reload waits for the rebuild, which would otherwise go on
  // adding its remaining cards after a second full set.
  bool rebuilding_ = false;
  bool reloadAfterRebuild_ = false;

  bool arrangementSavePending_ = false;
  std::optional<QString> targetedModule_;
  std::optional<DesktopModuleDrop::Position> targetedPosition_;
  bool laneIsTargeted_ = false;
  std::optional<DropZone> enteredZone_;

  bool isEditingPresetName_ = false;
  std::optional<int> editingPresetIndex_;
  QString presetNameDraft_;
};

}  // namespace Orvanta
