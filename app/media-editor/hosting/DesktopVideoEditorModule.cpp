/*
 * Builds and updates the media editor's dashboard card: a drop zone while the project is empty, a
 * transport with ruler, position bar and lane sketch once it has clips. The constructor makes the
 * widgets; after that the models' signals lead to refresh, which rewrites colours, texts, icons
 * and visibility, with refreshTime and refreshExport as narrow paths for values that move during
 * playback and export. fitTextSize sets fonts and ends in refresh, and fitFaceHeight sizes the
 * stack to the face on show. Clicks, seeks and dropped files go to the two models, which hold the
 * project's state.
 */
#include "app/kit/symbols/SymbolIcons.h"
#include "app/media-editor/hosting/DesktopVideoEditorModule.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorFileDropHostingView.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/workbench/VideoEditorExportFeedback.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/media/MediaOpenGLProbe.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/windows/FirstFrame.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Text of a label (and everything inside a widget) in the palette's ink.
void tone(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  // All three roles are set because labels, text views and buttons each take their ink from a
  // different one.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, colour);
  widget->setPalette(palette);
}

// The empty face: a plain hover button whose stacked symbol and texts, each
// in the ink at its own opacity, turn to the hover colour under the pointer.
class VideoEditorDropZone final : public HoverButton {
 public:
  using HoverButton::HoverButton;

  // Only remembered here: the label gets its colour at the next hoverChanged, which setInk runs
  // itself.
  void addText(QLabel* label, double opacity) { texts_.push_back({label, opacity}); }
  void setSymbol(QLabel* label, QString name) {
    symbol_ = label;
    symbolName_ = std::move(name);
  }
  // Has to be called after a change of theme or text size, since ink and symbol side are kept from
  // the last call. It redraws at once through hoverChanged, the same path a hover takes.
  void setInk(const QColor& ink, int symbolSide) {
    ink_ = ink;
    symbolSide_ = symbolSide;
    hoverChanged();
  }

 protected:
  void hoverChanged() override {
    // Each label by itself: under the dashboard's style sheet a label does
    // not take its colours from the button it sits in.
    for (const auto& [label, opacity] : texts_) tone(label, drawn(opacity));
    if (!symbol_) return;
    symbol_->setProperty("symbol", symbolName_);
    // The pixmap is made for the screen's pixel ratio, so the symbol stays sharp on dense
    // displays. It has to be made anew for each colour because the ink is drawn into it.
    symbol_->setPixmap(symbolIcon(symbolName_, drawn(stackOpacity), symbolSide_, QFont::Light)
                           .pixmap(QSize(symbolSide_, symbolSide_), devicePixelRatioF()));
  }

 private:
  QColor drawn(double opacity) const {
    return hoverForegroundColor(withAlpha(ink_, opacity), true, isHovered(), isEnabled(), lightInk());
  }

  static constexpr double stackOpacity = 0.68;
  std::vector<std::pair<QLabel*, double>> texts_;
  QLabel* symbol_ = nullptr;
  QString symbolName_;
  QColor ink_ = Qt::white;
  int symbolSide_ = 21;
};

