/*
 * Assembles the editor's window: header, export message and status row on top, then a splitter
 * with the preview or audio workspace beside the inspector, then the timeline toolbar and the
 * timeline. The parts work on one shared editor model; this widget handles what spans several of
 * them, such as dialogs, exports, popovers, preview geometry, mode changes and colours. Dialogs
 * are passed in as coroutines, and members that await one check a QPointer before touching the
 * widget again. The projects and sizing popovers are made once and reused, while the range editor
 * and marker sheet are made for each showing.
 */
#include "app/media-editor/workbench/VideoEditorWorkbench.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/dialogs/AlertTexts.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/timeline/VideoEditorMarkerControls.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/media-editor/timeline/VideoEditorRangeControls.h"
#include "app/media-editor/workbench/VideoEditorAudioWorkspace.h"
#include "app/media-editor/workbench/VideoEditorExportFeedback.h"
#include "app/media-editor/workbench/VideoEditorFrameKeyboardHandler.h"
#include "app/media-editor/workbench/VideoEditorFullscreenPreview.h"
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/media-editor/workbench/VideoEditorPreviewArea.h"
#include "app/media-editor/workbench/VideoEditorPreviewTitles.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorProjectsView.h"
#include "app/media-editor/workbench/VideoEditorStatusRow.h"
#include "app/media-editor/workbench/VideoEditorTimelineArea.h"
#include "app/media-editor/workbench/VideoEditorTimelineToolbar.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchHeader.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/desktop/ScreenPlacement.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/AccessibilityHidden.h"

namespace Orvanta {

namespace {

// The viewer's share as the splitter divides its width: the inspector keeps
// its ideal width (within its bounds) and the viewer takes the rest.
constexpr int initialViewerWidth = 900;

// The patterns are separated by spaces because they are placed inside the parentheses of a Qt name
// filter, as in "Audio (*.wav *.mp3)".
const QString mediaFilter = QStringLiteral("*.mov *.mp4 *.m4v *.mkv *.webm *.avi");
const QString audioFilter = QStringLiteral("*.wav *.mp3 *.m4a *.aac *.aif *.aiff *.caf *.flac *.ogg *.opus");
const QString imageFilter = QStringLiteral("*.png *.jpg *.jpeg *.heic *.heif *.gif *.tif *.tiff *.bmp *.webp");


}  // namespace

// None of the coroutine lambdas here captures anything. A coroutine's frame keeps its parameters
// but not its lambda's captures, which would dangle if the closure were destroyed while a dialog
// is open.
VideoEditorWorkbench::Dialogs VideoEditorWorkbench::Dialogs::standard() {
  Dialogs dialogs;
  dialogs.chooseMedia = [](QWidget* parent, bool audioOnly) -> QCoro::Task<QList<QUrl>> {
    const QString filter = audioOnly ? QObject::tr("Audio (%1)").arg(audioFilter)
                                     : QObject::tr("Movies, audio and images (%1 %2 %3)")
                                           .arg(mediaFilter, audioFilter, imageFilter);
    auto choosing = openFileDialog(parent, {.fileMode = QFileDialog::ExistingFiles, .nameFilter = filter});
    const QStringList chosen = co_await choosing;
    QList<QUrl> urls;
    // With nothing chosen the loop does not run and the result is an empty list, which
    // chooseFiles() ignores.
    for (const QString& file : chosen) urls.append(QUrl::fromLocalFile(file));
    co_return urls;
  };
  dialogs.chooseMovieDestination = [](QWidget* parent) -> QCoro::Task<std::optional<QUrl>> {
    auto choosing = openFileDialog(parent, {.acceptMode = QFileDialog::AcceptSave,
                                            .fileMode = QFileDialog::AnyFile,
                                            .nameFilter = QObject::tr("MPEG-4 movie (*.mp4)"),
                                            .proposedName = QStringLiteral("Orvanta-Edit.mp4"),
                                            .defaultSuffix = QStringLiteral("mp4"),
                                            .modality = Qt::WindowModal});
    const QStringList chosen = co_await choosing;
    // Has to come before front(), which needs a non-empty list. startExport() takes nullopt as the
    // user backing out.
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return QUrl::fromLocalFile(chosen.front());
  };
  dialogs.confirmCancelExport = [](QWidget* parent, VideoEditorModel& editor) -> QCoro::Task<bool> {
    auto* box = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, parent);
    // An export that ends while the question is open leaves nothing to cancel.
    QObject::connect(&editor, &VideoEditorModel::isExportingChanged, box, [box, &editor] {
      // The box is the connection's context, so this handler goes with the box. Rejecting answers
      // the question as if the user had declined, and the awaiting code carries on.
      if (!editor.isExporting()) box->reject();
    });
    setAlertTexts(*box, QObject::tr("Cancel export?"), QObject::tr("The current export will be stopped."));
    // Return keeps the export going.
    box->setDefaultButton(box->addButton(QObject::tr("Keep Exporting"), QMessageBox::RejectRole));
    auto* cancel = box->addButton(QObject::tr("Cancel Export"), QMessageBox::DestructiveRole);
    auto asking = askSheet(box, cancel);
    co_return co_await asking;
  };
  // The string argument is left unnamed because the question reads the same for each project.
  dialogs.confirmProjectDelete = [](QWidget* parent, const QString&) -> QCoro::Task<bool> {
    auto* box = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, parent);
    setAlertTexts(*box, QObject::tr("Delete this project?"), QObject::tr("The original media files will not be deleted."));
    auto* remove = box->addButton(QObject::tr("Delete Project"), QMessageBox::DestructiveRole);
    // Return keeps the project.
    box->setDefaultButton(box->addButton(QObject::tr("Cancel"), QMessageBox::RejectRole));
    auto asking = askSheet(box, remove);
    co_return co_await asking;
  };
  return dialogs;
}

