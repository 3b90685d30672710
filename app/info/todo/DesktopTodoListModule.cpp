#include "app/info/todo/DesktopTodoListModule.h"

#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/info/todo/TodoCompletionAnchor.h"
#include "app/info/todo/TodoReminderEditor.h"
#include "app/info/todo/TodoTextField.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/text/LocalDateText.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

constexpr int todoRowHeight = 28;
constexpr int todoVisibleRows = 6;
constexpr int todoEndLaneHeight = 6;
constexpr int todoSpacing = 6;
// The fields draw on the row's own fill, without the platform's box; a
// style sheet sets the text colour too, as it would override the palette's.
QString todoFieldStyle(const QColor& text) {
  // HexArgb keeps the alpha, on which the dimmed inks depend; a plain name would give full
  // opacity.
  return QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(text.name(QColor::HexArgb));
}

QColor todoThemeColor(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue));
}

// Gives a copy, so the caller's item does not hang on the model's list, which a later call may
// change; empty when the id is no longer there.
std::optional<DesktopTodoItem> todoItem(const AppModel& model, const QUuid& id) {
  for (const auto& item : model.todoItems()) {
    if (item.id == id) return item;
  }
  return std::nullopt;
}

QString todoDragText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

// Fixed parts of 66 plus 28 for each row, up to six: 3 items give 150, while 10 items give 234 and
// scroll. An empty list gives 94, which is 66 plus one row for the placeholder text.
double todoListModuleHeight(qsizetype itemCount) {
  if (itemCount == 0) return 94;
  return 66 + todoRowHeight * static_cast<double>(std::min<qsizetype>(itemCount, todoVisibleRows));
}

// Reads the dragged id from the first string. Text that is no UUID and a row dropped on itself
// both give nothing, which callers treat as a refused drop; without a target, as on the end lane,
// the second test does not apply.
std::optional<QUuid> todoDropItem(const QStringList& strings, const std::optional<QUuid>& target) {
  if (strings.isEmpty()) return std::nullopt;
  const QUuid dropped = QUuid::fromString(strings.front().trimmed());
  if (dropped.isNull()) return std::nullopt;
  if (target && *target == dropped) return std::nullopt;
  return dropped;
}

// The drop lane under the last row: nearly invisible until a drag hovers.
class TodoEndLane : public QWidget {
 public:
  TodoEndLane(DesktopTodoListModule& module, AppModel& model, QWidget* parent)
      : QWidget(parent), module_(module), model_(model) {
    setObjectName(QStringLiteral("todoEndLane"));
    setFixedHeight(todoEndLaneHeight);
    setAcceptDrops(true);
  }
  bool targeted = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), inkColor(model_, targeted ? 0.08 : 0.001));
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // A drag without text is left unaccepted, so the lane neither lights up nor gets its drop.
    if (!event->mimeData()->hasText()) return;
    event->acceptProposedAction();
    module_.setEndLaneTargeted(true);
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { module_.setEndLaneTargeted(false); }
  void dropEvent(QDropEvent* event) override {
    if (module_.performDrop({event->mimeData()->text()}, std::nullopt)) {
      event->acceptProposedAction();
    } else {
      event->ignore();
    }
    // A drop sends no leave event, and performDrop clears the mark just on success, so a refused
    // drop needs this line.
    module_.setEndLaneTargeted(false);
  }

 private:
  DesktopTodoListModule& module_;
  AppModel& model_;
};