// The lanes' sketch: one bar per clip, all of a lane sharing its width.
class VideoEditorCardLanes final : public QWidget {
 public:
  VideoEditorCardLanes(AppModel& model, VideoEditorModel& editor, QWidget* parent)
      : QWidget(parent), model_(model), editor_(editor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
  }
  // Each lane is 15 high with 8 between: two lanes give 38, the single lane of audio mode 15. The
  // mode can change while the card is up, so fitFaceHeight calls updateGeometry to have this asked
  // again.
  QSize sizeHint() const override { return {200, lanes() * 15 + (lanes() - 1) * 8}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  int lanes() const { return editor_.isAudioMode() ? 1 : 2; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    struct Lane {
      QString name;
      std::vector<double> volumes;
    };
    std::vector<Lane> lanes;
    if (editor_.isAudioMode()) {
      Lane audio{tr("AUDIO"), {}};
      for (const auto& clip : editor_.clips()) {
        // A clip has to pass both tests to get a bar in audio mode. In the other mode each clip
        // gets one, in the video lane if it is of that kind and in the audio lane if not.
        if (clip.hasAudio && clip.includesAudio) audio.volumes.push_back(clip.volume);
      }
      lanes.push_back(std::move(audio));
    } else {
      Lane video{tr("VIDEO"), {}}, audio{tr("AUDIO"), {}};
      for (const auto& clip : editor_.clips()) {
        (clip.kind == VideoEditorMediaKind::video ? video : audio).volumes.push_back(clip.volume);
      }
      lanes.push_back(std::move(video));
      lanes.push_back(std::move(audio));
    }
    const QFont nameFont = fixedFont(6.5 * scale(model_.appFontSize()), QFont::Bold);
    int y = 0;
    for (const auto& lane : lanes) {
      painter.setFont(nameFont);
      painter.setPen(videoEditorInk(model_, 0.38));
      painter.drawText(QRect(0, y, 34, 15), Qt::AlignLeft | Qt::AlignVCenter, lane.name);
      // `this->` is needed: inside its own initialiser the local `width` already hides the
      // widget's method. The first 38 points are left for the lane's name, which is drawn 34 wide.
      const double left = 38, width = this->width() - left;
      painter.setPen(Qt::NoPen);
      // An empty lane gets one faint bar over its full width, which also keeps the division by the
      // count below away from zero.
      if (lane.volumes.empty()) {
        painter.setBrush(videoEditorInk(model_, 0.04));
        painter.drawRoundedRect(QRectF(left, y, width, 15), 7.5, 7.5);
      } else {
        const double count = static_cast<double>(lane.volumes.size());
        // Bars share what is left after gaps of 4: 200 points and 3 clips give (200 − 8) / 3 = 64
        // each. With 60 clips the result is −0.6; the step of bar + 4 stays positive at 3.4, and
        // the drawn width is held to at least 1.
        const double bar = (width - 4 * (count - 1)) / count;
        for (std::size_t i = 0; i < lane.volumes.size(); ++i) {
          // Louder clips are drawn stronger: volume 0 gives opacity 0.08 and volume 1 gives 0.16.
          painter.setBrush(videoEditorInk(model_, lane.volumes[i] * 0.08 + 0.08));
          painter.drawRoundedRect(QRectF(left + static_cast<double>(i) * (bar + 4), y, std::max(bar, 1.0), 15), 4, 4);
        }
      }
      y += 15 + 8;
    }
  }

 private:
  AppModel& model_;
  VideoEditorModel& editor_;
};

// The card's ruler spans its width: the whole project, whatever the width.
class VideoEditorCardRuler final : public MediaTimelineRuler {
 public:
  VideoEditorCardRuler(VideoEditorModel& editor, QWidget* parent) : MediaTimelineRuler(parent), editor_(editor) {
    // It only pictures the project's length.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAccessibility(*this);
    connect(&editor, &VideoEditorModel::durationChanged, this, &VideoEditorCardRuler::fit);
  }

  // Sets the scale so that the project's length fills the width: 300 points and 60 seconds give 5
  // points a second. The floor of 0.01 keeps an empty project from dividing by zero. The result
  // depends on width and length, so both a resize and durationChanged lead here.
  void fit() {
    const double duration = editor_.duration();
    setDuration(duration);
    setPointsPerSecond(width() / std::max(duration, 0.01));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    MediaTimelineRuler::resizeEvent(event);
    fit();
  }

 private:
  VideoEditorModel& editor_;
};

}  // namespace

double DesktopVideoEditorModule::estimatedHeight(const VideoEditorModel& editor) {
  return videoEditorCompactHeight(&editor);
}