// Parts are made from top to bottom in layout order. The model connections come near the end
// because their handlers use the preview and timeline widgets, and the last three calls set the
// first state, since signals report later changes only.
VideoEditorWorkbench::VideoEditorWorkbench(AppModel& model, VideoEditorModel& editor, bool isFullDesktop,
                                           Dialogs dialogs, QWidget* parent)
    : QWidget(parent),
      model_(model),
      editor_(editor),
      isFullDesktop_(isFullDesktop),
      dialogs_(std::move(dialogs)),
      clock_(std::make_shared<SystemClock>()) {
  setObjectName(QStringLiteral("videoEditorWorkbench"));
  // Lets the desktop show through wherever paintEvent() does not paint opaquely, such as outside
  // the card's rounded corners.
  setAttribute(Qt::WA_TranslucentBackground);
  const auto regions = workbenchRegions(isFullDesktop_);
  if (!isFullDesktop_) {
    // The empty top band moves the panel.
    dragBand_ = new WindowDragArea(this);
    // The band is not part of the column layout; resizeEvent() gives it its place and keeps it
    // beneath the other widgets.
    dragBand_->setObjectName(QStringLiteral("videoEditorDragBand"));
    hideFromAccessibility(*dragBand_);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(regions.padding, regions.padding, regions.padding, regions.padding);
  column->setSpacing(14);

  VideoEditorWorkbenchHeader::Actions actions;
  actions.chooseFiles = [this] { chooseFiles(); };
  actions.startExport = [this](std::optional<VideoEditorExportResolution> resolution) { startExport(resolution); };
  actions.confirmCancelExport = [this] {
    // cancelAsked_ allows one question at a time: a second request while the box is open returns
    // here.
    if (!dialogs_.confirmCancelExport || !editor_.isExporting() || cancelAsked_) return;
    // The workbench is passed as a parameter, not captured. This lambda object is gone at the end
    // of the statement, while the coroutine goes on and keeps its parameters.
    [](QPointer<VideoEditorWorkbench> self) -> QCoro::Task<void> {
      // Only the export the question was about: another may have started meanwhile.
      const int generation = self->editor_.exportGeneration();
      self->cancelAsked_ = true;
      auto asking = self->dialogs_.confirmCancelExport(self, self->editor_);
      const bool confirmed = co_await asking;
      // The workbench may have been destroyed while the question was open, so no member may be
      // read before this test.
      if (!self) co_return;
      self->cancelAsked_ = false;
      // Being in an export is not enough. If the question was asked for generation 4 and
      // generation 5 is running when the answer comes, the numbers differ and the new export is
      // left alone.
      if (confirmed && self->editor_.isExporting() && self->editor_.exportGeneration() == generation) {
        self->editor_.cancelExport();
      }
    }(this);
  };
  header_ = new VideoEditorWorkbenchHeader(model_, editor_, isFullDesktop_, std::move(actions), this);
  column->addWidget(header_);

  message_ = new VideoEditorExportFeedback(editor_, false, this);
  column->addWidget(message_);

  statusRow_ = new VideoEditorStatusRow(editor_, this);
  column->addWidget(statusRow_);
  const auto fitMessageToText = [this] {
    message_->setFontScale(scale(model_.appFontSize()));
    statusRow_->fitTextSize(model_.appFontSize());
  };
  // Run once by hand because the signal comes only with the next change of size. The other fitting
  // functions below follow the same pattern.
  fitMessageToText();
  connect(&model_, &AppModel::appFontSizeChanged, this, fitMessageToText);

  split_ = new QSplitter(Qt::Horizontal, this);
  split_->setObjectName(QStringLiteral("videoEditorSplit"));
  // Keeps both panes at their minimum widths or more, even when the handle is dragged to an edge.
  split_->setChildrenCollapsible(false);
  viewer_ = new QWidget(split_);
  viewer_->setObjectName(QStringLiteral("videoEditorViewer"));
  viewer_->setMinimumWidth(regions.viewerMinimumWidth);
  auto* viewerLayout = new QVBoxLayout(viewer_);
  viewerLayout->setContentsMargins(0, 0, 0, 0);
  // Holds the preview region from the start; refreshMode() adds the audio workspace when it is
  // first needed.
  viewerModes_ = new QStackedWidget(viewer_);
  viewerLayout->addWidget(viewerModes_);
  previewRegion_ = new QWidget(viewerModes_);
  previewRegion_->setObjectName(QStringLiteral("videoEditorPreviewRegion"));
  // No layout manages the preview inside this region, so eventFilter() watches the region's
  // resizes and places the preview by hand.
  previewRegion_->installEventFilter(this);
  preview_ = new VideoEditorPreviewArea(editor_, previewRegion_);
  preview_->presentFullscreen = [this] { presentFullscreenPreview(); };
  sizeButton_ = new VideoEditorPreviewCornerButton(tr("Preview size"), previewRegion_);
  sizeButton_->setLeadingSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right.circle"));
  sizeButton_->setContentPadding(8, 0);
  sizeButton_->setObjectName(QStringLiteral("videoEditorPreviewSizeButton"));
  sizeButton_->setAccessibleName(tr("Preview size"));
  sizeButton_->setToolTip(tr("Adjust preview size without changing the crop or export"));
  sizeButton_->setFixedHeight(28);
  connect(sizeButton_, &QAbstractButton::clicked, this, &VideoEditorWorkbench::showPreviewSizing);
  const auto fitSizeButtonToText = [this] {
    preview_->setFontScale(scale(model_.appFontSize()));
    const QFont font = fixedFont(9 * scale(model_.appFontSize()), QFont::Medium);
    sizeButton_->setFont(font);
    // The symbol at the text's size, as the text grows.
    sizeButton_->setSymbolSize(QFontInfo(font).pixelSize() + 1);
    sizeButton_->adjustSize();
  };
  fitSizeButtonToText();
  connect(&model_, &AppModel::appFontSizeChanged, sizeButton_, fitSizeButtonToText);
  viewerModes_->addWidget(previewRegion_);

  inspector_ = new QWidget(split_);
  inspector_->setObjectName(QStringLiteral("videoEditorInspector"));
  // Its rows' titles and values grow with the text: so does the pane's least width.
  const auto fitInspectorToText = [this, least = regions.inspectorMinimumWidth] {
    // The factor does not go below 1. A least width of 300 becomes 375 at a scale of 1.25 but
    // stays 300 at 0.85.
    const double factor = std::max(scale(model_.appFontSize()), 1.0);
    inspector_->setMinimumWidth(static_cast<int>(std::lround(least * factor)));
  };
  fitInspectorToText();
  // The splitter shares its width anew, as it does when first made: a column
  // widened for a larger text size does not stay wide after a smaller one.
  connect(&model_, &AppModel::appFontSizeChanged, this,
          [this, fitInspectorToText, ideal = regions.inspectorIdealWidth] {
            fitInspectorToText();
            // This also replaces a width the user set by dragging the handle.
            split_->setSizes({initialViewerWidth, ideal});
          });
  inspector_->setMaximumWidth(regions.inspectorMaximumWidth);
  auto* inspectorLayout = new QVBoxLayout(inspector_);
  inspectorLayout->setContentsMargins(14, 14, 14, 14);
  inspectorLayout->setSpacing(10);
  auto* scroll = new QScrollArea(inspector_);
  inspectorScroll_ = scroll;
  scroll->setObjectName(QStringLiteral("videoEditorInspectorScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The pane's own rounded ground shows through.
  scroll->viewport()->setAutoFillBackground(false);
  auto* column2 = new QWidget(scroll);
  auto* inspectorColumn = new QVBoxLayout(column2);
  inspectorColumn->setContentsMargins(0, 0, 0, 0);
  // The stretch keeps the inspector's rows at the top when they are shorter than the pane.
  inspectorColumn->addStretch(1);
  const auto makeInspectorColumn = [this, column2, inspectorColumn] {
    inspectorColumn_ = new VideoEditorInspectorColumn(model_, editor_, VideoEditorInspectorColumn::standardColorChooser(),
                                                      column2);
    // Position 0 puts the column before the stretch, even when it is made after the rest of the
    // layout.
    inspectorColumn->insertWidget(0, inspectorColumn_);
  };
  // Rado Redozuz's workbench is made inside the click that opens it: its
  // inspector, the largest part, comes in the next turn of the event loop.
  if (isFullDesktop_) {
    // With the workbench as context, the call is dropped if the workbench is destroyed first.
    // applyAppearance() has to run again because the constructor's own call came before these
    // widgets existed and could not colour them. Until then inspectorColumn_ is not made, so
    // nothing may count on it.
    QTimer::singleShot(0, this, [this, makeInspectorColumn] {
      makeInspectorColumn();
      applyAppearance();
    });
  } else {
    makeInspectorColumn();
  }
  scroll->setWidget(column2);
  makeSeeThrough(*scroll);
  // The rows' values end at the column's right edge: keep them off the bar while it shows.
  connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, column2, [inspectorColumn](int, int maximum) {
    // A maximum of 0 means that everything fits and there is nothing to scroll, so the full width
    // is used; any larger maximum reserves 8 at the right.
    inspectorColumn->setContentsMargins(0, 0, maximum > 0 ? 8 : 0, 0);
  });
  inspectorLayout->addWidget(scroll, 1);
  allProjects_ = new HoverButton(tr("All Projects"), inspector_);
  allProjects_->setObjectName(QStringLiteral("videoEditorAllProjects"));
  allProjects_->setAccessibleName(tr("All Projects"));
  allProjects_->setLeadingSymbol(QStringLiteral("square.stack.3d.up"));
  allProjects_->setTrailingSymbol(QStringLiteral("chevron.right"));
  allProjects_->setSpacing(5);
  const auto fitAllProjectsToText = [this] {
    allProjects_->setFont(scaledFont(9, model_.appFontSize(), QFont::DemiBold));
    // Tells the layout that the button's wanted size may have changed with the font.
    allProjects_->updateGeometry();
  };
  fitAllProjectsToText();
  connect(&model_, &AppModel::appFontSizeChanged, allProjects_, fitAllProjectsToText);
  connect(allProjects_, &QAbstractButton::clicked, this, &VideoEditorWorkbench::showAllProjects);
  inspectorLayout->addWidget(allProjects_);
  // The order fixes the indexes used below: viewer 0, inspector 1. Handle 1 is the one between
  // them; handle 0 lies before the first pane and is hidden.
  split_->addWidget(viewer_);
  split_->addWidget(inspector_);
  split_->handle(1)->setAccessibleName(tr("Inspector width"));
  // When the window grows, the viewer takes the added width and the inspector keeps its own.
  split_->setStretchFactor(0, 1);
  split_->setStretchFactor(1, 0);
  split_->setSizes({initialViewerWidth, regions.inspectorIdealWidth});
  column->addWidget(split_, 1);

  // The workbench is the key owner, so the toolbar's shortcuts work while the focus is anywhere
  // inside the workbench.
  toolbar_ = new VideoEditorTimelineToolbar(model_, editor_, isFullDesktop_, this,
                                            [this](QMenu& menu) { fillTimelineCommands(menu); }, this);
  column->addWidget(toolbar_);
  timeline_ = new VideoEditorTimelineArea(model_, editor_, this);
  // Following the playhead is state of the timeline widget, not of the model, so the toolbar's own
  // model connections would miss it and an open menu would keep an old check mark.
  connect(timeline_, &VideoEditorTimelineArea::followsPlayheadChanged, toolbar_,
          &VideoEditorTimelineToolbar::followOpenMenu);
  // Room past the panes' wants goes to the timeline first, up to all its rows.
  // The timeline takes up to two thirds of the height it shares with the
  // panes, as its rows need; past that they scroll.
  column->addWidget(timeline_, 2);

  // Not stored because its parent, the workbench, owns and deletes it.
  new VideoEditorFrameKeyboardHandler(editor_, this);
  connect(&editor_, &VideoEditorModel::isAudioModeChanged, this, &VideoEditorWorkbench::refreshMode);
  connect(&editor_, &VideoEditorModel::cropAspectChanged, this, &VideoEditorWorkbench::layoutPreview);
  connect(&editor_, &VideoEditorModel::savedProjectsChanged, this, &VideoEditorWorkbench::refreshProjectCount);
  // What the preview remembered at the start of a gesture belongs to the earlier selection, so it
  // is dropped before a gesture on the new one.
  connect(&editor_, &VideoEditorModel::selectionChanged, this, [this] { preview_->resetGestureStart(); });
  connect(&editor_, &VideoEditorModel::keyframeSelectionChanged, this, [this] { preview_->resetGestureStart(); });
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorWorkbench::applyAppearance);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &VideoEditorWorkbench::applyAppearance);
  applyAppearance();
  refreshMode();
  refreshProjectCount();
}

