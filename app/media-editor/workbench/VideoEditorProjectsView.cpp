/*
 * Shows the saved projects as a scrolling list and turns clicks into calls on the editor model.
 * reload() empties the list, copies and sorts the model's summaries and starts again from the
 * first batch; the scroll bar's signals then ask makeRowsAsNeeded() for more. Rows are built
 * without colours, and applyInk() finds their parts by object name and paints them after each
 * batch and each palette change. Creating and deleting run as coroutines that may outlive the
 * view, so they hold it through a QPointer and check that after waiting.
 */
#include "app/media-editor/workbench/VideoEditorProjectsView.h"
#include "app/platform/text/LocalDateText.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>


#include <algorithm>
#include <iterator>
#include <cmath>
#include <memory>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

// Both the size of the circle or checkmark and part of the text's left margin: 14 + 12 = 26
// points, so the texts move along when the mark is resized.
constexpr int markSize = 14;
constexpr int rowRadius = 10;

// A row's open button: the project's name, a label inside it, is drawn in
// the view's ink through the hover rule, as the button's own title would be.
class ProjectOpenButton final : public HoverButton {
 public:
  using HoverButton::HoverButton;

  // Keeps the label and its resting ink, then runs the hover rule at once, so a new ink shows
  // without waiting for the pointer to enter or leave.
  void setName(QLabel* name, const QColor& ink) {
    name_ = name;
    ink_ = ink;
    hoverChanged();
  }

 protected:
  // Recolours the label through its palette, since the name is a child widget and not the button's
  // own title.
  void hoverChanged() override {
    // The label is handed over by applyInk() after the row is built; a hover change before that
    // has nothing to colour.
    if (!name_) return;
    const QColor shown = hoverForegroundColor(ink_, true, isHovered(), isEnabled(), lightInk());
    QPalette colours = name_->palette();
    colours.setColor(QPalette::WindowText, shown);
    name_->setPalette(colours);
  }

 private:
  // Not owned here: the label is a child of this button and goes with it.
  QLabel* name_ = nullptr;
  QColor ink_;
};

}  // namespace

