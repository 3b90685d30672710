/*
 * Builds the editor's top row: presentation controls, title, Video/Audio switch, busy spinner, add
 * button and export button with its progress. The constructor creates the widgets once, and
 * refresh() then brings mode, texts, visibility and progress into line with the model. Model
 * signals, mode clicks, hovering over the progress and the export timer lead to refresh(), so the
 * widgets hold little state of their own. Fonts and inks that follow the text size or the
 * appearance are set by fitTexts(), styleExport() and drawTitleSymbol(). Adding, exporting and
 * cancelling are handed to the owner's callbacks in actions_, and an empty callback makes its
 * click do nothing.
 */
#include "app/media-editor/workbench/VideoEditorWorkbenchHeader.h"

#include <QGraphicsOpacityEffect>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/controls/TourAnchor.h"

namespace Orvanta {

namespace {

// The order here is the order of the menu: exportMenuTitles() and refreshExportMenu() both walk
// this list, so their entries stay in step.
constexpr VideoEditorExportResolution exportResolutions[] = {
    VideoEditorExportResolution::uhd8K, VideoEditorExportResolution::uhd4K, VideoEditorExportResolution::fullHD,
    VideoEditorExportResolution::hd};

// A click anywhere on the progress asks to cancel; hovering shows the mark.
class ExportProgressControl final : public HoverButton {
 public:
  // Told true on entering and false on leaving, after the base class has handled the event; may be
  // empty.
  std::function<void(bool)> hovered;
  using HoverButton::HoverButton;

 protected:
  void enterEvent(QEnterEvent* event) override {
    HoverButton::enterEvent(event);
    if (hovered) hovered(true);
  }
  void leaveEvent(QEvent* event) override {
    HoverButton::leaveEvent(event);
    if (hovered) hovered(false);
  }
};

// A mode of the switch: the one shown lies on a ground of the ink.
class ModeButton final : public HoverButton {
 public:
  using HoverButton::HoverButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The ground is painted before the base class paints, so that the title and symbol lie on top
    // of it.
    if (isChecked()) {
      QColor ground = palette().color(QPalette::WindowText);
      ground.setAlphaF(0.15F);
      fillButtonGround(*this, ground, 6);
    }
    HoverButton::paintEvent(event);
  }
};

// The switch's ground: a faint rounded plate, outlined just inside its edge.
class ModeSwitch final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    QColor fill = ink, outline = ink;
    fill.setAlphaF(0.07F);
    outline.setAlphaF(0.1F);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    // The one-pixel outline is centred on its path. Moving the path in by half a pixel keeps the
    // stroke inside the widget: at a width of 100 it runs from 0.5 to 99.5 and covers exactly the
    // first and last pixel.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
  }
};

}  // namespace

