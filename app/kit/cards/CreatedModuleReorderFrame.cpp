/*
 * Wraps a card in a row that is plain at rest and draggable while the stacks are rearranged.
 * applyAppearance() copies the model's mode into reordering_, which decides what is visible and
 * whether the mouse handlers act. A left press stores its position, a move far enough from it
 * starts the drag, and a release or the end of the mode forgets it. The overlay and the controls
 * are siblings of the card, so placeControls() sets both their geometry and their stacking order.
 */
#include "app/kit/cards/CreatedModuleReorderFrame.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/cards/ModuleCard.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Where a built-in card's title row puts them: 4 from the top, 6 from the
// trailing edge, 4 apart.
constexpr int controlsTop = 4;
constexpr int controlsTrailing = 6;
constexpr int controlsSpacing = 4;

// The fill and the outline, over the card and never in the way of a click.
class ReorderFormLayer final : public QWidget {
 public:
  // Holds a reference to the frame's flag, not a copy, so a repaint is enough to show a changed
  // highlight.
  ReorderFormLayer(const AppModel& model, const bool& swapHighlighted, QWidget* parent)
      : QWidget(parent), model_(model), swapHighlighted_(swapHighlighted) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintReorderForm(painter, rect(), model_, swapHighlighted_);
  }

 private:
  const AppModel& model_;
  const bool& swapHighlighted_;
};

}  // namespace

CreatedModuleReorderFrame::CreatedModuleReorderFrame(AppModel& model, QString entryID, QString name, QWidget* card,
                                                     QWidget* parent)
    : QFrame(parent), model_(model), entryID_(std::move(entryID)), name_(std::move(name)), card_(card) {
  setObjectName(QStringLiteral("createdModuleRow.") + entryID_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes the card a child of this frame, which then deletes it. card_ turns null if
  // the card is deleted earlier.
  layout->addWidget(card);
  card->show();
  // The enclosing layout then sizes the frame by the same policy as the card itself.
  setSizePolicy(card->sizePolicy());
  form_ = new ReorderFormLayer(model, swapHighlighted_, this);
  // The action is looked up at the click, so it may be set after construction; without one the
  // button does nothing.
  removeButton_ = makeReorderRemoveButton(model, [this] {
    if (removeAction_) removeAction_();
  }, this);
  removeButton_->setToolTip(removeHelp());
  removeButton_->setAccessibleName(removeHelp());
  dragHandle_ = makeReorderDragHandle(this);
  connect(&model, &AppModel::isReorderingDesktopModulesChanged, this, &CreatedModuleReorderFrame::applyAppearance);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &CreatedModuleReorderFrame::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &CreatedModuleReorderFrame::applyAppearance);
  // Needs the overlay, button and handle created above, as it uses all three without a check.
  applyAppearance();
}

QString CreatedModuleReorderFrame::removeHelp() const { return tr("Remove %1 from the desktop").arg(name_); }

void CreatedModuleReorderFrame::applyAppearance() {
  reordering_ = model_.isReorderingDesktopModules();
  form_->setVisible(reordering_);
  removeButton_->setVisible(reordering_);
  dragHandle_->setVisible(reordering_);
  if (card_) {
    // Inert while rearranging: presses reach the frame, which drags.
    card_->setEnabled(!reordering_);
    card_->setAttribute(Qt::WA_TransparentForMouseEvents, reordering_);
  }
  if (reordering_) {
    styleReorderControls(model_, *removeButton_, *dragHandle_, removeHelp());
    // Placed after styling, because the positions are computed from the controls' widths.
    placeControls();
  } else {
    // A press left over from this mode must not start a drag when rearranging begins again.
    pressPosition_.reset();
  }
  form_->update();
}

// Works from the right edge inwards: in a frame 300 wide with both controls 20 wide, the handle
// starts at 300 - 6 - 20 = 274 and the button at 274 - 4 - 20 = 250.
void CreatedModuleReorderFrame::placeControls() {
  form_->setGeometry(rect());
  const int handleLeft = width() - controlsTrailing - dragHandle_->width();
  dragHandle_->move(handleLeft, controlsTop);
  removeButton_->move(handleLeft - controlsSpacing - removeButton_->width(), controlsTop);
  // The order matters: the overlay rises above the card, then the controls above the overlay, so
  // they are not covered by its fill.
  form_->raise();
  removeButton_->raise();
  dragHandle_->raise();
}

void CreatedModuleReorderFrame::setSwapHighlighted(bool highlighted) {
  if (swapHighlighted_ == highlighted) return;
  swapHighlighted_ = highlighted;
  form_->update();
}

QPixmap CreatedModuleReorderFrame::arrangementDragPreview() const {
  return Orvanta::arrangementDragPreview(model_, name_, devicePixelRatioF());
}

void CreatedModuleReorderFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeControls();
}

void CreatedModuleReorderFrame::mousePressEvent(QMouseEvent* event) {
  if (reordering_ && event->button() == Qt::LeftButton) {
    pressPosition_ = event->position().toPoint();
    // Accepting the press keeps it from passing on to the parent widget.
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void CreatedModuleReorderFrame::mouseMoveEvent(QMouseEvent* event) {
  if (reordering_ && pressPosition_ && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - *pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the drag starts, so one press starts at most one drag.
    pressPosition_.reset();
    runArrangementDrag(*this, entryID_, arrangementDragPreview());
    return;
  }
  QFrame::mouseMoveEvent(event);
}

void CreatedModuleReorderFrame::mouseReleaseEvent(QMouseEvent* event) {
  pressPosition_.reset();
  QFrame::mouseReleaseEvent(event);
}

}  // namespace Orvanta