// The drag handle: the row's only drag source; the payload is the item's id.
class TodoDragHandle : public QLabel {
 public:
  // The item comes through a callback that is asked when a drag starts, so the preview shows the
  // text as it is then and not as it was when the row was made.
  TodoDragHandle(std::function<std::pair<QUuid, QString>()> item, QWidget* parent)
      : QLabel(parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("todoDragHandle"));
    setFixedSize(14, 20);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(DesktopTodoListModule::tr("Drag to reorder"));
  }
  QColor ink;
  QColor surface;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Less than 4 pixels of travel, counted as across plus down, still passes for a click: 2
    // across and 1 down starts nothing, 2 and 2 does.
    if (!pressedAt_ || (event->position().toPoint() - *pressedAt_).manhattanLength() < 4) return;
    // Cleared before exec, which runs the drag in its own event loop: the button's release may not
    // come back here, and a later move must not start a second drag.
    pressedAt_.reset();
    const auto [id, text] = item_();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(todoDragText(id));
    drag->setMimeData(data);
    drag->setPixmap(preview(text));
    drag->exec(Qt::MoveAction);
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressedAt_.reset(); }

 private:
  QPixmap preview(const QString& text) const {
    const QFont font = fixedFont(10, QFont::Normal);
    const QFontMetrics metrics(font);
    const QString line = metrics.elidedText(text, Qt::ElideRight, 240);
    const QSize size(metrics.horizontalAdvance(line) + 20, metrics.height() + 12);
    // The pixmap is made in device pixels and told its ratio, so the painting below stays in
    // logical units: at a ratio of 2 a capsule of 100 by 28 has 200 by 56 pixels.
    QPixmap picture(size * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
    painter.fillPath(capsule, withOpacity(surface, 0.9));
    painter.setFont(font);
    painter.setPen(withOpacity(ink, 0.84));
    // The insets of 10 and 6 are half of the 20 and 12 added to the text's size above.
    painter.drawText(QRect(QPoint(10, 6), size - QSize(20, 12)), Qt::AlignVCenter | Qt::AlignLeft, line);
    return picture;
  }

  std::function<std::pair<QUuid, QString>()> item_;
  std::optional<QPoint> pressedAt_;
};

