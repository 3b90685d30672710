/*
 * Shows a month grid and, once a day is selected, that day's events, its editable entry and its
 * reminder. Nearly every change of state ends in render(), which picks the face from selectedDate_
 * and also brings the click-away watch and the periodic refresh in line. Typing and the reminder
 * picker change draft_ and reminderDate_, which are saved after a short pause by a coroutine that
 * a later change can cancel. Leaving the editor commits both at once, and isSaving_ blocks further
 * edits until the stored values have been read back. Model signals lead to render() too, so the
 * drawing code must not start a model change directly.
 */
#include "app/system/DesktopCalendarModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/desktop-panels/OutsidePressWatch.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/PopoverPlacement.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/model/settings-store/ReminderTiming.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/system/CalendarMonthGrid.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/ReminderDatePicker.h"

namespace Orvanta {

namespace {

using namespace std::chrono_literals;

// Counted from the last change, not the first, because every change cancels the waiting save and
// starts a new one.
constexpr auto autoSaveDelay = 500ms;
// The pace of the repeated fetch while the module is visible. A change of month or of sync access
// fetches without waiting for it.
constexpr auto refreshPeriod = 60s;
// Both faces share this height, so the card keeps its size when a day opens or closes.
constexpr int faceHeight = 156;
constexpr int iconButtonSize = 18;

QColor themeColor(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(theme.red, theme.green, theme.blue, 1);
}

// The instant the model files a day under: noon, which no offset change moves
// to another day.
QDateTime dayInstant(const QDate& day) { return QDateTime(day, QTime(12, 0), Qt::LocalTime); }

// Looks the day up under the key of its noon instant, the same instant the saves use. A day
// without an entry has no reminder.
std::optional<QDateTime> storedReminder(const AppModel& model, const QDate& day) {
  const auto found = model.calendarEntries().find(calendarDayKey(dayInstant(day)));
  if (found == model.calendarEntries().end()) return std::nullopt;
  return found->second.reminderDate;
}

// One day of the grid: its number, the circle behind today and the dot of a
// day with content.
class CalendarDayCell : public QAbstractButton {
 public:
  // The date is fixed for the cell's life; showing another month makes new cells instead of
  // changing these.
  CalendarDayCell(QDate day, QWidget* parent) : QAbstractButton(parent), day_(day) {
    setMinimumHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The class has no Q_OBJECT macro, so a plain tr() would look the text up under the base
    // class's context instead of the module's.
    setToolTip(QCoreApplication::translate("Orvanta::DesktopCalendarModule", "Show this day"));
    setAccessibleName(QLocale().toString(day, QLocale::LongFormat));
    setAccessibleDescription(toolTip());
    // Caption 2, at every text size.
    setFont(fixedFont(10, QFont::Normal, FontDesign::standard, true));
  }
  // Takes finished colours and flags, so the cell needs no access to the model.
  void setLook(QColor ink, QColor theme, bool today, bool content) {
    ink_ = ink;
    theme_ = theme;
    today_ = today;
    content_ = content;
    update();
  }
  QSize sizeHint() const override { return {16, 16}; }
  bool isToday() const { return today_; }
  bool hasContent() const { return content_; }

 protected:
  void enterEvent(QEnterEvent* event) override {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (today_) {
      // The circle takes the shorter side and is centred: a cell of 40 by 16 gets a circle 16
      // across, not an ellipse.
      const double diameter = std::min(bounds.width(), bounds.height());
      painter.setPen(Qt::NoPen);
      painter.setBrush(withOpacity(ink_, 0.18));
      painter.drawEllipse(QRectF(bounds.center().x() - diameter / 2, bounds.center().y() - diameter / 2, diameter,
                                 diameter));
    }
    // Today's number is stronger than the others, and the pointer raises either one to the full
    // ink.
    QColor number = withOpacity(ink_, today_ ? 0.95 : 0.62);
    if (hovered_) number = ink_;
    painter.setPen(number);
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter, QString::number(day_.day()));
    if (content_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withOpacity(theme_, 0.8));
      // A dot 3 pixels wide, centred below the number and resting on the cell's lower edge.
      painter.drawEllipse(QRectF(bounds.center().x() - 1.5, bounds.bottom() - 3, 3, 3));
    }
  }

 private:
  QDate day_;
  QColor ink_;
  QColor theme_;
  bool today_ = false;
  bool content_ = false;
  bool hovered_ = false;
};

// The reminder popover; reports its dismissal however it closes.
class ReminderPopover : public QFrame {
 public:
  // A Qt::Popup window closes itself on a press outside it, so the module can't count on being the
  // one that closes it and needs the callback.
  ReminderPopover(std::function<void()> dismissed, QWidget* parent)
      : QFrame(parent, Qt::Popup), dismissed_(std::move(dismissed)) {
    setFrameShape(QFrame::StyledPanel);
    // The popover frees itself when closed, so pointers to it or to the picker inside it must not
    // be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
  }

 protected:
  void hideEvent(QHideEvent* event) override {
    QFrame::hideEvent(event);
    // The callback is taken out before it runs. It leads to close() on this same popover, and a
    // second hide then finds nothing left to call.
    if (auto dismissed = std::exchange(dismissed_, {})) dismissed();
  }

