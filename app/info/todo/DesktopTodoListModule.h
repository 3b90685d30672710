#pragma once
// The todo list card: a scrolling list of at most six 28-point rows (tick,
// text edited in place, reminder bell, delete mark, drag handle), a drop
// lane below the last row, and the entry row. The list belongs to the
// model: every action goes through its todo commands and every change is
// re-read from AppModel::todoItems by id. A ticked row leaves two seconds
// later through its completion anchor. The "CLEAR DONE" button rides in
// the card's title row.
// Owner: its parent (the card). Thread: main thread only.
#include <QPointer>
#include <QVariantAnimation>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/info/todo/TodoReminderEditor.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/clocks/Clock.h"
#include "app/kit/hover/ControlHover.h"

class QLabel;
class QSpacerItem;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class TodoTextField;
class DesktopIconButton;
class TodoListRow;
class TodoEndLane;

// The card's height in layout points before the text size's scale.
double todoListModuleHeight(qsizetype itemCount);

// What a drop of `strings` on the row `target` (none: the end lane) does:
// the item to move, or none when the drop is refused.
std::optional<QUuid> todoDropItem(const QStringList& strings, const std::optional<QUuid>& target);

class DesktopTodoListModule : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopTodoListModule(AppModel& model, QWidget* parent = nullptr);
  ~DesktopTodoListModule() override;

  // The clock the two-second waits run on (tests drive it by hand); set
  // before items are ticked.
  void setClock(std::shared_ptr<Clock> clock);
  void setReduceMotion(bool reduce);
  bool reduceMotion() const { return reduceMotion_; }
  // Where changes of the desktop's Reduce Motion come from while the card
  // is shown; set before the first show.
  std::function<std::unique_ptr<DesktopAnimationsWatch>(std::function<void(bool disables)>)> watchReducesMotion =
      watchDesktopInterfaceAnimations;

  // The drop rule; true when accepted.
  bool performDrop(const QStringList& strings, const std::optional<QUuid>& target);
  void setTargetedItem(const std::optional<QUuid>& id);
  void setEndLaneTargeted(bool targeted);
  const std::optional<QUuid>& targetedItemID() const { return targetedItemID_; }

  // The bell's action.
  void openReminderEditor(const QUuid& id);
  TodoReminderEditor* reminderEditor() const { return reminderEditor_; }
  void addDraft();

  TodoTextField* entryField() const { return entry_; }
  DesktopIconButton* addButton() const { return addButton_; }
  HoverButton* clearButton() const { return clearButton_; }
  QWidget* listArea() const;
  TodoListRow* row(const QUuid& id) const;
  // Where a row stands in the list now; none without the row.
  std::optional<int> rowTop(const QUuid& id) const;
  // Rows below a dismissed item still easing up into its place.
  bool isMovingRows() const { return !rowMoves_.isNull(); }
  // A row fading in after its insertion.
  bool isFadingIn(const QUuid& id) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TodoListRow;
  void rebuild();
  void applyAppearance();
  void placeClearButton();
  void dismissCompleted(const QUuid& id);
  void fadeIn(TodoListRow* row);
  void endRowMoves();

  AppModel& model_;
  std::shared_ptr<Clock> clock_;
  bool reduceMotion_ = false;
  std::optional<QUuid> targetedItemID_;
  QPointer<TodoReminderEditor> reminderEditor_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QWidget* rowsHost_;
  QVBoxLayout* rowsLayout_;
  TodoEndLane* endLane_;
  std::map<QUuid, TodoListRow*> rows_;
  // Rows made before this was set came with the list, not inserted.
  bool listShown_ = false;
  QPointer<QVariantAnimation> rowMoves_;
  QSpacerItem* rowGap_ = nullptr;
  QWidget* entryRow_;
  TodoTextField* entry_;
  DesktopIconButton* addButton_;
  // Lent to the card's title row; it goes with this view.
  QPointer<HoverButton> clearButton_;
  std::unique_ptr<DesktopAnimationsWatch> animationsWatch_;
};

}  // namespace Orvanta