// The row is laid out from left to right in the order of the addWidget calls. The signals are
// connected after the widgets they touch exist, and fitTexts() and refresh() come last because
// they reach into widgets made throughout the constructor.
VideoEditorWorkbenchHeader::VideoEditorWorkbenchHeader(AppModel& model, VideoEditorModel& editor, bool,
                                                       Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("videoEditorHeader"));
  setMinimumHeight(34);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* presentation = new ModulePresentationControls(model_, DesktopModule::videoEditor, false, this);
  // The tour's Rado Redozuz step points at the options menu.
  new TourAnchor(DesktopTourStep::fullDesktop, *presentation);
  row->addWidget(presentation);

  // The title with its mode's symbol; clicks pass through it.
  auto* titleBox = new QWidget(this);
  titleBox->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* titleRow = new QHBoxLayout(titleBox);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(5);
  titleSymbol_ = new QLabel(titleBox);
  titleSymbol_->setObjectName(QStringLiteral("videoEditorTitleSymbol"));
  hideFromAccessibility(*titleSymbol_);
  title_ = new QLabel(tr("MEDIA EDITOR"), titleBox);
  title_->setObjectName(QStringLiteral("videoEditorTitle"));
  titleRow->addWidget(titleSymbol_);
  titleRow->addWidget(title_);
  row->addWidget(titleBox);

  auto* modes = new ModeSwitch(this);
  modes->setObjectName(QStringLiteral("videoEditorModeSwitch"));
  modes->setAccessibleName(tr("Editing mode"));
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(3, 3, 3, 3);
  modeRow->setSpacing(3);
  video_ = new ModeButton(tr("Video"), modes);
  audio_ = new ModeButton(tr("Audio"), modes);
  video_->setLeadingSymbol(QStringLiteral("film"));
  audio_->setLeadingSymbol(QStringLiteral("waveform"));
  for (auto* button : {video_, audio_}) {
    // The two buttons share no exclusive group; refresh() keeps exactly one of them checked, from
    // the model's mode.
    button->setCheckable(true);
    button->setContentPadding(12, 7);
    modeRow->addWidget(button);
  }
  // A click toggles the button's own check, so clicking the mode already shown would uncheck it.
  // The direct refresh() sets the check back even if the model has no change to report.
  connect(video_, &QAbstractButton::clicked, this, [this] {
    editor_.setAudioMode(false);
    refresh();
  });
  connect(audio_, &QAbstractButton::clicked, this, [this] {
    editor_.setAudioMode(true);
    refresh();
  });
  row->addWidget(modes);
  // The stretch takes the spare width, which keeps the title and modes at the left and the
  // spinner, add and export controls at the right.
  row->addStretch(1);

  busy_ = smallBusySpinner(this);
  busy_->setObjectName(QStringLiteral("videoEditorBusy"));
  row->addWidget(busy_);

  add_ = new HoverButton(QString(), this);
  add_->setObjectName(QStringLiteral("videoEditorAddMedia"));
  add_->setLeadingSymbol(QStringLiteral("plus"));
  connect(add_, &QAbstractButton::clicked, this, [this] {
    if (actions_.chooseFiles) actions_.chooseFiles();
  });
  row->addWidget(add_);

  export_ = new QToolButton(this);
  export_->setObjectName(QStringLiteral("videoEditorExport"));
  export_->setText(tr("Export"));
  export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  export_->setAutoRaise(true);
  // Its style sheet keeps the window's font from it: the body text of the
  // text size is set on it, and follows each change.
  setRelativeTextSize(*export_, 1.0);
  styleExport();
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorWorkbenchHeader::styleExport);
  connect(&model_, &AppModel::appFontSizeChanged, this, &VideoEditorWorkbenchHeader::styleExport);
  // The menu belongs to the button as its child. QToolButton::setMenu takes no ownership, so
  // refresh() can detach the menu and attach it again without losing it.
  exportMenu_ = new QMenu(export_);
  // Filled only as it opens, so the titles match the crop shape of that moment.
  connect(exportMenu_, &QMenu::aboutToShow, this, &VideoEditorWorkbenchHeader::refreshExportMenu);
  connect(export_, &QToolButton::clicked, this, [this] {
    // The plain button: the audio export, or a video export at its default.
    if (!exportUsesMenu() && actions_.startExport) actions_.startExport(std::nullopt);
  });
  row->addWidget(export_);

  auto* progress = new ExportProgressControl(QString(), this);
  progress_ = progress;
  progress_->setObjectName(QStringLiteral("videoEditorExportProgress"));
  markGivesAccessibleValue(*progress_);
  progress_->setToolTip(tr("Cancel export"));
  progress_->setAccessibleName(tr("Cancel export"));
  // The width is the sum of what the readout holds: 52 for the bar, 5 of spacing and 30 for the
  // percentage make 87. Change one and the readout and cancel mark geometries below must follow.
  progress_->setFixedSize(87, 20);
  // The bar and its percentage fade under the cancel mark while hovered.
  progressReadout_ = new QWidget(progress_);
  progressReadout_->setObjectName(QStringLiteral("videoEditorExportReadout"));
  progressReadout_->setGeometry(0, 0, 87, 20);
  // The readout covers the whole button, so it lets the mouse through; otherwise clicks and
  // hovering would not reach the control beneath. The cancel mark does the same.
  progressReadout_->setAttribute(Qt::WA_TransparentForMouseEvents);
  progressFade_ = new QGraphicsOpacityEffect(progressReadout_);
  progressFade_->setOpacity(1);
  progressReadout_->setGraphicsEffect(progressFade_);
  auto* progressRow = new QHBoxLayout(progressReadout_);
  progressRow->setContentsMargins(0, 0, 0, 0);
  progressRow->setSpacing(5);
  progressRow->setAlignment(Qt::AlignCenter);
  progressBar_ = new VideoEditorExportProgressBar(progressReadout_);
  progressBar_->setFixedSize(52, 5);
  hideFromAccessibility(*progressBar_);
  percent_ = new QLabel(progressReadout_);
  percent_->setFixedWidth(30);
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent_->setObjectName(QStringLiteral("videoEditorExportPercent"));
  progressRow->addWidget(progressBar_);
  progressRow->addWidget(percent_);
  cancelMark_ = new QLabel(progress_);
  cancelMark_->setObjectName(QStringLiteral("videoEditorExportCancelMark"));
  cancelMark_->setAlignment(Qt::AlignCenter);
  cancelMark_->setGeometry(0, 0, 87, 20);
  cancelMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  cancelMark_->hide();
  // A click only passes on the request. The progress stays up until the model stops reporting an
  // export.
  connect(progress, &QAbstractButton::clicked, this, [this] {
    if (actions_.confirmCancelExport) actions_.confirmCancelExport();
  });
  // The hover state is kept in progressHovered_ and not applied here, so that refresh() alone
  // decides how readout and mark look, and later timer ticks keep the same picture.
  progress->hovered = [this](bool hovered) {
    progressHovered_ = hovered;
    refresh();
  };
  // The export reports no change of its own: its progress is read four times
  // a second while it runs, and never otherwise.
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(250);
  connect(progressTimer_, &QTimer::timeout, this, &VideoEditorWorkbenchHeader::refresh);
  row->addWidget(progress_);

  for (auto signal : {&VideoEditorModel::clipsChanged, &VideoEditorModel::isAudioModeChanged,
                      &VideoEditorModel::isImportingChanged, &VideoEditorModel::isRebuildingChanged,
                      &VideoEditorModel::cropAspectChanged, &VideoEditorModel::feedbackChanged,
                      &VideoEditorModel::isExportingChanged}) {
    connect(&editor_, signal, this, &VideoEditorWorkbenchHeader::refresh);
  }
  connect(&model_, &AppModel::appFontSizeChanged, this, &VideoEditorWorkbenchHeader::fitTexts);
  // Needed beside refresh(), which redraws the title only when the mode changes and would leave it
  // in the old ink after a change of appearance.
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorWorkbenchHeader::drawTitleSymbol);
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorWorkbenchHeader::refresh);
  // Fonts first: the title symbol is sized from the title's font. This call also records the mode
  // drawn, so the refresh() after it need not draw the symbol again.
  fitTexts();
  refresh();
}