 private:
  std::function<void()> dismissed_;
};

}  // namespace

// The save tasks are free of the view: they hold it weakly and finish their
// save even when the module is gone.
struct CalendarModuleTasks {
  // Every parameter is taken by value, because the coroutine outlives the call that started it and
  // references could dangle at the first suspension.
  static QCoro::Task<void> commit(QPointer<DesktopCalendarModule> view, QPointer<AppModel> model, QString text,
                                  QDate day, std::optional<QDateTime> reminder, bool closeAfterSaving) {
    if (!model) co_return;
    auto saving = model->saveCalendarEntry(text, dayInstant(day), reminder);
    co_await saving;
    // The module may have been destroyed during the save, so the pointer is tested again after the
    // wait.
    if (!view) co_return;
    // Comes before finishCommit, whose render then already shows the note in the status line.
    view->noteReminderOutcome(day, reminder);
    view->finishCommit(day, closeAfterSaving);
  }

  // Saves without leaving the editor. With changes at 0 and 300 ms, the first task wakes at 500,
  // sees its stop request and ends, and the second saves at 800.
  static QCoro::Task<void> autoSave(QPointer<DesktopCalendarModule> view, QPointer<AppModel> model, QString text,
                                    QDate day, std::optional<QDateTime> reminder, std::stop_token stop) {
    MainThreadDelay delay{autoSaveDelay};
    co_await delay;
    // The delay itself is not interrupted by a cancel; the task wakes on time and gives up here,
    // before anything is written.
    if (stop.stop_requested() || !model) co_return;
    auto saving = model->saveCalendarEntry(text, dayInstant(day), reminder);
    co_await saving;
    // A stop that arrived during the save means the day was changed, committed or closed
    // meanwhile, so its result must not touch the view's newer state.
    if (view && !stop.stop_requested()) {
      // Without a stop request the member still refers to this task, since each replacement goes
      // through cancelAutoSave first.
      view->autoSaveTask_.reset();
      view->noteReminderOutcome(day, reminder);
      view->render();
    }
  }
};