class TodoListRow : public QWidget {
 public:
  // Made without a parent; rebuild puts the row into the layout and under the rows' host. Its
  // buttons act on the model by id, and the row changes its look when rebuild calls render.
  TodoListRow(DesktopTodoListModule& module, AppModel& model, QUuid id, std::shared_ptr<Clock> clock)
      : QWidget(nullptr), module_(module), model_(model), id_(id) {
    setObjectName(QStringLiteral("todoRow"));
    setFixedHeight(todoRowHeight);
    setAcceptDrops(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    complete_ = new DesktopIconButton(QStringLiteral("circle"), {}, {}, true,
                                      [this] { model_.toggleTodoItemCompletion(id_); }, this);
    complete_->setObjectName(QStringLiteral("todoCompleteButton"));
    complete_->setFixedSize(20, 20);
    text_ = new TodoTextField(this);
    text_->setObjectName(QStringLiteral("todoRowText"));
    text_->setFrame(false);
    text_->setPlaceholderText(DesktopTodoListModule::tr("Todo item"));
    // The field's own title names it; its text is its value.
    text_->setAccessibleName(text_->placeholderText());
    // textEdited reports the user's typing but not setText, so render can fill the field without
    // writing the same text back to the model.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.updateTodoItemText(id_, text); });
    bell_ = new DesktopIconButton(QStringLiteral("bell"), {}, {}, true, [this] { module_.openReminderEditor(id_); }, this);
    bell_->setObjectName(QStringLiteral("todoBellButton"));
    bell_->setFixedSize(18, 20);
    remove_ = new DesktopIconButton(QStringLiteral("xmark"), DesktopTodoListModule::tr("Delete item"), {}, true,
                                    [this] { model_.deleteTodoItem(id_); }, this);
    remove_->setObjectName(QStringLiteral("todoDeleteButton"));
    remove_->setFixedSize(18, 20);
    handle_ = new TodoDragHandle(
        [this] {
          // Looked up at the time of the drag; an item deleted since then gives an empty preview
          // text.
          const auto item = todoItem(model_, id_);
          return std::pair{id_, item ? item->text : QString()};
        },
        this);
    row->addWidget(complete_);
    row->addWidget(text_, 1);
    row->addWidget(bell_);
    row->addWidget(remove_);
    row->addWidget(handle_);
    anchor_ = new TodoCompletionAnchor(this, std::move(clock));
    // Captures the module and the id by value of the id, not the row, so the callback does not
    // reach through a row that the dismissal takes away.
    anchor_->dismiss = [&module, id] { module.dismissCompleted(id); };
  }

  const QUuid& id() const { return id_; }
  TodoCompletionAnchor* anchor() const { return anchor_; }
  QLineEdit* textField() const { return text_; }
  DesktopIconButton* bell() const { return bell_; }
  DesktopIconButton* completeButton() const { return complete_; }
  // In the order Tab visits them, which rebuild chains from row to row. The handle is left out
  // because it works by mouse.
  QList<QWidget*> tabStops() const { return {complete_, text_, bell_, remove_}; }

  void setTargeted(bool targeted) {
    if (targeted == targeted_) return;
    targeted_ = targeted;
    update();
  }

  // Brings the controls in line with the item. Rebuild calls it for kept rows as well as new ones,
  // even while the user types, so it must leave the field's editing state alone when nothing
  // differs.
  void render(const DesktopTodoItem& item, bool reduceMotion) {
    const auto& palette = modulePalette(model_);
    const bool dark = palette.isForDarkWallpaper;
    const QColor theme = todoThemeColor(model_);
    const AppFontSize size = model_.appFontSize();
    complete_->update(item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                      item.isCompleted ? DesktopTodoListModule::tr("Mark item incomplete")
                                       : DesktopTodoListModule::tr("Complete item"),
                      item.isCompleted ? theme : withOpacity(palette.ink, 0.48), dark);
    complete_->setIconSize(QSize(15, 15) * scale(size));
    // Setting the same text again would move the cursor and drop the selection in the middle of
    // typing.
    if (text_->text() != item.text) {
      text_->setText(item.text);
      // setText puts the cursor at the end, and a long text would show its tail.
      if (!text_->hasFocus()) text_->setCursorPosition(0);
    }
    text_->setFont(scaledFont(11, size, QFont::Normal));
    // A completed item's line in ink 0.48 over its text at 0.38.
    text_->setStrikeColor(item.isCompleted ? std::optional(withOpacity(palette.ink, 0.48)) : std::nullopt);
    text_->setCaretColor(withOpacity(palette.ink, item.isCompleted ? 0.38 : 0.72));
    QPalette colours = text_->palette();
    colours.setColor(QPalette::Text, withOpacity(palette.ink, item.isCompleted ? 0.38 : 0.72));
    text_->setStyleSheet(todoFieldStyle(withOpacity(palette.ink, item.isCompleted ? 0.38 : 0.72)));
    colours.setColor(QPalette::PlaceholderText, withOpacity(palette.ink, 0.38));
    colours.setColor(QPalette::Base, Qt::transparent);
    text_->setPalette(colours);
    // A completed item takes no reminder; openReminderEditor tests the same condition.
    bell_->setEnabled(!item.isCompleted);
    QString bellHelp = DesktopTodoListModule::tr("Set reminder");
    QString bellLabel = bellHelp;
    // With a reminder set, the tooltip tells its time while the accessible name tells what the
    // button does.
    if (item.reminderDate) {
      bellHelp = DesktopTodoListModule::tr("Reminder: %1").arg(abbreviatedDateShortTimeText(*item.reminderDate));
      bellLabel = DesktopTodoListModule::tr("Edit reminder");
    }
    bell_->update(item.reminderDate ? QStringLiteral("bell.fill") : QStringLiteral("bell"), bellHelp,
                  item.reminderDate ? withOpacity(theme, 0.8) : withOpacity(palette.ink, 0.3), dark);
    bell_->setAccessibleName(bellLabel);
    bell_->setIconSize(QSize(11, 11) * scale(size));
    remove_->update(QStringLiteral("xmark"), DesktopTodoListModule::tr("Delete item"), withOpacity(palette.ink, 0.3),
                    dark);
    remove_->setIconSize(QSize(9, 9) * scale(size));
    handle_->ink = palette.ink;
    handle_->surface = palette.surface;
    handle_->setPixmap(symbolPixmap(QStringLiteral("line.3.horizontal"), withOpacity(palette.ink, 0.38),
                                    static_cast<int>(11 * scale(size))));
    // Colour and motion setting go in before the completed state, so that they are current when
    // the anchor learns of the change.
    anchor_->color = theme;
    anchor_->reduceMotion = reduceMotion;
    anchor_->setCompleted(item.isCompleted);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, inkColor(model_, targeted_ ? 0.1 : 0.035));
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!event->mimeData()->hasText()) return;
    event->acceptProposedAction();
    module_.setTargetedItem(id_);
  }
  void dragLeaveEvent(QDragLeaveEvent*) override {
    // Clears the mark just while it is this row's own, so another row that has become the target
    // in the meantime keeps its highlight.
    if (module_.targetedItemID() == id_) module_.setTargetedItem(std::nullopt);
  }
  void dropEvent(QDropEvent* event) override {
    if (module_.performDrop({event->mimeData()->text()}, id_)) {
      event->acceptProposedAction();
    } else {
      event->ignore();
    }
    // After a successful drop the mark is already gone; this covers a refused one, such as a row
    // dropped on itself.
    if (module_.targetedItemID() == id_) module_.setTargetedItem(std::nullopt);
  }

 private:
  static QPixmap symbolPixmap(const QString& name, const QColor& tint, int size) {
    return symbolIcon(name, tint, size).pixmap(size, size);
  }

  DesktopTodoListModule& module_;
  AppModel& model_;
  QUuid id_;
  bool targeted_ = false;
  DesktopIconButton* complete_;
  TodoTextField* text_;
  DesktopIconButton* bell_;
  DesktopIconButton* remove_;
  TodoDragHandle* handle_;
  TodoCompletionAnchor* anchor_;
};