double VideoEditorWorkbenchHeader::exportReadoutOpacity() const { return progressFade_->opacity(); }

// Asks about visibility relative to the progress control, so the answer holds even while the
// control or its window is not on screen.
bool VideoEditorWorkbenchHeader::showsCancelMark() const { return cancelMark_->isVisibleTo(progress_); }

// The resolution menu needs video mode and at least one video clip. In audio mode, or with no
// video clips, the button is a plain one and its click starts the export without a resolution.
bool VideoEditorWorkbenchHeader::exportUsesMenu() const {
  return !editor_.isAudioMode() && editor_.hasVideoClips();
}

// The titles the menu would show now, worked out without opening it; empty while the button is
// plain.
QStringList VideoEditorWorkbenchHeader::exportMenuTitles() const {
  QStringList titles;
  if (!exportUsesMenu()) return titles;
  for (auto resolution : exportResolutions) titles << exportMenuTitle(resolution, editor_.cropAspect());
  return titles;
}

// Rebuilt from nothing on each opening. Clearing deletes the old actions, which the menu owns, and
// their connections go with them, so no entry fires twice.
void VideoEditorWorkbenchHeader::refreshExportMenu() {
  exportMenu_->clear();
  for (auto resolution : exportResolutions) {
    auto* item = exportMenu_->addAction(exportMenuTitle(resolution, editor_.cropAspect()));
    connect(item, &QAction::triggered, this, [this, resolution] {
      if (actions_.startExport) actions_.startExport(resolution);
    });
  }
}