// Only the month face is built here; the day face waits for the first selected day.
DesktopCalendarModule::DesktopCalendarModule(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), displayedMonth_(QDateTime::currentDateTime()) {
  setObjectName(QStringLiteral("moduleView.calendar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  faces_ = new QStackedWidget(this);
  faces_->setFixedHeight(faceHeight);
  layout->addWidget(faces_);
  buildMonthFace();

  refreshTimer_ = new QTimer(this);
  // The timer is set up but not started, because updateRefreshTask starts it once the module is
  // visible.
  refreshTimer_->setInterval(refreshPeriod);
  connect(refreshTimer_, &QTimer::timeout, this, &DesktopCalendarModule::refreshAppleCalendarData);

  for (auto signal : {&AppModel::calendarEntriesChanged, &AppModel::appleCalendarEventsByDayChanged,
                      &AppModel::syncsCalendarEntriesToAppleChanged, &AppModel::isUpdatingCalendarSyncChanged,
                      &AppModel::tessarineThemeColorChanged, &AppModel::usesDarkDesktopAppearanceChanged,
                      &AppModel::appFontSizeChanged}) {
    connect(&model, signal, this, &DesktopCalendarModule::render);
  }
  // The clock only matters when the day changes (the mark for today).
  connect(&model, &AppModel::nowChanged, this, [this] {
    if (qtDateTime(model_.now()).toLocalTime().date() != renderedToday_) render();
  });
  render();
}

DesktopCalendarModule::~DesktopCalendarModule() {
  // The filter sits on the application object, which outlives this widget, so it is taken off if
  // editing was still active.
  if (clickAwayActive_) qApp->removeEventFilter(this);
}

// Month view.

void DesktopCalendarModule::buildMonthFace() {
  monthFace_ = new QWidget(faces_);
  auto* stack = new QVBoxLayout(monthFace_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(7);
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  // White is only a starting value; renderMonth passes the real tint before the face is first
  // shown.
  previousButton_ = new DesktopIconButton(QStringLiteral("chevron.left"), tr("Previous month"), Qt::white, true,
                                          [this] { shiftMonth(-1); }, monthFace_);
  monthTitle_ = plainLabel(monthFace_);
  monthTitle_->setObjectName(QStringLiteral("calendarMonthTitle"));
  nextButton_ = new DesktopIconButton(QStringLiteral("chevron.right"), tr("Next month"), Qt::white, true,
                                      [this] { shiftMonth(1); }, monthFace_);
  for (auto* button : {previousButton_, nextButton_}) button->setFixedSize(iconButtonSize, iconButtonSize);
  syncBadge_ = new DesktopPaintedButton(monthFace_);
  syncBadge_->setText(tr("SYNC"));
  syncBadge_->setToolTip(tr("Sync with the desktop calendar"));
  syncBadge_->setAccessibleName(tr("Sync with the desktop calendar"));
  syncBadge_->setCursor(Qt::PointingHandCursor);
  connect(syncBadge_, &QToolButton::clicked, this, &DesktopCalendarModule::pressSyncBadge);
  header->addWidget(previousButton_);
  header->addWidget(monthTitle_);
  header->addWidget(nextButton_);
  header->addStretch(1);
  header->addWidget(syncBadge_);
  stack->addLayout(header);
  grid_ = new QWidget(monthFace_);
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  gridLayout_->setHorizontalSpacing(2);
  gridLayout_->setVerticalSpacing(3);
  stack->addWidget(grid_);
  stack->addStretch(1);
  faces_->addWidget(monthFace_);
}

// No fetch is started here: render() notices that the month's refresh identity differs and queues
// one.
void DesktopCalendarModule::shiftMonth(int months) {
  displayedMonth_ = shiftedMonth(displayedMonth_, months);
  render();
}

// Opens a day for reading. A save still waiting for its delay is cancelled, and the fields are
// loaded directly instead of through setDraft, so loading them does not count as an edit.
void DesktopCalendarModule::selectDay(const QDate& day) {
  reminderFailure_.reset();
  cancelAutoSave();
  selectedDate_ = day;
  draft_ = model_.calendarEntryText(dayInstant(day));
  reminderDate_ = storedReminder(model_, day);
  isEditing_ = false;
  render();
}

// Uses the same first weekday as monthDays, which keeps the column headings above the right days.
QStringList DesktopCalendarModule::weekdaySymbols() const {
  return calendarWeekdaySymbols(QLocale().firstDayOfWeek());
}

// An empty element stands for a grid position without a day, which rebuildGrid fills with a blank
// widget.
QList<std::optional<QDate>> DesktopCalendarModule::monthDays() const {
  return calendarMonthDays(displayedMonth_.toLocalTime().date(), QLocale().firstDayOfWeek());
}

// The order matters: the service pointer is tested before it is asked for its access.
bool DesktopCalendarModule::syncWithFullAccess() const {
  return model_.syncsCalendarEntriesToApple() && model_.calendarSyncService &&
         model_.calendarSyncService->hasFullAccess();
}

bool DesktopCalendarModule::showsSyncBadge() const { return syncWithFullAccess(); }

void DesktopCalendarModule::pressSyncBadge() {
  // A second press during a running sync is ignored; renderMonth also disables the badge for that
  // time.
  if (model_.isUpdatingCalendarSync()) return;
  // Not awaited: the model's flag dims the badge while the sync runs.
  [[maybe_unused]] auto syncing = model_.syncCalendarNow(displayedMonth_);
}

void DesktopCalendarModule::rebuildGrid() {
  // Deletes every cell, which must not happen inside a cell's own click. It doesn't, because
  // selectDay sets selectedDate_ before it renders, and render() then draws the day face and
  // leaves the grid alone.
  while (auto* item = gridLayout_->takeAt(0)) {
    // takeAt hands over the layout item but not its widget, so both are deleted.
    delete item->widget();
    delete item;
  }
  const QColor ink = modulePalette(model_).ink;
  const QColor theme = themeColor(model_);
  const QStringList symbols = weekdaySymbols();
  for (int column = 0; column < symbols.size(); ++column) {
    auto* label = plainLabel(grid_, symbols[column]);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(scaledFont(8, model_.appFontSize(), QFont::DemiBold));
    setLabelColor(label, withOpacity(ink, 0.4));
    label->setMinimumWidth(10);
    gridLayout_->addWidget(label, 0, column);
  }
  const QDate today = qtDateTime(model_.now()).toLocalTime().date();
  // Kept so that the clock's handler can tell when the mark for today has gone out of date.
  renderedToday_ = today;
  const auto cells = monthDays();
  for (int index = 0; index < cells.size(); ++index) {
    // Row 0 holds the weekday names. Index 9, for example, lands in row 1 + 9 / 7 = 2 and column 9
    // % 7 = 2.
    const int row = 1 + index / 7;
    const int column = index % 7;
    if (!cells[index]) {
      auto* blank = new QWidget(grid_);
      // Gives the blank the minimum height of a day cell, so a row keeps its height whatever it
      // holds.
      blank->setMinimumHeight(16);
      gridLayout_->addWidget(blank, row, column);
      continue;
    }
    const QDate day = *cells[index];
    auto* cell = new CalendarDayCell(day, grid_);
    cell->setObjectName(QStringLiteral("day.") + day.toString(Qt::ISODate));
    cell->setLook(ink, theme, day == today, model_.hasCalendarContent(dayInstant(day)));
    connect(cell, &QAbstractButton::clicked, this, [this, day] { selectDay(day); });
    gridLayout_->addWidget(cell, row, column);
  }
  // Equal stretch makes the seven columns equally wide, whatever the length of the weekday names.
  for (int column = 0; column < 7; ++column) gridLayout_->setColumnStretch(column, 1);
}

// Puts the colours, texts and fonts on the header that buildMonthFace made once, then replaces the
// whole grid.
void DesktopCalendarModule::renderMonth() {
  const auto& palette = modulePalette(model_);
  const QColor tint = withOpacity(palette.ink, 0.76);
  previousButton_->update(QStringLiteral("chevron.left"), tr("Previous month"), tint, palette.isForDarkWallpaper);
  nextButton_->update(QStringLiteral("chevron.right"), tr("Next month"), tint, palette.isForDarkWallpaper);
  monthTitle_->setText(calendarMonthTitle(displayedMonth_));
  // The subheadline, at every text size.
  monthTitle_->setFont(fixedFont(11, QFont::Medium));
  setLabelColor(monthTitle_, tint);
  syncBadge_->setVisible(showsSyncBadge());
  const bool updating = model_.isUpdatingCalendarSync();
  syncBadge_->setEnabled(!updating);
  syncBadge_->setFont(withTracking(scaledFont(7, model_.appFontSize(), QFont::Bold), 0.35));
  // A running sync halves the badge. Its background opacity drops from 0.08 * 0.72 = 0.0576 to
  // 0.0288, and the text follows the same factor.
  const double strength = updating ? 0.36 : 0.72;
  // The desktop's plain button look: under the pointer the text turns to
  // the full ink, at the badge's own opacity.
  const QColor text = withOpacity(palette.ink, 0.54);
  const QColor hovered = hoverForegroundColor(text, true, true, true, palette.isForDarkWallpaper);
  syncBadge_->setLook({.text = withOpacity(text, strength),
                       .background = withOpacity(palette.ink, 0.08 * strength),
                       .radius = 7,
                       .padding = QMargins(6, 2, 6, 2),
                       .hoverText = withOpacity(hovered, strength)});
  rebuildGrid();
}

// Day view.

void DesktopCalendarModule::buildDayFace() {
  // Runs once, from render() at the first selected day, so members of this face are null until
  // then.
  dayFace_ = new QWidget(faces_);
  auto* stack = new QVBoxLayout(dayFace_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  backButton_ = new DesktopIconButton(QStringLiteral("chevron.left"), tr("Back to calendar"), Qt::white, true, [this] {
    // Leaves through commitEditing even when nothing is being edited; it then just closes the day.
    if (selectedDate_) commitEditing(*selectedDate_, true);
  }, dayFace_);
  dayTitle_ = plainLabel(dayFace_);
  reminderButton_ = new DesktopIconButton(QStringLiteral("bell"), tr("Set reminder"), Qt::white, true,
                                          [this] { openReminderEditor(); }, dayFace_);
  for (auto* button : {backButton_, reminderButton_}) button->setFixedSize(iconButtonSize, iconButtonSize);
  header->addWidget(backButton_);
  header->addWidget(dayTitle_);
  header->addStretch(1);
  header->addWidget(reminderButton_);
  stack->addLayout(header);

  eventsArea_ = new QScrollArea(dayFace_);
  eventsArea_->setFrameShape(QFrame::NoFrame);
  eventsArea_->setWidgetResizable(true);
  // A long list of events scrolls within 30 pixels, so the entry below keeps its room.
  eventsArea_->setMaximumHeight(30);
  eventsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  eventsList_ = new QWidget;
  eventsLayout_ = new QVBoxLayout(eventsList_);
  eventsLayout_->setContentsMargins(0, 0, 0, 0);
  eventsLayout_->setSpacing(2);
  eventsArea_->setWidget(eventsList_);
  makeSeeThrough(*eventsArea_);
  stack->addWidget(eventsArea_);

  entryArea_ = new QWidget(dayFace_);
  entryArea_->setObjectName(QStringLiteral("calendarEntryArea"));
  entryArea_->setAccessibleName(tr("Day entry"));
  auto* entryLayout = new QGridLayout(entryArea_);
  entryLayout->setContentsMargins(4, 4, 4, 4);
  // Read-only text that lays out only the lines it shows: a label's size
  // hints lay out the whole entry, again for every layout pass.
  reader_ = new QPlainTextEdit(entryArea_);
  reader_->setObjectName(QStringLiteral("calendarEntryReader"));
  reader_->setFrameShape(QFrame::NoFrame);
  reader_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reader_->setReadOnly(true);
  reader_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  reader_->setFocusPolicy(Qt::NoFocus);
  reader_->setWordWrapMode(QTextOption::WordWrap);
  reader_->document()->setDocumentMargin(0);
  // The entry's own background shows.
  reader_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  reader_->viewport()->setAutoFillBackground(false);
  editor_ = new QPlainTextEdit(entryArea_);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  editor_->viewport()->setAutoFillBackground(false);
  // The filter catches Escape before the editor handles it.
  editor_->installEventFilter(this);
  pencilButton_ = new DesktopIconButton(QStringLiteral("pencil"), tr("Edit day entry"), Qt::white, true,
                                        [this] { beginEditing(); }, entryArea_);
  pencilButton_->setFixedSize(iconButtonSize, iconButtonSize);
  // While reading, the pencil has a column of its own beside the text, so
  // a long entry's scroll bar stands clear of it; the editor takes both.
  entryLayout->setHorizontalSpacing(0);
  entryLayout->setColumnMinimumWidth(1, 22);
  entryLayout->addWidget(reader_, 0, 0);
  // The editor overlaps the reader's cell; renderDay keeps exactly one of the two visible.
  entryLayout->addWidget(editor_, 0, 0, 1, 2);
  entryLayout->addWidget(pencilButton_, 0, 1, Qt::AlignTop | Qt::AlignRight);
  // The area's rounded background is painted from eventFilter, as it is a plain QWidget without a
  // paint method of its own.
  entryArea_->installEventFilter(this);
  stack->addWidget(entryArea_, 1);
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    // Only text that differs from the draft counts as an edit, so a change signal that brings
    // nothing new starts no save.
    if (editor_->toPlainText() != draft_) setDraft(editor_->toPlainText());
  });

  auto* footer = new QHBoxLayout;
  status_ = new ElidedLineLabel(dayFace_);
  status_->setTextFormat(Qt::PlainText);
  // Lets a long status line shrink and be elided instead of widening the card.
  status_->setMinimumWidth(1);
  footerButton_ = new HoverButton({}, dayFace_);
  footerButton_->setObjectName(QStringLiteral("calendarDayFooterButton"));
  footerButton_->setContentPadding(2, 0);
  connect(footerButton_, &QAbstractButton::clicked, this, [this] {
    if (selectedDate_) commitEditing(*selectedDate_, true);
  });
  footer->addWidget(status_, 1);
  footer->addWidget(footerButton_);
  stack->addLayout(footer);
  faces_->addWidget(dayFace_);
}

void DesktopCalendarModule::beginEditing() {
  // Editing can't start during a save, because finishCommit replaces draft_ with the stored text
  // and would wipe what was typed meanwhile.
  if (isSaving_) return;
  isEditing_ = true;
  render();
  // Queued so that the focus moves after the current click has been handled and the editor is
  // shown.
  QMetaObject::invokeMethod(
      this, [self = QPointer<DesktopCalendarModule>(this)] { if (self) self->focusEditorIfEditing(); },
      Qt::QueuedConnection);
}

void DesktopCalendarModule::focusEditorIfEditing() {
  // The state is tested again because it can change before the queued call runs. When the bell
  // starts the editing, the reminder popover is open by now and must keep the keyboard.
  if (!isEditing_ || showsReminderEditor_ || !editor_) return;
  editorIsFocused_ = true;
  editor_->setFocus(Qt::OtherFocusReason);
  editor_->moveCursor(QTextCursor::End);
}

void DesktopCalendarModule::openReminderEditor() {
  if (isSaving_ || !selectedDate_) return;
  // The reminder is saved by the same commit as the text, and commitEditing saves only in editing
  // mode, so the bell enters it first.
  if (!isEditing_) beginEditing();
  const QDate day = *selectedDate_;
  // Set before render(), which then switches the click-away watch off; a press inside the popover
  // would otherwise commit the entry.
  showsReminderEditor_ = true;
  render();
  auto* popover = new ReminderPopover([self = QPointer<DesktopCalendarModule>(this)] {
    if (self) self->setShowsReminderEditor(false);
  }, this);
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(14, 14, 14, 14);
  // The picker works on reminderDate_ through these two functions, so choosing a time passes
  // through setReminderDate and starts an automatic save like typing does.
  picker_ = new ReminderDatePicker(
      OptionalDateBinding{[this] { return reminderDate_; }, [this](std::optional<QDateTime> date) { setReminderDate(date); }},
      defaultReminderDate(day, qtDateTime(model_.now())), popover);
  layout->addWidget(picker_);
  // The position below subtracts 140, half of this width, to centre the popover under the bell;
  // the two numbers must change together.
  popover->setFixedWidth(280);
  // A popup window takes no font from the card: it takes the text size
  // itself, and follows it while open.
  followingAppFontSize(*popover, model_);
  // The popover is the connection's context, so the connection ends when it is deleted.
  connect(&model_, &AppModel::appFontSizeChanged, popover, [popover] { popover->adjustSize(); });
  // The popover's own surface decides the label's hover colour.
  giveHoverLook(*picker_->setButton(), popover->palette().color(QPalette::Window).lightnessF() < 0.5);
  popover_ = popover;
  // "Set reminder" makes it taller: it stays whole on the bell's screen.
  const QPoint below = reminderButton_->mapToGlobal(QPoint(reminderButton_->width() / 2 - 140, reminderButton_->height()));
  presentInsideScreen(*popover, below, reminderButton_->screen());
}

void DesktopCalendarModule::setShowsReminderEditor(bool shown) {
  // Closing the popover calls back here with false. The flag has been cleared by then, so the
  // nested call returns at once instead of committing twice.
  if (shown == showsReminderEditor_) return;
  showsReminderEditor_ = shown;
  if (!shown) {
    // Cleared before any further render, since renderDay calls the picker while this is set and
    // the picker is deleted with its popover.
    picker_ = nullptr;
    if (popover_) popover_->close();
    // Dismissing the popover also ends the editing and saves the text and reminder, but the day
    // stays open.
    if (selectedDate_) commitEditing(*selectedDate_, false);
  }
  render();
}

// Ends the editing with a save. A call during a running save does nothing, and one without editing
// at most closes the day.
void DesktopCalendarModule::commitEditing(const QDate& day, bool closeAfterSaving) {
  if (isSaving_) return;
  if (!isEditing_) {
    if (closeAfterSaving) closeDay();
    return;
  }
  // The commit writes the latest draft itself, so a waiting automatic save would only repeat it.
  cancelAutoSave();
  const QString text = draft_;
  const auto reminder = reminderDate_;
  editorIsFocused_ = false;
  isEditing_ = false;
  // Set before the task starts: it runs at once up to its first suspension and could reach
  // finishCommit, which clears the flag, within the call below.
  isSaving_ = true;
  render();
  [[maybe_unused]] auto saving = CalendarModuleTasks::commit(QPointer<DesktopCalendarModule>(this),
                                                             QPointer<AppModel>(&model_), text, day, reminder,
                                                             closeAfterSaving);
}

// Reads the text and reminder back from the model instead of keeping the drafts, because the
// stored entry can differ from what was asked.
void DesktopCalendarModule::finishCommit(const QDate& day, bool closeAfterSaving) {
  isSaving_ = false;
  draft_ = model_.calendarEntryText(dayInstant(day));
  reminderDate_ = storedReminder(model_, day);
  if (closeAfterSaving) {
    closeDay();
    return;
  }
  render();
}

// A reminder the save could not schedule is gone from the entry; the day
// says why rather than let it vanish.
void DesktopCalendarModule::noteReminderOutcome(const QDate& day, const std::optional<QDateTime>& asked) {
  // Nothing is noted when no reminder was asked for, when the stored one matches, or when the
  // entry is blank. Text with a reminder for 9:00 that is stored without one gets past all three
  // tests.
  if (!asked || storedReminder(model_, day) == asked || model_.calendarEntryText(dayInstant(day)).trimmed().isEmpty()) {
    return;
  }
  reminderFailure_ = model_.errorMessage().value_or(
      tr("The calendar entry was saved, but its reminder could not be scheduled."));
}

void DesktopCalendarModule::scheduleAutoSave(const QDate& day) {
  cancelAutoSave();
  // Copies of a stop_source share one state, so a request made through the member reaches the
  // token the coroutine holds.
  std::stop_source task;
  autoSaveTask_ = task;
  // The task gets the draft, day and reminder as they are now, so selecting another day later
  // can't mix the two entries.
  [[maybe_unused]] auto saving = CalendarModuleTasks::autoSave(
      QPointer<DesktopCalendarModule>(this), QPointer<AppModel>(&model_), draft_, day, reminderDate_, task.get_token());
}

// Withdraws a save that is still waiting out its delay. One that has already started writing
// finishes, but no longer touches the view.
void DesktopCalendarModule::cancelAutoSave() {
  if (autoSaveTask_) autoSaveTask_->request_stop();
  autoSaveTask_.reset();
}

// Drops everything held for the day without saving it; commitEditing and finishCommit call it once
// there is nothing left to write. Without a selected date, render() returns to the month.
void DesktopCalendarModule::closeDay() {
  cancelAutoSave();
  editorIsFocused_ = false;
  isEditing_ = false;
  isSaving_ = false;
  selectedDate_.reset();
  draft_.clear();
  reminderDate_.reset();
  reminderFailure_.reset();
  render();
}

void DesktopCalendarModule::setDraft(const QString& text) {
  // Unchanged text stops here, which keeps the editor, the draft and render() from calling one
  // another in a circle.
  if (text == draft_) return;
  draft_ = text;
  onDraftOrReminderChanged();
}

void DesktopCalendarModule::setReminderDate(const std::optional<QDateTime>& date) {
  // Two empty values are equal as well, so clearing a reminder that isn't set starts no save.
  if (date == reminderDate_) return;
  reminderDate_ = date;
  onDraftOrReminderChanged();
}

void DesktopCalendarModule::onDraftOrReminderChanged() {
  // An earlier failure belongs to the previous attempt and would otherwise hide the save status
  // for the new one.
  reminderFailure_.reset();
  if (isEditing_ && selectedDate_) scheduleAutoSave(*selectedDate_);
  render();
}

// Off while the reminder popover is open, because presses in it lie outside the day face and would
// look like a click away.
bool DesktopCalendarModule::clickAwayObserverIsActive() const { return isEditing_ && !showsReminderEditor_; }

void DesktopCalendarModule::clickAway() {
  // Called from a queued event, so the editing may already have ended. The entry is saved, but the
  // day stays open.
  if (clickAwayObserverIsActive() && selectedDate_) commitEditing(*selectedDate_, false);
}

void DesktopCalendarModule::setClickAwayActive(bool active) {
  // render() calls this every time, so an unchanged state must not install the filter again.
  if (active == clickAwayActive_) return;
  clickAwayActive_ = active;
  if (active) {
    // A filter on the application sees the events of every widget, so it is installed only during
    // editing.
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
  if (!outsidePresses_) outsidePresses_ = new OutsidePressWatch([this] { clickAway(); }, this);
  outsidePresses_->setActive(active);
}

QString DesktopCalendarModule::saveStatusText() const {
  // A reminder failure takes precedence over the usual save status until the next edit or another
  // day clears it.
  if (reminderFailure_) return *reminderFailure_;
  return calendarSaveStatusText(syncWithFullAccess(), reminderDate_);
}

QString DesktopCalendarModule::entryReaderText() const {
  // The replacement text is only shown; draft_ stays empty, so the editor opens blank.
  return draft_.isEmpty() ? tr("No Orvanta entry for this day.") : draft_;
}

QString DesktopCalendarModule::footerButtonText() const { return isSaving_ ? tr("Saving\u2026") : tr("Close"); }
// The button does not exist before the first day is opened, which counts as disabled.
bool DesktopCalendarModule::footerButtonEnabled() const { return footerButton_ && footerButton_->isEnabled(); }

QString DesktopCalendarModule::reminderButtonSymbol() const {
  return reminderDate_ ? QStringLiteral("bell.fill") : QStringLiteral("bell");
}

// Asks whether the area was hidden on purpose, so the answer holds even while the module itself is
// off the screen.
bool DesktopCalendarModule::showsEventsArea() const { return eventsArea_ && !eventsArea_->isHidden(); }

void DesktopCalendarModule::renderDay() {
  // Needs a selected day and a built day face; render() makes sure of both.
  const QDate day = *selectedDate_;
  const auto& palette = modulePalette(model_);
  const QColor rowInk = withOpacity(palette.ink, 0.76);
  backButton_->update(QStringLiteral("chevron.left"), tr("Back to calendar"), rowInk, palette.isForDarkWallpaper);
  // The way back is closed during a save, like the bell and the footer button below.
  backButton_->setEnabled(!isSaving_);
  dayTitle_->setText(calendarDayTitle(day));
  // Subheadline semibold, at every text size.
  dayTitle_->setFont(fixedFont(11, QFont::DemiBold));
  setLabelColor(dayTitle_, rowInk);
  if (reminderDate_) {
    reminderButton_->update(QStringLiteral("bell.fill"), tr("Edit reminder"), withOpacity(themeColor(model_), 0.8),
                            palette.isForDarkWallpaper);
  } else {
    reminderButton_->update(QStringLiteral("bell"), tr("Set reminder"), withOpacity(palette.ink, 0.5),
                            palette.isForDarkWallpaper);
  }
  reminderButton_->setEnabled(!isSaving_);

  // Events of the day, in the model's order.
  while (auto* item = eventsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QList<AppleCalendarEventSnapshot> events;
  if (const auto found = model_.appleCalendarEventsByDay().find(calendarDayKey(dayInstant(day)));
      found != model_.appleCalendarEventsByDay().end()) {
    events = found->second;
  }
  // Without events the area is hidden and its height goes to the entry.
  eventsArea_->setVisible(!events.isEmpty());
  const QFont rowFont = scaledFont(8, model_.appFontSize(), QFont::Normal);
  const QFont timeFont = scaledFont(8, model_.appFontSize(), QFont::Normal, FontDesign::standard, true);
  for (const auto& event : events) {
    auto* row = new QWidget(eventsList_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    auto* symbol = plainLabel(row);
    // The symbol grows with the row's text.
    const int symbolSide = scaledSymbolSide(8, scale(model_.appFontSize()));
    symbol->setObjectName(QStringLiteral("calendarEventSymbol"));
    symbol->setPixmap(symbolIcon(QStringLiteral("calendar"), withOpacity(palette.ink, 0.48), symbolSide)
                          .pixmap(symbolSide, symbolSide));
    const QString timeText = calendarEventTimeText(event, day);
    auto* time = plainTextLabel(timeText, timeFont, withOpacity(palette.ink, 0.58), row);
    auto* title = elidedPlainTextLabel(event.title, rowFont, withOpacity(palette.ink, 0.48), row);
    title->setObjectName(QStringLiteral("calendarEventTitle"));
    // Lets a long title shrink and be elided beside the time instead of widening the row.
    title->setMinimumWidth(1);
    line->addWidget(symbol);
    line->addWidget(time);
    line->addWidget(title, 1);
    // One element for its parts, as they read, with the help text as its hint.
    for (QWidget* part : std::initializer_list<QWidget*>{symbol, time, title}) hideFromAccessibility(*part);
    row->setToolTip(calendarEventHelpText(event, day));
    row->setAccessibleName(timeText + QStringLiteral(", ") + event.title);
    row->setAccessibleDescription(row->toolTip());
    eventsLayout_->addWidget(row);
  }

  // The entry.
  const QFont entryFont = scaledFont(11, model_.appFontSize(), QFont::Normal, FontDesign::rounded);
  reader_->setFont(entryFont);
  // Setting the text resets the scroll position and selection, so it is replaced only when it
  // differs; render() also runs for changes that have nothing to do with the entry.
  if (const QString shown = entryReaderText(); reader_->toPlainText() != shown) reader_->setPlainText(shown);
  setInkColour(*reader_, withOpacity(palette.ink, draft_.isEmpty() ? 0.4 : 0.8));
  reader_->setVisible(!isEditing_);
  editor_->setVisible(isEditing_);
  editor_->setFont(entryFont);
  QPalette editorColours = editor_->palette();
  editorColours.setColor(QPalette::Text, withOpacity(palette.ink, 0.8));
  editor_->setPalette(editorColours);
  // During typing the two already match, so the cursor and undo history survive. They differ after
  // a day is loaded or the model's text is read back.
  if (editor_->toPlainText() != draft_) {
    // Blocks textChanged, so text put in by the program isn't taken for an edit and saved again.
    const QSignalBlocker quiet(editor_);
    editor_->setPlainText(draft_);
    editor_->moveCursor(QTextCursor::End);
  }
  pencilButton_->setVisible(!isEditing_);
  pencilButton_->update(QStringLiteral("pencil"), tr("Edit day entry"), withOpacity(palette.ink, 0.76),
                        palette.isForDarkWallpaper);
  entryArea_->update();

  status_->setFont(scaledFont(8, model_.appFontSize(), QFont::Normal));
  status_->setText(saveStatusText());
  setLabelColor(status_, withOpacity(palette.ink, 0.42));
  footerButton_->setText(footerButtonText());
  footerButton_->setEnabled(!isSaving_);
  // Caption semibold, at every text size.
  footerButton_->setFont(fixedFont(10, QFont::DemiBold));
  footerButton_->setLightInk(palette.isForDarkWallpaper);
  footerButton_->setTitleColor(withOpacity(palette.ink, 0.82));
  // While the popover is open, its picker is brought in line with reminderDate_ as well.
  if (picker_) picker_->reload();
}

void DesktopCalendarModule::render() {
  // The selected day alone decides the face, so opening and closing a day only have to set or
  // clear it.
  if (selectedDate_) {
    if (!dayFace_) buildDayFace();
    faces_->setCurrentWidget(dayFace_);
    renderDay();
  } else {
    faces_->setCurrentWidget(monthFace_);
    renderMonth();
  }
  // Follows the state on every render, so the methods that start or end editing need not switch
  // the watch themselves.
  setClickAwayActive(clickAwayObserverIsActive());
  updateRefreshTask();
}

// The shared calendar's data for the displayed month.

QString DesktopCalendarModule::refreshIdentity() const {
  return calendarRefreshIdentity(displayedMonth_, syncWithFullAccess());
}

void DesktopCalendarModule::updateRefreshTask() {
  // A hidden module fetches nothing; showEvent calls this again once it appears.
  if (!isVisible()) return;
  const QString identity = refreshIdentity();
  // This ends the circle in which a refresh changes the model, the model renders the view and the
  // view comes back here: the identity is the same, so no new refresh is queued.
  if (identity == refreshIdentity_ && refreshTimer_->isActive()) return;
  refreshIdentity_ = identity;
  // Starting a running timer restarts its period, so after a change of month the next repeat is a
  // full 60 seconds away.
  refreshTimer_->start();
  // Deferred: a refresh changes the model, which renders this view again.
  QMetaObject::invokeMethod(this, &DesktopCalendarModule::refreshAppleCalendarData, Qt::QueuedConnection);
}

void DesktopCalendarModule::refreshAppleCalendarData() {
  // Not awaited: the result arrives through the model's signal for the events, which renders the
  // view.
  [[maybe_unused]] auto refreshing = model_.refreshAppleCalendarEvents(displayedMonth_);
}

void DesktopCalendarModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Forgetting the identity forces a fetch on each showing, even when the month is still the same.
  refreshIdentity_.clear();
  updateRefreshTask();
}

void DesktopCalendarModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stops the repeated fetches; updateRefreshTask starts the timer again after the next showing.
  refreshTimer_->stop();
}

// Serves the filters on the editor, the entry area and, during editing, the whole application, so
// each branch checks what is being watched.
bool DesktopCalendarModule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (selectedDate_) commitEditing(*selectedDate_, true);
    // Escape saves and closes the day, and is consumed here so that the editor doesn't handle it
    // too.
    return true;
  }
  if (watched == entryArea_ && event->type() == QEvent::Paint) {
    QPainter painter(entryArea_);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(entryArea_->rect()), 7, 7);
    painter.fillPath(shape, inkColor(model_, 0.07));
  }
  // Qt also delivers a press to the window object, which is not a QWidget; the cast skips that
  // one.
  if (clickAwayActive_ && event->type() == QEvent::MouseButtonPress && qobject_cast<QWidget*>(watched)) {
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    // The press can belong to any widget, so it is compared in global coordinates. The whole day
    // face counts as inside, which leaves the bell and the footer button to their own handlers.
    if (dayFace_ && !dayFace_->rect().contains(dayFace_->mapFromGlobal(global))) {
      // Queued so that the pressed widget gets its event before the commit renders. Should one
      // press queue several calls, those after the first find the editing ended and do nothing.
      QMetaObject::invokeMethod(
          this, [self = QPointer<DesktopCalendarModule>(this)] { if (self) self->clickAway(); }, Qt::QueuedConnection);
    }
  }
  // The event goes on to its target, so neither the painted background nor a click away swallows
  // it.
  return QWidget::eventFilter(watched, event);
}

}  // namespace Orvanta