// Builds the fixed frame once: placeholder, scroll area, entry row and clear button. The rows come
// from the rebuild at the end, which needs all of these widgets to exist.
DesktopTodoListModule::DesktopTodoListModule(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), clock_(std::make_shared<SystemClock>()),
      reduceMotion_(desktopInterfaceDisablesAnimations()) {
  setObjectName(QStringLiteral("moduleView.todoList"));
  setAccessibleName(tr("Todo list desktop module"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(12, moduleCardTitleRowHeight, 12, 0);
  stack->setSpacing(todoSpacing);
  stack->setAlignment(Qt::AlignTop);

  empty_ = plainLabel(this, tr("Nothing to do yet."));
  empty_->setObjectName(QStringLiteral("todoEmptyText"));
  empty_->setMinimumHeight(todoRowHeight);
  stack->addWidget(empty_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("todoList"));
  // Tab goes through the rows' own controls; the frame itself shows nothing focused.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  rowsHost_ = new QWidget;
  rowsHost_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rowsHost_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // The lane and the stretch stay behind the rows because rebuild inserts rows by index from 0,
  // which pushes these two down.
  endLane_ = new TodoEndLane(*this, model_, rowsHost_);
  rowsLayout_->addWidget(endLane_);
  rowsLayout_->addStretch(1);
  scroll_->setWidget(rowsHost_);
  // After setWidget, which turns the rows' ground on.
  makeSeeThrough(*scroll_);
  stack->addWidget(scroll_);

  entryRow_ = new QWidget(this);
  entryRow_->setObjectName(QStringLiteral("todoEntryRow"));
  entryRow_->setFixedHeight(todoRowHeight);
  auto* entryLayout = new QHBoxLayout(entryRow_);
  entryLayout->setContentsMargins(8, 0, 8, 0);
  entryLayout->setSpacing(6);
  entry_ = new TodoTextField(entryRow_);
  entry_->setObjectName(QStringLiteral("todoEntryField"));
  entry_->setFrame(false);
  entry_->setPlaceholderText(tr("Add a task…"));
  entry_->setAccessibleName(tr("New task"));
  addButton_ = new DesktopIconButton(QStringLiteral("plus.circle.fill"), tr("Add todo item"), {}, true,
                                     [this] { addDraft(); }, entryRow_);
  addButton_->setObjectName(QStringLiteral("todoAddButton"));
  addButton_->setFixedSize(22, 22);
  entryLayout->addWidget(entry_, 1);
  entryLayout->addWidget(addButton_);
  stack->addWidget(entryRow_);
  connect(entry_, &QLineEdit::returnPressed, this, &DesktopTodoListModule::addDraft);
  // Also fires when addDraft clears the field, so the add button follows the text in both cases.
  connect(entry_, &QLineEdit::textChanged, this, &DesktopTodoListModule::applyAppearance);

  clearButton_ = new HoverButton(tr("CLEAR DONE"), this);
  clearButton_->setObjectName(QStringLiteral("todoClearDoneButton"));
  clearButton_->setToolTip(tr("Clear completed items"));
  clearButton_->setAccessibleName(tr("Clear completed items"));
  connect(clearButton_, &QAbstractButton::clicked, this, [this] { model_.clearCompletedTodoItems(); });
  // The button may get another parent through this; placeClearButton and the destructor therefore
  // check whose child it is.
  setModuleTitleAccessory(this, clearButton_);

  connect(&model_, &AppModel::todoItemsChanged, this, &DesktopTodoListModule::rebuild);
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopTodoListModule::rebuild);
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopTodoListModule::rebuild);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &DesktopTodoListModule::rebuild);
  rebuild();
}