// Hands colours to the widgets that keep their own copies. It can run before the popovers are
// made, which is why they are tested for null, and it may be repeated at any time.
void VideoEditorWorkbench::applyAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  QPalette palette = this->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, videoEditorInk(model_, 0.82));
  palette.setColor(QPalette::Base, videoEditorInk(model_, 0.07));
  // Transparent, so that widgets inside which fill themselves with this role do not cover the
  // surface painted by paintEvent().
  palette.setColor(QPalette::Window, Qt::transparent);
  // The theme colour is the tint of everything inside: the panels and
  // controls that read Highlight take it rather than the style's blue.
  palette.setColor(QPalette::Highlight, videoEditorAccent(model_));
  setPalette(palette);
  // This reaches the hover buttons at any depth, including ones that lie over the picture. Their
  // fixed light ink is set further down and has to come after this loop, or it would be
  // overwritten.
  for (auto* button : findChildren<HoverButton*>()) button->setLightInk(dark);
  // The row's buttons stand on the workbench's surface: their faces are that appearance's.
  statusRow_->takeControlsLook(dark, videoEditorAccent(model_));
  // The projects link, its count and chevron too, in the ink at 0.58 that the hover lights.
  const QColor projectsInk = videoEditorInk(model_, 0.58);
  allProjects_->setTitleColor(projectsInk);
  allProjects_->setTrailingSymbolColor(projectsInk);
  allProjects_->setTrailingTextStyle(std::nullopt, projectsInk);
  // It lies on its own dark backing over the picture, in either theme.
  preview_->fullscreenButton()->setLightInk(true);
  preview_->setLightInk(dark);
  sizeButton_->setLightInk(true);
  // A thin handle in the pane's ink, as the desktop's other scroll bars,
  // not the style's light track and arrows.
  for (QScrollBar* bar : {inspectorScroll_->verticalScrollBar(), inspectorScroll_->horizontalScrollBar()}) {
    makeThinScrollBar(*bar, videoEditorInk(model_, 0.25), 6, 24);
  }
  // The first two are null until first shown. The range editor is deleted when it closes, so its
  // guarded pointer goes back to null.
  for (QWidget* popover : {projectsPopover_, sizing_, rangeEditor_.data()}) {
    if (popover) applyPopoverPalette(popover);
  }
  preview_->titles()->setAccent(videoEditorAccent(model_));
  update();
}