// Builds the icon and style sheet afresh from the current appearance and text size, so it must run
// again whenever either changes.
void VideoEditorWorkbenchHeader::styleExport() {
  // The style's raised panel is light under the light ink of the dark
  // editor, and a plain button draws none. A style sheet
  // takes no colour from the parents' palette: the label's ink is named
  // here, dimmed as the hover buttons' while nothing can be exported.
  const auto rgba = [](const QColor& colour) {
    // Writes the alpha with three fixed decimals, so 0.82 becomes "0.820" and a small value never
    // turns into exponent notation.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
  };
  const double ink = 0.82;
  // The symbol dims with the label: the style's own disabled form keeps its contrast.
  const QString symbol = QStringLiteral("square.and.arrow.up");
  // At the size of its label, which follows the text size.
  const int side = scaledSymbolSide(14, scale(model_.appFontSize()));
  QIcon icon;
  icon.addPixmap(symbolIcon(symbol, videoEditorInk(model_, ink), side).pixmap(side, side), QIcon::Normal);
  icon.addPixmap(symbolIcon(symbol, videoEditorInk(model_, ink * HoverButton::disabledOpacity), side).pixmap(side, side),
                 QIcon::Disabled);
  // A plain button: under the pointer its ink turns to the hover colour, on no panel of its own.
  const bool lightInk = model_.usesDarkDesktopAppearance();
  const QColor hovered = hoverForegroundColor(videoEditorInk(model_, ink), true, true, true, lightInk);
  // The icon carries its own hover picture, because the style sheet's hover colour reaches only
  // the label.
  icon.addPixmap(symbolIcon(symbol, hovered, side).pixmap(side, side), QIcon::Active);
  export_->setIconSize(QSize(side, side));
  export_->setIcon(icon);
  export_->setStyleSheet(
      QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; padding: 3px 8px;"
                     " color: %1; }"
                     "QToolButton:hover { color: %3; }"
                     "QToolButton:disabled { color: %2; }"
                     "QToolButton::menu-indicator { image: none; width: 0; }")
          .arg(rgba(videoEditorInk(model_, ink)), rgba(videoEditorInk(model_, ink * HoverButton::disabledOpacity)),
               rgba(hovered)));
}

// Sets the fonts before anything is measured from them: the title symbol takes its side from the
// title's font, and the cancel mark from the percentage's.
void VideoEditorWorkbenchHeader::fitTexts() {
  const double factor = scale(model_.appFontSize());
  title_->setFont(withTracking(fixedFont(10 * factor, QFont::Bold), 1.2));
  for (auto* mode : {video_, audio_}) {
    mode->setFont(fixedFont(10 * factor, QFont::DemiBold));
    // The mode's symbol grows with its title.
    mode->setSymbolSize(scaledSymbolSide(14, factor));
  }
  percent_->setFont(fixedFont(8 * factor, QFont::DemiBold));
  // An empty pixmap marks the cancel mark as out of date. refresh() draws it at the new size the
  // next time it finds the progress hovered, at the latest on the next timer tick if the pointer
  // is already there.
  cancelMark_->setPixmap(QPixmap());
  drawTitleSymbol();
}

