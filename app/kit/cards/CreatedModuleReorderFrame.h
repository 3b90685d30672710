#pragma once
// The row of an installed created module in a desktop stack: its card
// (the creator views' or the plain one) inside a frame that gives it the
// reorder form of a built-in card while the stacks are rearranged: the
// remove button and the drag handle in its title row, the ink fill and the
// dashed outline over it, the card inert, and a press and move anywhere on
// it dragging its "created:" entry. At rest the frame shows the card alone.
// Owner: the dashboard's stack. Thread: main thread only.
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

namespace Orvanta {

class AppModel;
class DesktopIconButton;

class CreatedModuleReorderFrame final : public QFrame {
  Q_OBJECT
 public:
  // Takes `card` into its layout. `name` is the module's, for the remove
  // button's help and the drag preview.
  CreatedModuleReorderFrame(AppModel& model, QString entryID, QString name, QWidget* card, QWidget* parent = nullptr);

  const QString& entryID() const { return entryID_; }
  QWidget* card() const { return card_.data(); }
  // What the remove button does.
  void setRemoveAction(std::function<void()> action) { removeAction_ = std::move(action); }
  // The target of a pending swap: drawn with a stronger fill and outline.
  void setSwapHighlighted(bool highlighted);
  bool isSwapHighlighted() const { return swapHighlighted_; }
  bool isReorderForm() const { return reordering_; }
  QString removeHelp() const;
  // The capsule shown under the pointer while the entry is dragged.
  QPixmap arrangementDragPreview() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyAppearance();
  void placeControls();

  AppModel& model_;
  QString entryID_;
  QString name_;
  QPointer<QWidget> card_;
  // Over the card while rearranging: the fill and the dashed outline.
  QWidget* form_;
  DesktopIconButton* removeButton_;
  QLabel* dragHandle_;
  std::function<void()> removeAction_;
  std::optional<QPoint> pressPosition_;
  bool reordering_ = false;
  bool swapHighlighted_ = false;
};

}  // namespace Orvanta