void VideoEditorWorkbench::refreshProjectCount() {
  // The cast picks one of QLocale's number overloads. The text follows the locale's grouping, so
  // 1234 reads "1,234" in US English.
  const auto count = static_cast<qlonglong>(editor_.savedProjectCount());
  // The count stands at the trailing end, beside the chevron.
  allProjects_->setTrailingText(QLocale().toString(count));
}

void VideoEditorWorkbench::applyPopoverPalette(QWidget* popover) const {
  // Used for each popover, though the note looked up below is made only in the preview size
  // popover; for the others the lookup gives null and nothing more happens.
  applyVideoEditorPopoverPalette(*popover, model_);
  // The note's secondary ink is read from the popover's palette, so it
  // follows it.
  if (auto* note = popover->findChild<QLabel*>(QStringLiteral("previewSizeNote"))) {
    stylePanelText(note, 10, QFont::Normal, panelInk(popover->palette().color(QPalette::WindowText), 0.55));
  }
}

// At `origin`, moved inside the available area of `anchor`'s screen.
void VideoEditorWorkbench::presentPopover(QWidget* popover, QPoint origin, const QWidget* anchor) {
  // Placed before it is shown, so it does not appear in one spot and jump to another. The popover
  // must already have its final size, because the position is worked out from it; callers fix the
  // size or call adjustSize() first.
  popover->move(keptInsideScreen(origin, popover->size(), anchor->screen()));
  popover->show();
}