void VideoEditorWorkbenchHeader::drawCancelMark() {
  // Bold at 9 points, in the hovered control's red.
  const int side = std::max(1, static_cast<int>(std::lround(QFontMetricsF(percent_->font()).height() * 9 / 8)));
  const QColor red = systemRed();
  QPixmap mark = symbolIcon(QStringLiteral("xmark"), red, side).pixmap(side, side);
  // The drawn glyph is thin: a second pass a pixel over thickens it.
  QPixmap bold(side + 1, side);
  bold.fill(Qt::transparent);
  QPainter painter(&bold);
  painter.drawPixmap(0, 0, mark);
  painter.drawPixmap(1, 0, mark);
  // Painting has to end before the pixmap is handed to the label.
  painter.end();
  cancelMark_->setPixmap(bold);
}

void VideoEditorWorkbenchHeader::drawTitleSymbol() {
  const bool audio = editor_.isAudioMode();
  // Remembers which mode was drawn; refresh() compares against it to skip needless redraws.
  titleShowsAudio_ = audio;
  // The title's text in the row's foreground, as its symbol.
  QPalette palette = title_->palette();
  palette.setColor(QPalette::WindowText, videoEditorInk(model_, 0.6));
  title_->setPalette(palette);
  const int side = QFontMetrics(title_->font()).height();
  titleSymbol_->setPixmap(symbolIcon(audio ? QStringLiteral("waveform") : QStringLiteral("movieclapper"),
                                     videoEditorInk(model_, 0.6), side)
                              .pixmap(side, side));
}

// Brings the whole row into line with the model. It may be called at any time and repeatedly, and
// during an export the timer calls it four times a second, so costly drawing is done only when
// something it depends on has changed.
void VideoEditorWorkbenchHeader::refresh() {
  const bool audio = editor_.isAudioMode();
  if (titleShowsAudio_ != audio) drawTitleSymbol();
  title_->setToolTip(audio ? tr("Audio editing") : tr("Video editing"));
  video_->setChecked(!audio);
  audio_->setChecked(audio);
  for (auto* mode : {video_, audio_}) {
    mode->setLightInk(model_.usesDarkDesktopAppearance());
    mode->setTitleColor(videoEditorInk(model_, mode->isChecked() ? 0.95 : 0.55));
  }
  busy_->setVisible(editor_.isImporting() || editor_.isRebuilding());
  add_->setText(audio ? tr("Add Audio") : tr("Add Media"));
  add_->setAccessibleName(add_->text());
  const bool menu = exportUsesMenu();
  // With a menu, a press opens it at once. Without one, the button falls back to an ordinary
  // click, which the handler made in the constructor turns into an export.
  export_->setMenu(menu ? exportMenu_ : nullptr);
  export_->setPopupMode(menu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
  export_->setEnabled(editor_.canExport());
  const bool exporting = editor_.isExporting();
  // Reads the animation setting as the progress is about to appear, so this must come before
  // setVisible() below; afterwards the control would already count as visible.
  if (exporting && !progress_->isVisible()) progressBar_->setReduceMotion(desktopInterfaceDisablesAnimations());
  // A following export starts without the cancel mark.
  if (!exporting) {
    progressHovered_ = false;
    progressFade_->setOpacity(1);
    cancelMark_->hide();
  }
  progress_->setVisible(exporting);
  // Starts or stops the timer only on a change. Calling start() on a running timer would begin its
  // interval again, and frequent refreshes could then keep putting off the next tick.
  if (exporting != progressTimer_->isActive()) exporting ? progressTimer_->start() : progressTimer_->stop();
  if (exporting) {
    const int percent = wholePercent(editor_.exportProgress());
    progressBar_->setProgress(editor_.exportProgress());
    progressBar_->setTint(videoEditorAccent(model_));
    const bool hovered = progressHovered_;
    progressFade_->setOpacity(hovered ? 0.28 : 1);
    // Drawn on the first hover and kept until fitTexts() clears it.
    if (hovered && cancelMark_->pixmap().isNull()) drawCancelMark();
    cancelMark_->setVisible(hovered);
    percent_->setText(QStringLiteral("%1%").arg(percent));
    setAccessibleValue(*progress_, tr("%1 percent complete").arg(QLocale().toString(percent)));
  }
}

}  // namespace Orvanta
