#pragma once
// One entry of a desktop stack: a built-in module's view from the view
// factory with its title row laid over the top (an invisible button over
// the title toggles the expanded view) and the presentation controls. While the stacks are
// rearranged the card is inert and outlined, with a remove button and a
// drag handle, and a press and move anywhere on it drags the entry.
// Entries are named by their identifier: a module's raw value, or
// "created:" and an upper-case UUID (shown by the created-module card once
// that exists; until then such an entry shows no card).
// Owner: the dashboard. Thread: main thread only.
#include <QFont>
#include <QFrame>

#include <functional>
#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/common/DesktopModule.h"

class QLabel;
class QPainter;
class QPixmap;

namespace Orvanta {

class AppModel;
class CardExpandToggle;
class DesktopIconButton;
class DesktopModuleTitle;
class ModulePresentationControls;

// The kind an entry names; none for created modules and unknown text.
std::optional<DesktopModule> entryModule(const QString& entryID);
// The entry's display title: a kind's title, an installed created module's
// name (placed or not), else the identifier itself.
QString entryTitle(const QString& entryID, const QList<CreatedModule>& installed = {});

// The fill and hairline of a card at rest, as every stack entry draws it.
// Where the desktop read behind the columns is of the other shade than the
// appearance setting (a wallpaper the program could not set), the fill is
// nearly opaque so that the card's ink keeps its contrast.
void paintModuleCardSurface(QPainter& painter, const QRect& rect, const AppModel& model);
// The same in the palette for `usesDarkDesktopAppearance` with the fill at `fillAlpha`.
void paintModuleCardSurface(QPainter& painter, const QRect& rect, bool usesDarkDesktopAppearance,
                            double fillAlpha = 0.28);

// `text` as it fits in `width` pixels of `font`: whole, or cut at the end
// with "…" (plain text, never markup).
QString elidedTitle(const QString& text, const QFont& font, int width);

// A rounded rectangle of `radius` filled with `fill` under a dashed outline
// (4 on, 4 off): the rearranging desktop's grounds.
void paintDashedGround(QPainter& painter, const QRect& rect, double radius, const QColor& fill, const QColor& outline);
// The reorder form every stack entry takes while the stacks are rearranged,
// built-in or created: over the card's surface the ink fill (0.045, a swap's
// target 0.12) and the dashed outline (0.28, or 0.7).
void paintReorderForm(QPainter& painter, const QRect& rect, const AppModel& model, bool swapHighlighted);
// Its two controls: the remove button ("xmark", 8 points bold, 20 x 20) and
// the drag handle ("line.3.horizontal", 10 points semibold), which only
// marks the entry as draggable.
DesktopIconButton* makeReorderRemoveButton(const AppModel& model, std::function<void()> remove, QWidget* parent);
QLabel* makeReorderDragHandle(QWidget* parent);
// Their look in the current appearance and text size; `removeHelp` is the
// remove button's help and accessibility label.
void styleReorderControls(const AppModel& model, DesktopIconButton& remove, QLabel& handle, const QString& removeHelp);
// The capsule shown under the pointer while an entry named `name` is dragged.
QPixmap arrangementDragPreview(const AppModel& model, const QString& name, qreal devicePixelRatio);
// Drags the entry `entryID` from `source`; the columns keep their entries
// until the drag has ended.
void runArrangementDrag(QObject& source, const QString& entryID, const QPixmap& preview);

class ModuleCard : public QFrame {
  Q_OBJECT
 public:
  ModuleCard(AppModel& model, DesktopModule module, QWidget* parent = nullptr);
  // A card whose view comes later, at makeView(); until then an empty body
  // of `bodyHeight` pixels holds its place (a card below a column's visible
  // part while the column makes its first frame).
  ModuleCard(AppModel& model, DesktopModule module, int bodyHeight, QWidget* parent);
  DesktopModule module() const { return module_; }
  // Makes the view of a card made without one; nothing otherwise.
  void makeView();
  bool hasView() const { return !viewIsPlaceholder_; }
  // The expand control's click.
  void toggleExpanded();
  void removeFromStack();
  // The entry identifier the card stands for.
  QString entryID() const;
  // What the remove button does; without one it hides the module on the
  // common layout.
  void setRemoveAction(std::function<void()> action) { removeAction_ = std::move(action); }
  // The target of a pending swap: drawn with a stronger fill and outline.
  void setSwapHighlighted(bool highlighted);
  bool isSwapHighlighted() const { return swapHighlighted_; }
  // The capsule shown under the pointer while the card is dragged.
  QPixmap arrangementDragPreview() const;
  bool isReorderForm() const { return reordering_; }
  // The title as shown, which is elided when the row is too narrow.
  QString shownTitle() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyAppearance();
  QString removeHelp() const;
  QColor removeTint() const;
  void takeTitleAccessory();
  // The view's own heading, when it gives one, in place of the fixed one.
  void followViewHeading();
  void updateExpandHelp();
  void layoutTitleRow();
  void fitTitleRow();
  // The title row's width left to the title beside its other shown parts'
  // least widths (the view's accessory's too where `withAccessory`, the
  // option buttons' where `withOptions`, the hidden close's kept place
  // counted as free); `atRest`: with the parts the row shows outside
  // rearranging.
  enum class RowParts { shown, atRest };
  int roomForTitle(bool withAccessory, bool withOptions, RowParts rowParts = RowParts::shown) const;
  void placeTitleAccessory();
  void placeTitleLines();
  void startArrangementDrag();

  AppModel& model_;
  DesktopModule module_;
  QWidget* view_;
  bool viewIsPlaceholder_ = false;
  QWidget* titleRow_;
  // The view's accessory on a line of its own under the title row, where
  // the row cannot hold it beside the name's least, and the option buttons
  // at its end, where the name would be cut beside them.
  QWidget* accessoryRow_;
  bool optionsBelow_ = false;
  // The option buttons on a line of their own, where the accessory's line
  // below cannot hold them beside it.
  QWidget* optionsRow_;
  bool optionsOwnLine_ = false;
  bool placingLines_ = false;
  QWidget* accessory_ = nullptr;
  bool accessorySpreads_ = false;
  DesktopModuleTitle* title_;
  CardExpandToggle* expandToggle_;
  QWidget* usageProbe_ = nullptr;
  QString fullTitle_;
  ModulePresentationControls* controls_;
  DesktopIconButton* removeButton_;
  QWidget* dragHandle_;
  std::function<void()> removeAction_;
  std::optional<QPoint> pressPosition_;
  bool closeMayKeepPlace_ = true;
  bool reordering_ = false;
  bool swapHighlighted_ = false;
};

}  // namespace Orvanta