// The popover is built on first use and then hidden and shown again, so the projects view stays
// alive between showings.
void VideoEditorWorkbench::showAllProjects() {
  if (!projectsPopover_) {
    projectsPopover_ = new QWidget(this, Qt::Popup);
    projectsPopover_->setObjectName(QStringLiteral("videoEditorProjectsPopover"));
    // The fixed size is known before the first showing, which the placement below relies on.
    projectsPopover_->setFixedSize(440, 360);
    auto* layout = new QVBoxLayout(projectsPopover_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view gets a way to close its popover. The guarded pointer makes that do nothing once the
    // popover is gone.
    QPointer<QWidget> popover(projectsPopover_);
    layout->addWidget(new VideoEditorProjectsView(
        editor_, [popover] { if (popover) popover->hide(); }, dialogs_.confirmProjectDelete, projectsPopover_));
    applyPopoverPalette(projectsPopover_);
  }
  // Beside the button, on its trailing side, or before it where the screen ends.
  const QRect button(allProjects_->mapToGlobal(QPoint(0, 0)), allProjects_->size());
  const QScreen* screen = allProjects_->screen();
  presentPopover(projectsPopover_,
                 trailingPopoverOrigin(button, projectsPopover_->size(), screen ? screen->availableGeometry() : QRect(), 6),
                 allProjects_);
}

// Defined here because destroying the unique_ptr to the fullscreen controller needs that class's
// complete type, which this file includes.
VideoEditorWorkbench::~VideoEditorWorkbench() = default;

// The raw setting, or 1.0 when nothing is stored. It may be out of range or non-finite, so the
// layout goes through previewSizeFraction() instead.
double VideoEditorWorkbench::storedPreviewSizeFraction() const {
  return model_.defaults().hasStoredValue(previewSizeFractionKey)
             ? model_.defaults().doubleValue(previewSizeFractionKey)
             : 1.0;
}

double VideoEditorWorkbench::previewSizeFraction() const {
  return effectivePreviewSizeFraction(storedPreviewSizeFraction());
}

// A non-finite value is dropped and the old setting stays. Other values are stored as given; the
// limits are applied on reading, by effectivePreviewSizeFraction().
void VideoEditorWorkbench::setPreviewSizeFraction(double fraction) {
  if (!std::isfinite(fraction)) return;
  model_.defaults().set(previewSizeFractionKey, fraction);
  layoutPreview();
}

// The popover is built once. Its colours, size and position are worked out again at each showing,
// since theme and text may have changed in between.
void VideoEditorWorkbench::showPreviewSizing() {
  if (!sizing_) {
    sizing_ = new QWidget(this, Qt::Popup);
    sizing_->setObjectName(QStringLiteral("videoEditorPreviewSizing"));
    sizing_->setFixedWidth(280);
    auto* column = new QVBoxLayout(sizing_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Preview size"), sizing_));
    row->addStretch(1);
    auto* percent = new QLabel(sizing_);
    percent->setObjectName(QStringLiteral("previewSizePercent"));
    row->addWidget(percent);
    column->addLayout(row);
    auto* slider = new QSlider(Qt::Horizontal, sizing_);
    slider->setObjectName(QStringLiteral("previewSizeSlider"));
    slider->setAccessibleName(tr("Preview size"));
    markGivesAccessibleValue(*slider);
    // Hundredths, in steps of 0.05.
    slider->setRange(40, 100);
    slider->setSingleStep(5);
    slider->setPageStep(5);
    column->addWidget(slider);
    auto* fit = new QPushButton(tr("Fit available space"), sizing_);
    fit->setObjectName(QStringLiteral("previewSizeFit"));
    column->addWidget(fit);
    auto* note = new QLabel(tr("Adjust preview size without changing the crop or export"), sizing_);
    note->setObjectName(QStringLiteral("previewSizeNote"));
    note->setWordWrap(true);
    column->addWidget(note);
    // Brings label and slider in line with the setting. The label shows the effective fraction,
    // the slider the stored one.
    auto show = [this, percent, slider] {
      const int shown = static_cast<int>(std::trunc(previewSizeFraction() * 100));
      percent->setText(QStringLiteral("%1%").arg(QLocale().toString(shown)));
      setAccessibleValue(*slider, percent->text());
      const double stored = storedPreviewSizeFraction();
      // Without the blocker, setValue() would emit valueChanged and write a rounded value back: a
      // stored 0.63 gives 63, then 63 / 5 = 12.6, rounded to 13, and the setting would become 0.65
      // merely by being displayed.
      const QSignalBlocker quiet(slider);
      // A stored 0.65 gives 65, while 1.2 or a non-finite value gives 100. A value under the
      // range, such as 30, is raised to 40 by the slider itself.
      slider->setValue(static_cast<int>(std::round((!std::isfinite(stored) || stored >= 1 ? 1.0 : stored) * 100)));
    };
    // Dragging can stop between steps. 72 gives 72 / 5 = 14.4, rounded to 14, which stores 0.70,
    // and show() then moves the handle to 70.
    connect(slider, &QSlider::valueChanged, this, [this, show](int value) {
      // Whole steps of 0.05 from the slider.
      setPreviewSizeFraction(std::round(value / 5.0) * 0.05);
      show();
    });
    connect(fit, &QPushButton::clicked, this, [this, show] {
      setPreviewSizeFraction(1.0);
      show();
    });
    show();
  }
  applyPopoverPalette(sizing_);
  // Needed before presentPopover(), which reads the size to keep the popover on the screen.
  sizing_->adjustSize();
  presentPopover(sizing_, sizeButton_->mapToGlobal(QPoint(0, sizeButton_->height() + 4)), sizeButton_);
}

// Does nothing without video clips. The controller is made on first use and kept after a
// dismissal, so its signal is connected once; hideEvent() destroys it.
void VideoEditorWorkbench::presentFullscreenPreview() {
  if (!editor_.hasVideoClips()) return;
  if (!fullscreen_) {
    fullscreen_ = std::make_unique<VideoEditorFullscreenPreviewController>(model_, editor_, clock_);
    connect(fullscreen_.get(), &VideoEditorFullscreenPreviewController::dismissed, preview_,
            &VideoEditorPreviewArea::takePlayerPictures);
  }
  QWidget* active = QApplication::activeWindow();
  // Takes the screen of the application's active window, or the primary screen if no window is
  // active or it has no screen.
  QScreen* screen = active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
  fullscreen_->present(screen);
}

// The mode is read before the dialog opens, because it decides which files are offered. Afterwards
// the model may be reached only through a workbench that still exists, hence the test before
// importing.
QCoro::Task<> VideoEditorWorkbench::chooseFiles() {
  if (!dialogs_.chooseMedia) co_return;
  const QPointer<VideoEditorWorkbench> self(this);
  auto choosing = dialogs_.chooseMedia(this, editor_.isAudioMode());
  const QList<QUrl> chosen = co_await choosing;
  if (self && !chosen.isEmpty()) editor_.importMedia(chosen);
}

QCoro::Task<> VideoEditorWorkbench::startExport(std::optional<VideoEditorExportResolution> resolution,
                                                std::optional<std::pair<double, double>> range) {
  // The mode as the user chose it: a switch while the dialog is open cannot
  // put sound under a movie's name.
  const bool audioOnly = editor_.isAudioMode();
  // Without a picture to export, the audio panel takes over. It receives the range but no
  // resolution, so a resolution passed in has no effect here.
  if (audioOnly || !editor_.hasVideoClips()) {
    editor_.runAudioExportPanel(range);
    co_return;
  }
  if (!dialogs_.chooseMovieDestination) co_return;
  const QPointer<VideoEditorWorkbench> self(this);
  auto choosing = dialogs_.chooseMovieDestination(this);
  const auto destination = co_await choosing;
  // Ends quietly if the workbench is gone or no destination was chosen; both must be ruled out
  // before editor_ or the destination is used.
  if (!self || !destination) co_return;
  // A caller that gives no resolution gets full HD.
  editor_.exportTimeline(*destination, resolution.value_or(VideoEditorExportResolution::fullHD), audioOnly,
                         std::nullopt, range, false);
}

void VideoEditorWorkbench::showRangeEditor() {
  // One showing at a time; each starts from the model's loop range or selection anew.
  if (rangeEditor_ && rangeEditor_->isVisible()) return;
  auto* popover = new QWidget(this, Qt::Popup);
  popover->setObjectName(QStringLiteral("videoEditorRangeEditor"));
  // Closing deletes the popover, though not at once. rangeEditor_ can briefly point to a closed
  // one, which is why the test at the top also asks for visibility.
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->setFixedWidth(340);
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(16, 16, 16, 16);
  QPointer<QWidget> closing(popover);
  QPointer<VideoEditorWorkbench> self(this);
  layout->addWidget(new VideoEditorRangeControls(
      editor_,
      [closing, self](std::pair<double, double> range, VideoEditorExportResolution resolution) {
        // Closed before the export starts, because an open popup grabs mouse and keyboard and
        // would get in the way of the save dialog. Both pointers are guarded, as either widget may
        // be gone by then.
        if (closing) closing->close();
        if (self) self->startExport(resolution, range);
      },
      popover));
  applyPopoverPalette(popover);
  popover->adjustSize();
  rangeEditor_ = popover;
  const QWidget* anchor = toolbar_->button(QStringLiteral("timelineActions"));
  // The popover hangs below the actions button, or below the whole toolbar if the button is not
  // found.
  if (!anchor) anchor = toolbar_;
  presentPopover(popover, anchor->mapToGlobal(QPoint(0, anchor->height() + 4)), anchor);
}

// Sizes and centres the preview by hand. A fitted size of 800.4 × 450.2 in a region of 1000 × 600
// is rounded to 800 × 450 and placed at (100, 75). It has to run again whenever the region, the
// crop's aspect or the size fraction changes.
void VideoEditorWorkbench::layoutPreview() {
  const QSizeF area = previewRegion_->size();
  const QSizeF fitted = fitPreviewSize(area, cropAspectRatio(editor_.cropAspect()), previewSizeFraction());
  const QSize size(static_cast<int>(std::round(fitted.width())), static_cast<int>(std::round(fitted.height())));
  preview_->setGeometry(QRect(QPoint((previewRegion_->width() - size.width()) / 2,
                                     (previewRegion_->height() - size.height()) / 2),
                              size));
}

// The audio workspace is made the first time audio mode is entered and kept after that, so
// switching back and forth does not rebuild it.
void VideoEditorWorkbench::refreshMode() {
  if (editor_.isAudioMode() && !audioWorkspace_) {
    audioWorkspace_ = new VideoEditorAudioWorkspace(model_, editor_, clock_, viewerModes_);
    viewerModes_->addWidget(audioWorkspace_);
  }
  // The cast gives both branches one pointer type. The block above ensures that the workspace
  // exists whenever audio mode is on.
  viewerModes_->setCurrentWidget(editor_.isAudioMode() ? static_cast<QWidget*>(audioWorkspace_) : previewRegion_);
  // Audio mode takes the fullscreen picture away; the controller stays.
  if (editor_.isAudioMode() && fullscreen_) fullscreen_->dismiss();
  // The surface's opacity in paintEvent() depends on the mode, so a switch needs a repaint.
  update();
}


bool VideoEditorWorkbench::eventFilter(QObject* watched, QEvent* event) {
  if (watched == previewRegion_ && event->type() == QEvent::Resize) {
    layoutPreview();
    sizeButton_->move(10, 10);
    // Keeps the button above the preview, which shares its parent and can lie under the same
    // corner.
    sizeButton_->raise();
  }
  // The event is passed on and not swallowed, so the region still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void VideoEditorWorkbench::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (dragBand_) {
    // The band exists only outside the full desktop, so the measures for that case are asked for
    // directly.
    dragBand_->setGeometry(0, 0, width(), workbenchRegions(false).dragBandHeight);
    // Below its siblings the band gets just the presses that no other widget covers, so the
    // header's controls stay clickable.
    dragBand_->lower();
  }
}

void VideoEditorWorkbench::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Read again at each showing because a compositor can start or stop while the workbench is
  // hidden; paintEvent() uses the stored answer.
  composited_ = desktopIsComposited();
  preview_->resetGestureStart();
  layoutPreview();
}