DesktopTodoListModule::~DesktopTodoListModule() {
  // The gap goes with the layout.
  if (rowMoves_) QObject::disconnect(rowMoves_, nullptr, this, nullptr);
  // Under another parent the button would not be deleted with this widget's children. A button
  // that has already gone with that parent has left the pointer null.
  if (clearButton_ && clearButton_->parent() != this) delete clearButton_.data();
}

void DesktopTodoListModule::setClock(std::shared_ptr<Clock> clock) {
  clock_ = std::move(clock);
  // Rows made from here on wait on the new clock.
  for (auto& [id, row] : rows_) row->deleteLater();
  rows_.clear();
  rebuild();
}

void DesktopTodoListModule::setReduceMotion(bool reduce) {
  if (reduce == reduceMotion_) return;
  reduceMotion_ = reduce;
  // Only the rows' effects and the moves follow it: a rebuild would set the
  // card's height on a view the expanded panel sizes.
  if (reduce) endRowMoves();
  for (auto& [id, row] : rows_) row->anchor()->reduceMotion = reduce;
}

void DesktopTodoListModule::showEvent(QShowEvent* event) {
  // The watch is set up at the first show and kept in a member, so later shows do not add a second
  // one.
  QWidget::showEvent(event);
  // The setting may change while the card is up: fades and moves follow it.
  if (!animationsWatch_ && watchReducesMotion) {
    animationsWatch_ = watchReducesMotion([this](bool disables) { setReduceMotion(disables); });
  }
}

QWidget* DesktopTodoListModule::listArea() const { return scroll_; }

TodoListRow* DesktopTodoListModule::row(const QUuid& id) const {
  const auto found = rows_.find(id);
  return found == rows_.end() ? nullptr : found->second;
}