DesktopVideoEditorModule::DesktopVideoEditorModule(AppModel& model, VideoEditorModel& editor, MediaChooser chooser,
                                                   QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), chooser_(std::move(chooser)) {
  setObjectName(QStringLiteral("videoEditorModule"));
  setAccessibleName(tr("Media Editor"));
  setAcceptDrops(true);
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor tint = videoEditorInk(model_, 0.56);

  // The title row's controls.
  auto* accessory = new QWidget(this);
  accessory->setObjectName(QStringLiteral("videoEditorTitleAccessory"));
  auto* header = new QHBoxLayout(accessory);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(7);
  activity_ = new QProgressBar(accessory);
  // An empty range turns Qt's progress bar into a busy indicator without a percentage.
  activity_->setRange(0, 0);
  activity_->setTextVisible(false);
  activity_->setFixedSize(12, 12);
  header->addWidget(activity_);
  add_ = new HoverButton(tr("ADD"), accessory);
  add_->setObjectName(QStringLiteral("videoEditorCardAdd"));
  add_->setToolTip(tr("Add video or audio files"));
  // Texts are listed with their size at scale 1, their weight and, where wanted, the digits flag.
  // fitTextSize sets the actual fonts from this list, so a label left out of it does not follow
  // the app's font size.
  sizedTexts_.push_back({add_, 7, QFont::Bold});
  connect(add_, &QAbstractButton::clicked, this, &DesktopVideoEditorModule::chooseFiles);
  header->addWidget(add_);
  expand_ = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Expand media editor"), tint,
                                  dark,
                                  [this] {
                                    if (model_.videoEditorIsExpanded()) {
                                      model_.collapseModule(DesktopModule::videoEditor);
                                    } else {
                                      model_.expandModule(DesktopModule::videoEditor, false);
                                    }
                                  },
                                  accessory);
  expand_->setObjectName(QStringLiteral("videoEditorExpandButton"));
  expand_->setFixedSize(18, 18);
  header->addWidget(expand_);
  fullDesktop_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), tr("Open media editor in Rado Redozuz"),
                                       tint, dark, [this] { model_.showFullDesktop(DesktopModule::videoEditor); },
                                       accessory);
  fullDesktop_->setObjectName(QStringLiteral("videoEditorFullDesktopButton"));
  fullDesktop_->setFixedSize(18, 18);
  header->addWidget(fullDesktop_);
  setModuleTitleAccessory(this, accessory);
  setModuleTitleAccessoryHoldsPresentation(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 28, 14, 4);
  column->setSpacing(8);
  column->setAlignment(Qt::AlignTop);
  faces_ = new QStackedWidget(this);
  faces_->setObjectName(QStringLiteral("videoEditorCardFaces"));

  auto* dropZone = new VideoEditorDropZone(QString(), faces_);
  dropZone_ = dropZone;
  dropZone_->setObjectName(QStringLiteral("videoEditorDropZone"));
  // Matches the 120 that fitFaceHeight gives the stack while the drop zone is shown.
  dropZone_->setMinimumHeight(120);
  auto* dropColumn = new QVBoxLayout(dropZone_);
  dropColumn->setSpacing(8);
  dropColumn->setAlignment(Qt::AlignCenter);
  auto* symbol = new QLabel(dropZone_);
  symbol->setObjectName(QStringLiteral("videoEditorDropSymbol"));
  hideFromAccessibility(*symbol);
  dropZone->setSymbol(symbol, QStringLiteral("rectangle.stack.badge.plus"));
  dropTitle_ = new QLabel(dropZone_);
  sizedTexts_.push_back({dropTitle_, 11, QFont::DemiBold});
  dropZone->addText(dropTitle_, 0.68);
  auto* dropNote = new QLabel(tr("Multiple files · up to four tracks"), dropZone_);
  sizedTexts_.push_back({dropNote, 8, QFont::Medium});
  dropZone->addText(dropNote, 0.42);
  for (auto* label : {symbol, dropTitle_, dropNote}) {
    label->setAlignment(Qt::AlignCenter);
    // The labels lie over the button; passing the pointer through makes them part of its click and
    // hover area.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropColumn->addWidget(label);
  }
  connect(dropZone_, &QAbstractButton::clicked, this, &DesktopVideoEditorModule::chooseFiles);
  faces_->addWidget(dropZone_);

  clipFace_ = new QWidget(faces_);
  auto* clipColumn = new QVBoxLayout(clipFace_);
  clipColumn->setContentsMargins(0, 0, 0, 0);
  clipColumn->setSpacing(8);
  auto* transport = new QHBoxLayout;
  transport->setSpacing(8);
  play_ = new HoverButton(QString(), clipFace_);
  play_->setObjectName(QStringLiteral("videoEditorCardPlay"));
  play_->setFixedSize(28, 28);
  play_->setCentersContent(true);
  play_->setSymbolWeight(QFont::DemiBold);
  connect(play_, &QAbstractButton::clicked, this, &DesktopVideoEditorModule::pressPlay);
  transport->addWidget(play_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  clipCount_ = new QLabel(clipFace_);
  sizedTexts_.push_back({clipCount_, 10, QFont::DemiBold});
  playhead_ = new QLabel(clipFace_);
  sizedTexts_.push_back({playhead_, 7, QFont::Bold, true});
  texts->addWidget(clipCount_);
  texts->addWidget(playhead_);
  transport->addLayout(texts);
  transport->addStretch(1);
  mediaCounts_ = new QLabel(clipFace_);
  sizedTexts_.push_back({mediaCounts_, 7, QFont::Bold});
  transport->addWidget(mediaCounts_);
  clipColumn->addLayout(transport);
  auto* ruler = new VideoEditorCardRuler(editor_, clipFace_);
  ruler->setObjectName(QStringLiteral("videoEditorCardRuler"));
  ruler->setFixedHeight(28);
  ruler->fit();
  ruler_ = ruler;
  clipColumn->addWidget(ruler_);
  progress_ = new VideoEditorProgressBar(clipFace_);
  progress_->setObjectName(QStringLiteral("videoEditorCardPosition"));
  // Seeks and the start and end of scrubbing go from the bar to the editor here; the position
  // travels back in refreshTime.
  progress_->onSeek = [this](double time) { editor_.seek(time); };
  progress_->onEditingChanged = [this](bool editing) { editing ? editor_.beginScrubbing() : editor_.endScrubbing(); };
  clipColumn->addWidget(progress_);
  lanes_ = new VideoEditorCardLanes(model_, editor_, clipFace_);
  lanes_->setObjectName(QStringLiteral("videoEditorCardLanes"));
  clipColumn->addWidget(lanes_);
  status_ = new VideoEditorExportFeedback(editor_, true, clipFace_);
  clipColumn->addWidget(status_);
  faces_->addWidget(clipFace_);
  column->addWidget(faces_);

  // Sits in the card's column below the stack, not in a face, so an export stays visible whichever
  // face is shown.
  exportBlock_ = new QWidget(this);
  exportBlock_->setObjectName(QStringLiteral("videoEditorCardExport"));
  exportBlock_->setAccessibleName(tr("Exporting…"));
  markGivesAccessibleValue(*exportBlock_);
  auto* exportColumn = new QVBoxLayout(exportBlock_);
  exportColumn->setContentsMargins(0, 0, 0, 0);
  exportColumn->setSpacing(4);
  auto* exportRow = new QHBoxLayout;
  auto* exportTitle = new QLabel(tr("Exporting…"), exportBlock_);
  exportPercent_ = new QLabel(exportBlock_);
  exportRow->addWidget(exportTitle);
  exportRow->addStretch(1);
  exportRow->addWidget(exportPercent_);
  sizedTexts_.push_back({exportTitle, 8, QFont::DemiBold});
  sizedTexts_.push_back({exportPercent_, 8, QFont::DemiBold, true});
  exportColumn->addLayout(exportRow);
  exportBar_ = new VideoEditorExportProgressBar(exportBlock_);
  exportBar_->setObjectName(QStringLiteral("videoEditorCardExportBar"));
  exportBar_->setFixedHeight(5);
  // One element: the block's value reads out what its texts show.
  for (QWidget* part : std::initializer_list<QWidget*>{exportTitle, exportPercent_, exportBar_}) {
    hideFromAccessibility(*part);
  }
  exportColumn->addWidget(exportBar_);
  column->addWidget(exportBlock_);

  // Each of these can change what the card shows or how tall it is, so they run the full refresh.
  // One loop can connect them because the signals share a signature, which the braced list needs
  // to have a single type.
  for (auto signal : {&VideoEditorModel::clipsChanged, &VideoEditorModel::isAudioModeChanged,
                      &VideoEditorModel::isImportingChanged, &VideoEditorModel::isRebuildingChanged,
                      &VideoEditorModel::isPlayingChanged, &VideoEditorModel::feedbackChanged,
                      &VideoEditorModel::durationChanged, &VideoEditorModel::isExportingChanged}) {
    connect(&editor_, signal, this, &DesktopVideoEditorModule::refresh);
  }
  // The playhead and the export's progress go to narrow updates instead, so that their steps do
  // not restyle the whole card.
  connect(&editor_, &VideoEditorModel::currentTimeChanged, this, &DesktopVideoEditorModule::refreshTime);
  connect(&editor_, &VideoEditorModel::exportProgressChanged, this, &DesktopVideoEditorModule::refreshExport);
  connect(&model_, &AppModel::videoEditorIsExpandedChanged, this, &DesktopVideoEditorModule::refresh);
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopVideoEditorModule::refresh);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &DesktopVideoEditorModule::refresh);
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopVideoEditorModule::fitTextSize);
  // Sets the first fonts, colours and texts. It has to stay last, since it reaches refresh,
  // refreshExport and refreshTime, which use the widgets made above without testing for null.
  fitTextSize();
}