// Builds the header and an empty scrolling list, then fills it with reload(). The order matters at
// the end: rows_ and scroll_ must be set before the scroll bar is connected and before reload(),
// since both lead to makeRowsAsNeeded(), which reads them.
VideoEditorProjectsView::VideoEditorProjectsView(VideoEditorModel& editor, std::function<void()> dismiss,
                                                 std::function<QCoro::Task<bool>(QWidget*, const QString&)> confirmDelete,
                                                 QWidget* parent)
    : QWidget(parent), editor_(editor), dismiss_(std::move(dismiss)), confirmDelete_(std::move(confirmDelete)) {
  setObjectName(QStringLiteral("videoEditorProjects"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  auto* title = new QLabel(tr("All Projects"), this);
  title->setFont(fixedFont(18, QFont::DemiBold));
  titles->addWidget(title);
  auto* subtitle = new QLabel(tr("Projects save automatically."), this);
  subtitle->setObjectName(QStringLiteral("projectsSubtitle"));
  subtitle->setFont(fixedFont(10, QFont::Medium));
  titles->addWidget(subtitle);
  header->addLayout(titles);
  header->addStretch(1);
  // The prominent button: filled with the accent.
  auto* create = new HoverButton(tr("New Project"), this);
  create->setObjectName(QStringLiteral("videoEditorNewProject"));
  create->setAccessibleName(tr("New Project"));
  create->setLeadingSymbol(QStringLiteral("plus"));
  create->setSymbolSize(11);
  create->setSpacing(4);
  create->setContentPadding(9, 4);
  create->setMinimumHeight(22);
  connect(create, &QAbstractButton::clicked, this, &VideoEditorProjectsView::createProject);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(3);
  actions->addWidget(create, 0, Qt::AlignVCenter);
  // A plain hover button: its chevron lights under the pointer, no panel.
  auto* more = new HoverButton(QString(), this);
  more->setObjectName(QStringLiteral("videoEditorProjectMenu"));
  more->setLeadingSymbol(QStringLiteral("chevron.down"));
  more->setSymbolSize(12);
  more->setSymbolWeight(QFont::DemiBold);
  more->setContentPadding(4, 3);
  more->setAccessibleName(tr("Duplicate Project"));
  more->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* menu = new QMenu(more);
  menu->setObjectName(QStringLiteral("videoEditorProjectMenuItems"));
  connect(menu->addAction(tr("Duplicate Project")), &QAction::triggered, this,
          &VideoEditorProjectsView::duplicateProject);
  // Opens below the button's lower left corner. The menu is the connection's context, so the
  // lambda cannot run once the menu is gone.
  connect(more, &QAbstractButton::clicked, menu, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  actions->addWidget(more, 0, Qt::AlignVCenter);
  header->addLayout(actions);
  column->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  rows_ = new QVBoxLayout(list);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  auto* bar = scroll->verticalScrollBar();
  // Two triggers are needed: the value changes when the user scrolls, the range when rows are laid
  // out or the view is resized. Through the range, a batch too short to fill a tall view leads to
  // the next one without any scrolling.
  connect(bar, &QScrollBar::valueChanged, this, &VideoEditorProjectsView::makeRowsAsNeeded);
  connect(bar, &QScrollBar::rangeChanged, this, &VideoEditorProjectsView::makeRowsAsNeeded);
  connect(&editor_, &VideoEditorModel::savedProjectsChanged, this, &VideoEditorProjectsView::reload);
  // The mark of the open project is chosen while a row is built, so a change of project rebuilds
  // the rows instead of updating two of them.
  connect(&editor_, &VideoEditorModel::currentProjectIDChanged, this, &VideoEditorProjectsView::reload);
  reload();
}

// Starts the list over from the model's present state. Rows made further down are dropped too, and
// come back as the list is scrolled.
void VideoEditorProjectsView::reload() {
  while (auto* item = rows_->takeAt(0)) {
    // The stretch has no widget. Rows are deleted later, not now, because a row's own click can
    // lead here through the model's signals while its button is still handling that click. The
    // layout item does not own the row and is deleted separately.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  summaries_ = editor_.savedProjectSummaries();
  // Newest first; being stable, the sort leaves projects with equal times in the model's order.
  std::stable_sort(summaries_.begin(), summaries_.end(),
                   [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
  // made_ counts the summaries that have a row: those at indexes 0 to made_ - 1. It must return to
  // 0 together with the new summaries, or the first projects would get no row.
  made_ = 0;
  // makeRowsAsNeeded() removes the last item before adding rows and takes it to be this stretch,
  // so it has to be there first.
  rows_->addStretch(1);
  makeRowsAsNeeded();
}

// Adds one batch when less than a page, or just a page, of made rows is left below the view. With
// a page step of 400 and a maximum of 1000, a value of 500 leaves 500 and makes nothing, while 600
// leaves 400 and makes a batch. The first batch skips this test, since after reload() the bar can
// still describe the old rows.
void VideoEditorProjectsView::makeRowsAsNeeded() {
  // Also covers an empty list, and leaves the trailing stretch alone once every row is made.
  if (made_ >= summaries_.size()) return;
  const auto* bar = scroll_->verticalScrollBar();
  // Still a page of made rows below the view: nothing to make yet.
  if (made_ > 0 && bar->maximum() - bar->value() > bar->pageStep()) return;
  // Before the trailing stretch.
  delete rows_->takeAt(rows_->count() - 1);
  // The last batch may be short: 45 projects are made up to 20, then 40, then 45.
  const std::size_t end = std::min(summaries_.size(), made_ + rowBatch);
  for (; made_ < end; ++made_) makeRow(summaries_[made_]);
  rows_->addStretch(1);
  // New rows have neither ink nor background until this runs; it goes over the earlier rows as
  // well.
  applyInk();
}

QString projectUpdatedText(const QDateTime& updatedAt) {
  return abbreviatedDateShortTimeText(updatedAt);
}

// Builds one row and appends it to the layout, so the trailing stretch must be out of the way. The
// handlers copy the project's id and name, because `summary` refers into summaries_, which
// reload() replaces.
void VideoEditorProjectsView::makeRow(const VideoEditorProjectSummary& summary) {
  const QLocale locale;
  const bool open = summary.id == editor_.currentProjectID();
  auto* row = new QWidget(rows_->parentWidget());
  row->setObjectName(QStringLiteral("videoEditorProjectRow"));
  row->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 10, 12, 10);
  line->setSpacing(12);
  auto* openButton = new ProjectOpenButton(QString(), row);
  // The button's own text is empty, as the name is a child label, so assistive tools need the name
  // set here.
  openButton->setAccessibleName(summary.name);
  auto* texts = new QVBoxLayout(openButton);
  // After the mark and the row's 12 points.
  texts->setContentsMargins(markSize + 12, 0, 0, 0);
  texts->setSpacing(4);
  // One line each, cut with "…" only where the row has no room.
  auto* name = new ElidedLineLabel(summary.name, openButton);
  name->setObjectName(QStringLiteral("projectName"));
  // A project name is typed by the user; as plain text, any markup in it shows as written.
  name->setTextFormat(Qt::PlainText);
  // Lets the press through to the button below; otherwise a click on the name would not open the
  // project.
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  name->setFont(fixedFont(12, QFont::DemiBold));
  const QString duration = MediaTimelineRuler::timeLabel(summary.duration, RoundingRule::toNearestOrAwayFromZero);
  // The details: five texts 7 points apart, the date last.
  auto* details = new QWidget(openButton);
  details->setObjectName(QStringLiteral("projectDetailsLine"));
  details->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* detailsRow = new QHBoxLayout(details);
  detailsRow->setContentsMargins(0, 0, 0, 0);
  detailsRow->setSpacing(7);
  const QString parts[] = {tr("%1 clips").arg(locale.toString(summary.clipCount)), QStringLiteral("·"), duration,
                           QStringLiteral("·"), projectUpdatedText(summary.updatedAt)};
  for (const QString& part : parts) {
    // Found by address. The date takes the spare width and is the one text that can be elided, so
    // the count and duration keep their full size.
    const bool last = &part == &parts[std::size(parts) - 1];
    QLabel* text = last ? new ElidedLineLabel(part, details) : new QLabel(part, details);
    text->setObjectName(QStringLiteral("projectDetails"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(fixedFont(9, QFont::Medium));
    detailsRow->addWidget(text, last ? 1 : 0);
  }
  texts->addWidget(name);
  texts->addWidget(details);
  openButton->setMinimumHeight(40);
  // applyInk() chooses the row's colours by this name, so both strings must stay the same there.
  openButton->setObjectName(open ? QStringLiteral("openProjectMark") : QStringLiteral("projectMark"));
  openButton->setSymbolSize(markSize);
  openButton->setLeadingSymbol(open ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
  connect(openButton, &QAbstractButton::clicked, this, [this, id = summary.id] { openProject(id); });
  line->addWidget(openButton, 1);
  auto* trash = new HoverButton(QString(), row);
  trash->setObjectName(QStringLiteral("projectTrash"));
  trash->setLeadingSymbol(QStringLiteral("trash"));
  trash->setFixedSize(28, 28);
  trash->setContentPadding(7, 0);
  // changeEvent() updates just the rows that exist when the theme changes; a row made later takes
  // the current value here.
  openButton->setLightInk(lightInk());
  trash->setLightInk(lightInk());
  trash->setAccessibleName(tr("Delete %1").arg(summary.name));
  connect(trash, &QAbstractButton::clicked, this,
          [this, id = summary.id, title = summary.name] { deleteProject(id, title); });
  line->addWidget(trash);
  connect(row, &QWidget::customContextMenuRequested, this, [this, row, id = summary.id](const QPoint& at) {
    auto* menu = new QMenu(row);
    connect(menu->addAction(symbolIcon(QStringLiteral("folder"), menu->palette().color(QPalette::Text)), tr("Show in Files")),
            &QAction::triggered, this,
            [this, id] { editor_.revealProjectArchive(id); });
    popUpMenu(menu, row->mapToGlobal(at));
  });
  rows_->addWidget(row);
}

// Recolours the whole view from its palette. Parts are looked up by object name, so renaming one
// where it is built silently leaves it uncoloured.
void VideoEditorProjectsView::applyInk() {
  QColor ink = palette().color(QPalette::WindowText);
  // Full opacity first, so the values given to at() are the final ones whatever alpha the
  // palette's text colour has.
  ink.setAlphaF(1);
  const auto at = [ink](double opacity) {
    QColor colour = ink;
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
  };
  // A label inside a button draws in the button-text role.
  const auto tint = [](QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    label->setPalette(palette);
  };
  if (auto* subtitle = findChild<QLabel*>(QStringLiteral("projectsSubtitle"))) tint(subtitle, at(0.45));
  for (auto* details : findChildren<QLabel*>(QStringLiteral("projectDetails"))) tint(details, at(0.42));
  // Each row (its mark's parent) a rounded rectangle of the ink, stronger
  // for the open project.
  const auto nameInk = [&](HoverButton* mark) {
    // ProjectOpenButton declares no Q_OBJECT, so Qt's own lookup cannot tell it from a
    // HoverButton; the C++ cast can.
    if (auto* open = dynamic_cast<ProjectOpenButton*>(mark))
      open->setName(mark->findChild<QLabel*>(QStringLiteral("projectName")), at(0.82));
  };
  for (auto* mark : findChildren<HoverButton*>(QStringLiteral("openProjectMark"))) {
    mark->setTitleColor(palette().color(QPalette::Highlight));
    nameInk(mark);
    paintRoundedBackground(*mark->parentWidget(), at(0.075), rowRadius);
  }
  for (auto* mark : findChildren<HoverButton*>(QStringLiteral("projectMark"))) {
    mark->setTitleColor(at(0.24));
    nameInk(mark);
    paintRoundedBackground(*mark->parentWidget(), at(0.035), rowRadius);
  }
  QColor red = systemRed();
  red.setAlphaF(0.72F);
  for (auto* trash : findChildren<HoverButton*>(QStringLiteral("projectTrash"))) trash->setTitleColor(red);
  if (auto* create = findChild<HoverButton*>(QStringLiteral("videoEditorNewProject"))) {
    const QColor onAccent = palette().color(QPalette::HighlightedText);
    create->setGround(palette().color(QPalette::Highlight), 6);
    create->setTitleColor(onAccent);
    // Its label stands on the accent, so its hover follows that label's ink.
    create->setLightInk(onAccent.lightnessF() > 0.5);
  }
  if (auto* more = findChild<HoverButton*>(QStringLiteral("videoEditorProjectMenu"))) {
    more->setLightInk(lightInk());
    more->setTitleColor(at(0.7));
  }
}

// Light text implies a dark surface: white text has lightness 1 and gives true, black has 0 and
// gives false.
bool VideoEditorProjectsView::lightInk() const { return palette().color(QPalette::WindowText).lightnessF() > 0.5; }

// The popover takes the desktop's palette after the first rows were made,
// and again with each change of theme.
void VideoEditorProjectsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // applyInk() sets palettes on child widgets and not on this one, so it does not bring this event
  // back here.
  if (event->type() != QEvent::PaletteChange) return;
  for (auto* row : findChildren<QWidget*>(QStringLiteral("videoEditorProjectRow"))) {
    // Before applyInk(), because that recolours each name through the hover rule, which reads the
    // button's light-ink flag.
    for (auto* button : row->findChildren<HoverButton*>(QString(), Qt::FindDirectChildrenOnly)) button->setLightInk(lightInk());
  }
  applyInk();
}

QStringList VideoEditorProjectsView::rowNames() const {
  QStringList names;
  // Goes by layout order; the trailing stretch has no widget and is skipped.
  for (int index = 0; index < rows_->count(); ++index) {
    auto* row = rows_->itemAt(index)->widget();
    if (auto* label = row ? row->findChild<QLabel*>(QStringLiteral("projectName")) : nullptr) names << label->text();
  }
  return names;
}

void VideoEditorProjectsView::createProject() {
  // The open project is saved first: the list closes only once the new one
  // is open, and stays beside the editor's save error otherwise.
  [](QPointer<VideoEditorProjectsView> self) -> QCoro::Task<void> {
    // No check of `self` is needed yet: the coroutine runs straight from the call up to its first
    // wait. The view is passed as a parameter and not captured, because parameters are kept in the
    // coroutine's frame while the lambda itself is gone after the call.
    auto starting = self->editor_.startNewProject();
    const bool started = co_await starting;
    if (self && started && self->dismiss_) self->dismiss_();
  }(this);
}

void VideoEditorProjectsView::duplicateProject() {
  // Closes the list just when the copy was made; a failure leaves it open.
  if (editor_.duplicateCurrentProject() && dismiss_) dismiss_();
}

void VideoEditorProjectsView::openProject(const QUuid& id) {
  // Dismissing comes last, as it may take this view away; nothing of the view is used afterwards.
  editor_.openProject(id);
  if (dismiss_) dismiss_();
}

// Deletes at once when no question was supplied, otherwise asks first. The list is not touched
// here: the model's savedProjectsChanged brings the rows up to date.
void VideoEditorProjectsView::deleteProject(const QUuid& id, const QString& name) {
  if (!confirmDelete_) {
    editor_.deleteProject(id);
    return;
  }
  // One question at a time for the whole list: a press on any row's trash is ignored until the
  // first is answered.
  if (deleteAsked_) return;
  deleteAsked_ = true;
  // The popover and this list can go while the question is open.
  [](QPointer<VideoEditorProjectsView> self, QUuid id, QString name) -> QCoro::Task<void> {
    // The id and name are the coroutine's own copies. The references given to deleteProject()
    // belong to the trash button's handler, which a reload during the question would destroy.
    auto asking = self->confirmDelete_(self, name);
    const bool confirmed = co_await asking;
    if (!self) co_return;
    // Cleared for either answer, so that declining does not block later deletions.
    self->deleteAsked_ = false;
    if (confirmed) self->editor_.deleteProject(id);
  }(this, id, name);
}

}  // namespace Orvanta