// Works in three passes over the model's items: rows whose id is gone are dropped, then each
// item's row is found or made, put at its index and rendered, then the Tab order is chained. The
// visibility and height of the card's parts come last, from the item count.
void DesktopTodoListModule::rebuild() {
  // Any later change sets the rows where they belong at once.
  endRowMoves();
  const auto& items = model_.todoItems();
  // Rows are kept by id, so a field being typed in keeps its focus and a
  // ticked row keeps its wait through a reorder.
  for (auto it = rows_.begin(); it != rows_.end();) {
    const bool kept = std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    // Later: the removal may come from inside the row's own timer.
    it->second->hide();
    // Taken out of the layout now, though deleted later, because the next pass compares layout
    // indices with item indices.
    rowsLayout_->removeWidget(it->second);
    it->second->deleteLater();
    it = rows_.erase(it);
  }
  int index = 0;
  for (const auto& item : items) {
    TodoListRow* shown = row(item.id);
    bool inserted = false;
    if (!shown) {
      shown = new TodoListRow(*this, model_, item.id, clock_);
      rows_.emplace(item.id, shown);
      // The first fill appears at once; rows added after it fade in.
      inserted = listShown_;
    }
    // Going from the front, a row is moved just when it is out of place. For A, B, C turning into
    // C, A, B only C moves: after it goes to 0, A and B are already at 1 and 2.
    if (rowsLayout_->indexOf(shown) != index) {
      rowsLayout_->removeWidget(shown);
      rowsLayout_->insertWidget(index, shown);
    }
    shown->setParent(rowsHost_);
    shown->setTargeted(targetedItemID_ == item.id);
    shown->render(item, reduceMotion_);
    // A child added to a parent that is already visible stays hidden until it is shown.
    shown->show();
    if (inserted) fadeIn(shown);
    ++index;
  }
  listShown_ = true;
  // A row made later would come last in the window's Tab order: the rows go,
  // in the list's order, after the list and before the entry field.
  QWidget* previous = scroll_;
  for (const auto& item : items) {
    // The pass above has made a row for each item, so the lookup gives no null here.
    for (auto* stop : row(item.id)->tabStops()) {
      QWidget::setTabOrder(previous, stop);
      previous = stop;
    }
  }
  // A target whose item was deleted during a drag is forgotten, as no row is left to clear its
  // mark.
  if (targetedItemID_ && !row(*targetedItemID_)) targetedItemID_.reset();
  const auto count = items.size();
  empty_->setVisible(count == 0);
  scroll_->setVisible(count != 0);
  // Eight items still give 6 × 28 = 168; the rest is reached by scrolling.
  scroll_->setFixedHeight(todoRowHeight * static_cast<int>(std::min<qsizetype>(count, todoVisibleRows)));
  applyAppearance();
  // Rounded up so that scaling cuts nothing off: two items give 122, and a scale of 1.1 makes that
  // 134.2, hence 135.
  setFixedHeight(static_cast<int>(std::ceil(todoListModuleHeight(count) * desktopLayoutScale(model_.appFontSize()))));
}