void VideoEditorWorkbench::hideEvent(QHideEvent* event) {
  // A pinch or drag under way is kept as one step.
  editor_.commitCropGesture();
  // Destroys the controller and not merely its window; presentFullscreenPreview() makes a new one
  // when it is next needed.
  fullscreen_.reset();
  QWidget::hideEvent(event);
}

void VideoEditorWorkbench::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The alpha set below has three cases: 1.0 without a compositor, 0.98 with one on the full
  // desktop or in audio mode, and 0.8 with one for the card in video mode.
  QColor surface = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).surface;
  // Without a compositor nothing shows through: a translucent surface would
  // only turn the editor grey.
  surface.setAlphaF(!composited_ ? 1.0F : isFullDesktop_ || editor_.isAudioMode() ? 0.98F : 0.8F);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isFullDesktop_) {
    painter.fillRect(rect(), surface);
  } else {
    // The panel's rounded card, as the desktop's other module windows.
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()), desktopCardCornerRadius, desktopCardCornerRadius);
  }
  // The inspector's rounded ground.
  const QRect pane(inspector_->mapTo(this, QPoint(0, 0)), inspector_->size());
  painter.setPen(Qt::NoPen);
  painter.setBrush(videoEditorInk(model_, 0.045));
  painter.drawRoundedRect(pane, 12, 12);
}