void DesktopVideoEditorModule::fitTextSize() {
  const double factor = scale(model_.appFontSize());
  for (const auto& [widget, points, weight, digits] : sizedTexts_) {
    // Sizes are worked out from the listed base size, not from the current font, so repeated
    // changes do not add up: a 10-point text at factor 1.2 gets 12 each time.
    widget->setFont(fixedFont(points * factor, weight, FontDesign::standard, digits));
  }
  status_->setFontScale(factor);
  // The symbol takes whole points: at factor 1.25, 9 becomes 11.25 and is rounded to 11. It is
  // never less than 1.
  play_->setSymbolSize(std::max(1, static_cast<int>(std::lround(9 * factor))));
  lanes_->update();
  // The clip face's height follows its texts.
  refresh();
}

// The one test for which face is up: refresh, fitFaceHeight and paintEvent all ask it, so page,
// height and painted ground change together.
bool DesktopVideoEditorModule::showsClipFace() const { return !editor_.clips().empty(); }

QCoro::Task<> DesktopVideoEditorModule::chooseFiles() {
  if (!chooser_) co_return;
  // The module can be destroyed while the chooser is open. The guard is therefore tested first
  // after the wait, before editor_ is read through the module; an empty choice imports nothing.
  const QPointer<DesktopVideoEditorModule> self(this);
  auto choosing = chooser_(this, editor_.isAudioMode());
  const QList<QUrl> chosen = co_await choosing;
  if (self && !chosen.isEmpty()) editor_.importMedia(chosen);
}