// Sets the colours, fonts and states outside the rows. It runs from rebuild and on each change of
// the entry text, so it leaves the rows and the card's height alone.
void DesktopTodoListModule::applyAppearance() {
  const auto& palette = modulePalette(model_);
  const bool dark = palette.isForDarkWallpaper;
  const AppFontSize size = model_.appFontSize();
  empty_->setFont(scaledFont(10, size, QFont::Normal));
  setLabelColor(empty_, withOpacity(palette.ink, 0.38));
  entry_->setFont(scaledFont(11, size, QFont::Normal));
  QPalette colours = entry_->palette();
  colours.setColor(QPalette::Text, withOpacity(palette.ink, 0.78));
  entry_->setStyleSheet(todoFieldStyle(withOpacity(palette.ink, 0.78)));
  colours.setColor(QPalette::PlaceholderText, withOpacity(palette.ink, 0.42));
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Highlight, todoThemeColor(model_));
  entry_->setPalette(colours);
  // The insertion point in the theme colour, as the selection.
  entry_->setCaretColor(todoThemeColor(model_));
  entryRow_->setStyleSheet(QStringLiteral("#todoEntryRow { background: %1; border-radius: 7px; }")
                               .arg(withOpacity(palette.ink, 0.055).name(QColor::HexArgb)));
  // The same test as in addDraft, so the button is enabled exactly when a click would add
  // something.
  const bool canAdd = !entry_->text().trimmed().isEmpty();
  addButton_->setEnabled(canAdd);
  addButton_->update(QStringLiteral("plus.circle.fill"), tr("Add todo item"),
                     canAdd ? withOpacity(todoThemeColor(model_), 0.78) : withOpacity(palette.ink, 0.22), dark);
  addButton_->setIconSize(QSize(17, 17) * scale(size));
  const bool anyCompleted = std::any_of(model_.todoItems().begin(), model_.todoItems().end(),
                                        [](const auto& item) { return item.isCompleted; });
  QFont clearFont = scaledFont(7, size, QFont::DemiBold);
  clearFont = withTracking(clearFont, 0.35);
  clearButton_->setFont(clearFont);
  clearButton_->setLightInk(dark);
  clearButton_->setTitleColor(withOpacity(palette.ink, 0.56));
  clearButton_->setVisible(anyCompleted);
  // After the font and the visibility, since the button's size depends on its font.
  placeClearButton();
  endLane_->update();
}

void DesktopTodoListModule::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeClearButton();
}

void DesktopTodoListModule::placeClearButton() {
  // While no card has taken it into its title row, it sits at the top right.
  if (clearButton_->parentWidget() != this) return;
  clearButton_->adjustSize();
  clearButton_->move(width() - clearButton_->width() - 12, (moduleCardTitleRowHeight - clearButton_->height()) / 2);
  clearButton_->raise();
}

// Serves both Return and the add button. Text of blanks alone adds nothing and stays in the field.
void DesktopTodoListModule::addDraft() {
  const QString text = entry_->text().trimmed();
  if (text.isEmpty()) return;
  model_.addTodoItem(text);
  entry_->clear();
}

// Returns whether the drop was taken, which the caller passes on to the drag's event. Both
// highlights are cleared on success, as the drop may have come from a row or from the lane.
bool DesktopTodoListModule::performDrop(const QStringList& strings, const std::optional<QUuid>& target) {
  const auto dropped = todoDropItem(strings, target);
  if (!dropped) return false;
  model_.moveTodoItem(*dropped, target);
  setTargetedItem(std::nullopt);
  setEndLaneTargeted(false);
  return true;
}

// Keeps at most one row highlighted: the former one is cleared before the new one is lit. Either
// may have no row any more; the id is stored all the same and rebuild applies it to the rows.
void DesktopTodoListModule::setTargetedItem(const std::optional<QUuid>& id) {
  if (id == targetedItemID_) return;
  if (targetedItemID_) {
    if (auto* previous = row(*targetedItemID_)) previous->setTargeted(false);
  }
  targetedItemID_ = id;
  if (id) {
    if (auto* now = row(*id)) now->setTargeted(true);
  }
}

void DesktopTodoListModule::setEndLaneTargeted(bool targeted) {
  if (targeted == endLane_->targeted) return;
  endLane_->targeted = targeted;
  endLane_->update();
}

void DesktopTodoListModule::openReminderEditor(const QUuid& id) {
  const auto item = todoItem(model_, id);
  // The item may have been deleted or completed since the bell was drawn.
  if (!item || item->isCompleted) return;
  // An editor left open from another row is closed first, so the module tracks a single one.
  if (reminderEditor_) reminderEditor_->close();
  auto* editor = new TodoReminderEditor(*item, model_, {}, this);
  reminderEditor_ = editor;
  // On the card's edge, clear of its rows and the entry row.
  editor->present(QRect(mapToGlobal(QPoint(0, 0)), size()), screen());
}