// Called by the toolbar with an emptied menu, at opening and again while it is open. Labels and
// enabled states are fixed at this moment, but the entries act on the model as it is when chosen.
void VideoEditorWorkbench::fillTimelineCommands(QMenu& menu) {
  QPointer<VideoEditorModel> target(&editor_);
  auto on = [target](auto work) {
    return [target, work] {
      if (target) work(*target);
    };
  };
  const bool hasClips = editor_.hasClips();
  const bool hasSelection = editor_.hasMultiSelection();
  auto* follow = menu.addAction(tr("Follow Playhead"));
  follow->setCheckable(true);
  // Set before the connection below, so showing the current state does not count as a change.
  // Otherwise each fill could call back into the timeline.
  follow->setChecked(timeline_->followsPlayhead());
  QPointer<VideoEditorTimelineArea> timeline(timeline_);
  connect(follow, &QAction::toggled, &menu, [timeline](bool on) {
    if (timeline) timeline->setFollowsPlayhead(on);
  });
  // Disabled once the model holds its maximum number of markers, as well as when there are no
  // clips.
  menu.addAction(tr("Add Marker at Playhead"), &menu, on([](VideoEditorModel& e) { e.addMarker(); }))
      ->setEnabled(hasClips && editor_.markers().size() < VideoEditorModel::maximumMarkers);
  if (!editor_.markers().empty()) {
    auto* markers = menu.addMenu(tr("Markers"));
    for (const auto& marker : editor_.markers()) {
      // A "&" in a menu title marks a mnemonic, so a name such as "Q&A" has to be made literal.
      // The time shown is rounded towards zero, while Go to Marker seeks the exact one.
      auto* item = markers->addMenu(literalMnemonicText(marker.name) + QStringLiteral(" · ") +
                                    MediaTimelineRuler::timeLabel(marker.time, RoundingRule::towardZero));
      // Time and id are copied because the loop's reference points into the model's list, which
      // may change before an entry is chosen.
      const double time = marker.time;
      const QUuid id = marker.id;
      item->addAction(tr("Go to Marker"), &menu, on([time](VideoEditorModel& e) { e.seek(time); }));
      const VideoEditorMarker copy = marker;
      item->addAction(tr("Edit Marker…"), &menu, [this, copy] { editMarker(copy); });
      item->addAction(tr("Delete Marker"), &menu, on([id](VideoEditorModel& e) { e.removeMarker(id); }));
    }
  }
  menu.addAction(tr("Loop Selected Range"), &menu, on([](VideoEditorModel& e) { e.loopSelection(); }))
      ->setEnabled(hasSelection);
  const auto& loop = editor_.loopRange();
  // The text says Disable only for a loop that exists and is on. With no loop yet, the entry is
  // still enabled if there is a selection.
  menu.addAction(loop && loop->enabled ? tr("Disable Loop") : tr("Enable Loop"), &menu,
                 on([](VideoEditorModel& e) { e.toggleLoop(); }))
      ->setEnabled(loop.has_value() || hasSelection);
  menu.addAction(tr("Edit Range…"), &menu, [this] { showRangeEditor(); })->setEnabled(hasClips);
  auto* rangeExport = menu.addMenu(tr("Export Selected Range…"));
  rangeExport->setEnabled(editor_.canExport() && hasSelection);
  // The range is the selection's when the item is chosen.
  auto exportSelection = [this](std::optional<VideoEditorExportResolution> resolution) {
    // The range is read inside the inner lambda, when the entry runs; reading it outside would
    // freeze the selection as it was at the time of the fill.
    return [this, resolution] { startExport(resolution, editor_.selectionRange()); };
  };
  // The exact opposite of startExport()'s test for the audio panel. Resolutions are offered just
  // where they matter; otherwise there is a single entry without one.
  if (!editor_.isAudioMode() && editor_.hasVideoClips()) {
    for (auto resolution : {VideoEditorExportResolution::uhd8K, VideoEditorExportResolution::uhd4K,
                            VideoEditorExportResolution::fullHD, VideoEditorExportResolution::hd}) {
      rangeExport->addAction(label(resolution), &menu, exportSelection(resolution));
    }
  } else {
    rangeExport->addAction(tr("Export"), &menu, exportSelection(std::nullopt));
  }
  menu.addSeparator();
  menu.addAction(tr("Select All Clips"), &menu, on([](VideoEditorModel& e) { e.selectAll(); }));
  menu.addAction(tr("Copy Selected Clips"), &menu, on([](VideoEditorModel& e) { e.copySelection(); }))
      ->setEnabled(hasSelection);
  menu.addAction(tr("Duplicate Selected Clips"), &menu, on([](VideoEditorModel& e) { e.duplicateSelection(); }))
      ->setEnabled(hasSelection);
  auto* ripple = menu.addAction(tr("Ripple Delete"), &menu, on([](VideoEditorModel& e) { e.rippleDeleteSelection(); }));
  ripple->setEnabled(hasSelection);
  ripple->setToolTip(tr("Removes selected time across all unlocked tracks, including hidden video."));
  // Menus do not show their actions' tooltips by default, so the ripple explanation set above
  // would stay hidden without this.
  menu.setToolTipsVisible(true);
  menu.addSeparator();
  menu.addAction(tr("Previous Edit"), &menu, on([](VideoEditorModel& e) { e.jumpToEdit(-1); }));
  menu.addAction(tr("Next Edit"), &menu, on([](VideoEditorModel& e) { e.jumpToEdit(1); }));
  // Zoom belongs to the timeline widget and not to the model, so these two entries hold the
  // timeline through a guarded pointer.
  menu.addAction(tr("Zoom to Fit"), &menu, [timeline] {
    if (timeline) timeline->zoomToFit();
  });
  menu.addAction(tr("Zoom to Selection"), &menu, [timeline] {
        if (timeline) timeline->zoomToSelection();
      })->setEnabled(hasSelection);
}

void VideoEditorWorkbench::editMarker(const VideoEditorMarker& marker) {
  // One sheet at a time; it goes when closed.
  if (markerSheet_) markerSheet_->close();
  markerSheet_ = new VideoEditorMarkerControls(editor_, marker, this);
  markerSheet_->setAttribute(Qt::WA_DeleteOnClose);
  // Set before show(), because a change of modality has no effect on a window that is already
  // visible.
  markerSheet_->setWindowModality(Qt::WindowModal);
  markerSheet_->show();
}

}  // namespace Orvanta