void DesktopVideoEditorModule::pressPlay() {
  if (editor_.isPlaying()) {
    editor_.pause();
    return;
  }
  // The picture is the panel's: it opens first, and playback starts one turn
  // later unless it was closed again meanwhile.
  model_.expandModule(DesktopModule::videoEditor, false);
  // With the module as the timer's context, Qt drops the call if the module is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (model_.videoEditorIsExpanded()) editor_.play();
  });
}

void DesktopVideoEditorModule::refresh() {
  const bool dark = model_.usesDarkDesktopAppearance();
  // The base ink for the card comes first; the four calls below give their parts weaker ones, from
  // 0.42 to 0.7.
  tone(this, videoEditorInk(model_, 0.82));
  tone(playhead_, videoEditorInk(model_, 0.42));
  tone(mediaCounts_, videoEditorInk(model_, 0.42));
  tone(status_, videoEditorInk(model_, 0.58));
  tone(exportBlock_, videoEditorInk(model_, 0.7));
  ruler_->setInk(videoEditorInk(model_, 1));
  progress_->setInk(videoEditorInk(model_, 1));
  progress_->setAccent(videoEditorAccent(model_));
  exportBar_->setTint(videoEditorAccent(model_));
  // The drop zone works out its label colours from lightInk, so this loop has to run before setInk
  // below redraws them.
  for (auto* button : findChildren<HoverButton*>()) button->setLightInk(dark);
  // The title row holds the add button now, outside this view's children.
  add_->setLightInk(dark);
  // Dimmer than the title at rest; brightens under the pointer.
  add_->setTitleColor(videoEditorInk(model_, 0.52));
  const QColor tint = videoEditorInk(model_, 0.56);
  // As large as the card's 21-point text would be.
  const int dropSide = std::max(1, int(std::lround(21 * scale(model_.appFontSize()))));
  static_cast<VideoEditorDropZone*>(dropZone_)->setInk(videoEditorInk(model_, 1), dropSide);
  const bool clips = showsClipFace();
  const bool audio = editor_.isAudioMode();
  // The card's title row shows the mode: a waveform for sound alone.
  setModuleViewHeading(this, {moduleHeading(DesktopModule::videoEditor).title,
                              audio ? QStringLiteral("waveform") : QStringLiteral("movieclapper")});
  activity_->setVisible(editor_.isImporting() || editor_.isRebuilding());
  // Hidden with the empty face, where the drop zone itself opens the chooser.
  add_->setVisible(clips);
  // The button mirrors the panel's state, which its click handler reads again, so icon and action
  // change together.
  if (model_.videoEditorIsExpanded()) {
    expand_->update(QStringLiteral("arrow.down.right.and.arrow.up.left"), tr("Close expanded media editor"), tint, dark);
    expand_->setAccessibleName(tr("Close expanded media editor"));
  } else {
    expand_->update(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Expand media editor"), tint, dark);
    expand_->setAccessibleName(tr("Expand media editor"));
  }
  fullDesktop_->update(QStringLiteral("rectangle.inset.filled"), tr("Open media editor in Rado Redozuz"), tint, dark);
  dropTitle_->setText(audio ? tr("Drop audio files") : tr("Drop video + audio"));
  faces_->setCurrentWidget(clips ? clipFace_ : dropZone_);
  fitFaceHeight();
  play_->setLeadingSymbol(editor_.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  play_->setAccessibleName(editor_.isPlaying() ? tr("Pause") : tr("Play"));
  play_->setEnabled(!editor_.isRebuilding());
  play_->setGround(videoEditorInk(model_, 0.09));
  const QLocale locale;
  clipCount_->setText(tr("%1 clips").arg(locale.toString(static_cast<qlonglong>(editor_.clips().size()))));
  mediaCounts_->setText(tr("%1V · %2A").arg(locale.toString(static_cast<qlonglong>(editor_.videoClips().size())),
                                             locale.toString(static_cast<qlonglong>(editor_.audioClips().size()))));
  lanes_->update();
  refreshExport();
  refreshTime();
  // Repaints the drop zone's ground, which the card draws itself in paintEvent.
  update();
}

void DesktopVideoEditorModule::refreshExport() {
  const bool exporting = editor_.isExporting();
  // The desktop's motion setting, read as each export's block comes.
  if (exporting && exportBlock_->isHidden()) exportBar_->setReduceMotion(desktopInterfaceDisablesAnimations());
  // Comes after the test above: isHidden is what tells a starting export from a running one, so
  // showing the block first would skip the motion setting.
  exportBlock_->setVisible(exporting);
  if (!exporting) return;
  // The label and the accessible value share this whole number; the bar takes the unrounded
  // progress and can move between two percents.
  const int percent = wholePercent(editor_.exportProgress());
  exportPercent_->setText(QStringLiteral("%1%").arg(percent));
  exportBar_->setProgress(editor_.exportProgress());
  setAccessibleValue(*exportBlock_, tr("%1 percent complete").arg(QLocale().toString(percent)));
}

void DesktopVideoEditorModule::refreshTime() {
  const double duration = editor_.duration();
  // Rounding toward zero keeps the label from showing a time that the playhead has not reached
  // yet.
  playhead_->setText(MediaTimelineRuler::timeLabel(editor_.currentTime(), RoundingRule::towardZero) +
                     QStringLiteral(" / ") + MediaTimelineRuler::timeLabel(duration, RoundingRule::towardZero));
  progress_->setDuration(duration);
  progress_->setCurrentTime(editor_.currentTime());
}

void DesktopVideoEditorModule::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends moves and the drop only to a widget that accepted the enter event, so drags without
  // files end here.
  if (!VideoEditorFileDropHostingView::fileURLs(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DesktopVideoEditorModule::dragMoveEvent(QDragMoveEvent* event) {
  if (!VideoEditorFileDropHostingView::fileURLs(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DesktopVideoEditorModule::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = VideoEditorFileDropHostingView::fileURLs(event->mimeData());
  if (files.isEmpty()) return event->ignore();
  editor_.importMedia(files);
  event->acceptProposedAction();
}

// The editor's preview asks whether OpenGL works, and its first answer loads
// the driver: asked once the card's column has drawn, the answer is there
// when the editor opens, which then makes its window with the GL view in it
// rather than loading the driver and making the window anew inside the click.
void DesktopVideoEditorModule::fitFaceHeight() {
  // lanes_ is made after faces_, clipFace_ and its layout, so this one test covers all that is
  // used below.
  if (!lanes_) return;  // still being made
  // The face's height from its layout as it stands now: texts that changed
  // size leave the nested rows' measures stale until it is laid out again.
  lanes_->updateGeometry();
  clipFace_->layout()->invalidate();
  clipFace_->layout()->activate();
  // A stack otherwise asks for the room of its tallest page, so the height is fixed to the face on
  // show: the layout's own for clips, 120 for the drop zone.
  faces_->setFixedHeight(showsClipFace() ? clipFace_->sizeHint().height() : 120);
}

void DesktopVideoEditorModule::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A card placed in its column takes the column's font and style after it
  // was made: the rows measured before then are measured again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitFaceHeight();
}

void DesktopVideoEditorModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitFaceHeight();
  // exchange sets the flag and returns its old value, so the line below runs at the first show and
  // not at later ones.
  if (std::exchange(askedForOpenGL_, true)) return;
  afterFirstFrame({window()}, this, [this] { whenOpenGLProbed(this, [](bool) {}); });
}

void DesktopVideoEditorModule::paintEvent(QPaintEvent*) {
  if (showsClipFace()) return;
  // The drop zone's ground and dashed edge.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The card paints beneath its children, so the drop zone's labels come out on top. Half a point
  // inward on each side puts the 1-point edge on whole pixels: a 300 × 120 zone at (14, 28)
  // becomes 299 × 119 at (14.5, 28.5).
  const QRectF zone = QRectF(dropZone_->mapTo(this, QPoint(0, 0)), dropZone_->size()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setBrush(videoEditorInk(model_, 0.045));
  QPen dashed(videoEditorInk(model_, 0.12), 1);
  dashed.setDashPattern({4, 4});
  painter.setPen(dashed);
  painter.drawRoundedRect(zone, 12, 12);
}

}  // namespace Orvanta