// Called by a row's anchor. The item is read again because it may have been unticked or deleted in
// the meantime, and then nothing is removed.
void DesktopTodoListModule::dismissCompleted(const QUuid& id) {
  const auto item = todoItem(model_, id);
  if (!item || !item->isCompleted) return;
  // The row goes at once (no removal transition); the rows below ease up
  // into its place over 0.35 s, unless motion is reduced: a gap where it
  // stood closes.
  int index = -1;
  int gap = 0;
  // Place and height are read before the deletion, which takes the row out of the layout. Under
  // reduced motion the index stays -1 and the method ends after deleting.
  if (TodoListRow* leaving = row(id); leaving && !reduceMotion_) {
    index = rowsLayout_->indexOf(leaving);
    gap = leaving->height() + std::max(0, rowsLayout_->spacing());
  }
  model_.deleteTodoItem(id);
  if (index < 0 || index >= rowsLayout_->count()) return;
  endRowMoves();
  auto* spacer = new QSpacerItem(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  rowGap_ = spacer;
  // The spacer takes the removed row's index and its full height, 28 with no spacing, so the rows
  // below start where they stood and rise as it shrinks to 0.
  rowsLayout_->insertItem(index, spacer);
  auto* moves = new QVariantAnimation(this);
  moves->setDuration(350);
  moves->setEasingCurve(QEasingCurve::InOutQuad);
  moves->setStartValue(gap);
  moves->setEndValue(0);
  // The captured spacer stays valid for as long as this connection does: endRowMoves disconnects
  // before deleting it.
  connect(moves, &QVariantAnimation::valueChanged, this, [this, spacer](const QVariant& value) {
    spacer->changeSize(0, value.toInt(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice a changed spacer by itself; without this the rows would not move.
    rowsLayout_->invalidate();
  });
  connect(moves, &QAbstractAnimation::finished, this, &DesktopTodoListModule::endRowMoves);
  // Lays the rows out with the full gap before the animation starts, so they do not jump up first.
  rowsLayout_->activate();
  rowMoves_ = moves;
  moves->start(QAbstractAnimation::DeleteWhenStopped);
}

// Ends a closing gap at once and leaves the rows in their final places. It serves as the
// animation's normal end and as its interruption by rebuild, a new dismissal or reduced motion;
// with nothing running it does nothing.
void DesktopTodoListModule::endRowMoves() {
  if (rowMoves_) {
    // Disconnected before stop, so that no further value reaches the spacer and no finished signal
    // leads back in here.
    QObject::disconnect(rowMoves_, nullptr, this, nullptr);
    rowMoves_->stop();  // deletes it
  }
  if (rowGap_) {
    rowsLayout_->removeItem(rowGap_);
    // removeItem hands the spacer back without deleting it, so it is freed here.
    delete rowGap_;
    rowGap_ = nullptr;
    rowsLayout_->invalidate();
  }
}

// The row owns both the effect and the animation, so a row deleted halfway through takes them
// along.
void DesktopTodoListModule::fadeIn(TodoListRow* row) {
  if (reduceMotion_) return;
  auto* effect = new QGraphicsOpacityEffect(row);
  effect->setOpacity(0);
  row->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", row);
  fade->setDuration(350);
  fade->setEasingCurve(QEasingCurve::InOutQuad);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // Once in, the row draws without the effect.
  connect(fade, &QPropertyAnimation::finished, row, [row] { row->setGraphicsEffect(nullptr); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Measured within the scrolled rows' host, not the card, so scrolling does not change it, while a
// closing gap does.
std::optional<int> DesktopTodoListModule::rowTop(const QUuid& id) const {
  const TodoListRow* shown = row(id);
  return shown ? std::optional<int>(shown->y()) : std::nullopt;
}

bool DesktopTodoListModule::isFadingIn(const QUuid& id) const {
  const TodoListRow* shown = row(id);
  // The effect is on the row just for the length of the fade, so its presence is the answer.
  return shown && qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect()) != nullptr;
}

}  // namespace Orvanta
