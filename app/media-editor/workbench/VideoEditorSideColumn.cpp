/*
 * Builds the editor's inspector column and keeps it in step with the model. The sections are built
 * once, then shown, hidden and filled by refresh(), which rereads the model after each of its
 * signals; controls write to the model and get the result back the same way. Widgets register a
 * size, weight and opacity in styled_, from which applyAppearance() derives fonts and colours when
 * the theme or font size changes. sectionClip_ and sectionTextID_ hold what the visible section
 * edits, and the handlers check them before writing.
 */
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorCaptionPanel.h"
#include "app/media-editor/adjust/VideoEditorColorPanel.h"
#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/adjust/VideoEditorKeyframeSection.h"
#include "app/media-editor/adjust/VideoEditorSoundPanel.h"
#include "app/media-editor/workbench/VideoEditorEqualizerGraph.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/platform/desktop/ScreenPlacement.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace inspector {

// A filled shape in the ink: a divider line, or the rounded ground behind a
// small button.
class InkShape : public QWidget {
 public:
  // A radius of 0 marks a divider, which lets the mouse through. A rounded ground must not, since
  // that attribute would also keep the mouse from the button lying inside it.
  InkShape(double opacity, double radius, QWidget* parent) : QWidget(parent), opacity_(opacity), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents, radius == 0);
  }
  // The shape's own opacity replaces the alpha of the ink it is given. An unchanged colour stops
  // here, so applying the appearance again does not repaint every shape.
  void setInk(const QColor& ink) {
    QColor colour = ink;
    colour.setAlphaF(static_cast<float>(opacity_));
    if (colour == colour_) return;
    colour_ = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Smoothing is for round corners; a line one point high is drawn without it and stays sharp.
    painter.setRenderHint(QPainter::Antialiasing, radius_ > 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawRoundedRect(rect(), radius_, radius_);
  }

 private:
  double opacity_;
  double radius_;
  QColor colour_;
};

// Plain text over at most `lines` lines, the last cut with an ellipsis.
class LineLimitedLabel : public QWidget {
 public:
  LineLimitedLabel(int lines, QWidget* parent) : QWidget(parent), lines_(lines) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    // New text can need another number of lines, so the layout has to ask for the height again;
    // update() alone would repaint at the old height.
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // Rounded up so the last line keeps its full height: one line with a spacing of 16.5 takes 17
  // points, two take 33.
  int heightForWidth(int width) const override { return static_cast<int>(std::ceil(layOut(width).height)); }
  QSize sizeHint() const override {
    // A width below 120, as before the first layout, would wrap the text too early and ask for too
    // much height.
    return {120, heightForWidth(std::max(width(), 120))};
  }
  QSize minimumSizeHint() const override { return {40, fontMetrics().height()}; }
  // The lines as drawn at the current width.
  QStringList shownLines() const { return layOut(width()).lines; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Uses the same layOut() as heightForWidth(), so the lines drawn are those the height was
    // reckoned for.
    const auto laid = layOut(width());
    const QFontMetricsF metrics(font());
    // drawText() takes the baseline, so the first line starts one ascent down and its top meets
    // the widget's edge.
    double y = metrics.ascent();
    for (const QString& line : laid.lines) {
      painter.drawText(QPointF(0, y), line);
      y += metrics.lineSpacing();
    }
  }

 private:
  struct Laid {
    QStringList lines;
    double height = 0;
  };
  // Breaks the text for a width and measures it. Empty text still counts as one line, so the row
  // does not collapse while a title is blank.
  Laid layOut(int width) const {
    Laid laid;
    laid.lines = lineLimitedText(text_, font(), width, lines_);
    laid.height = std::max<qsizetype>(laid.lines.size(), 1) * QFontMetricsF(font()).lineSpacing();
    return laid;
  }

  int lines_;
  QString text_;
};

}  // namespace inspector

using inspector::InkShape;
using inspector::LineLimitedLabel;

// The choice arrives through `chosen` and not as a return value, so the caller must hand over
// whatever it needs by then, as chooseTitleColor() does with the text's id.
VideoEditorInspectorColumn::ColorChooser VideoEditorInspectorColumn::standardColorChooser() {
  return [](QWidget* parent, const QColor& current, std::function<void(const QColor&)> chosen) {
    chooseColor(current, parent, QObject::tr("Font Color"), parent, std::move(chosen));
  };
}

// The build calls run in the order the sections stand in the column. applyAppearance() and
// refresh() touch widgets from all of them without null checks, so they must come after the last
// one.
VideoEditorInspectorColumn::VideoEditorInspectorColumn(AppModel& model, VideoEditorModel& editor,
                                                       ColorChooser chooseColor, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), chooseColor_(std::move(chooseColor)) {
  setObjectName(QStringLiteral("videoEditorInspectorColumn"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  column_->setAlignment(Qt::AlignTop);
  buildProject();
  column_->addWidget(divider(0.25));
  buildTextSection();
  buildClipSection();
  gestureHint_ = label(tr("Pinch to crop · Drag to position · Double-click to reset"), 8, QFont::Bold, 0.38, this);
  gestureHint_->setObjectName(QStringLiteral("inspectorGestureHint"));
  gestureHint_->setWordWrap(true);
  column_->addWidget(gestureHint_);

  // Every signal leads to the same full refresh, so a new one needs no handler of its own. The
  // pointers must share one type to stand in this list, which leaves out signals with a different
  // parameter list.
  for (auto signal : {&VideoEditorModel::isAudioModeChanged, &VideoEditorModel::selectionChanged,
                      &VideoEditorModel::clipsChanged, &VideoEditorModel::textClipsChanged,
                      &VideoEditorModel::tracksChanged, &VideoEditorModel::previewScaleChanged,
                      &VideoEditorModel::previewOffsetChanged, &VideoEditorModel::projectNameChanged,
                      &VideoEditorModel::frameRateChanged, &VideoEditorModel::durationChanged}) {
    connect(&editor_, signal, this, &VideoEditorInspectorColumn::refresh);
  }
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorInspectorColumn::applyAppearance);
  connect(&model_, &AppModel::appFontSizeChanged, this, &VideoEditorInspectorColumn::applyAppearance);
  applyAppearance();
  refresh();
}

// Makes a caption on the left with a value on the right, and returns the value's label through the
// pointer for refreshProject() to fill.
QWidget* VideoEditorInspectorColumn::statRow(const QString& name, QLabel** value, QWidget* parent) {
  auto* row = new QWidget(parent);
  // Made from the translated caption, so the object name differs between languages.
  row->setObjectName(QStringLiteral("inspectorStat:") + name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(label(name, 8, QFont::Bold, 0.48, row));
  line->addStretch(1);
  *value = label(QString(), 8, QFont::Bold, 0.48, row);
  // back() is the entry of the value label made just above. Another label() or styled() call in
  // between would give the even digit widths to the wrong widget.
  styled_.back().monospacedDigits = true;
  (*value)->setObjectName(QStringLiteral("value"));
  line->addWidget(*value);
  return row;
}

// Starts as a child of the column; adding it to a nested layout, as the sound shaping rows do,
// moves it to that layout's widget. The opacity goes to the shape, which reads its own copy when
// it is inked.
QWidget* VideoEditorInspectorColumn::divider(double opacity) {
  auto* line = new InkShape(opacity, 0, this);
  line->setObjectName(QStringLiteral("inspectorDivider"));
  line->setFixedHeight(1);
  styled(line, 0, QFont::Normal, opacity);
  return line;
}

void VideoEditorInspectorColumn::buildProject() {
  auto* projectRow = new QWidget(this);
  projectRow->setObjectName(QStringLiteral("inspectorProjectRow"));
  auto* row = new QHBoxLayout(projectRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* title = label(tr("PROJECT"), 9, QFont::Bold, 0.42, projectRow);
  // As with back() in statRow(), this must directly follow the label it spaces out.
  styled_.back().tracking = 0.8;
  row->addWidget(title);
  projectName_ = new QLineEdit(projectRow);
  projectName_->setObjectName(QStringLiteral("videoEditorProjectName"));
  projectName_->setPlaceholderText(tr("Project name"));
  projectName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  projectName_->setFrame(false);
  projectName_->setAccessibleName(tr("Media project name"));
  // A negative opacity means font only: applyAppearance() scales the text and then skips its
  // general colouring, as the field gets a palette of its own there.
  styled(projectName_, 10, QFont::DemiBold, -1);
  // Every keystroke or paste renames; the model keeps 80 characters.
  connect(projectName_, &QLineEdit::textEdited, this, [this](const QString& text) {
    editor_.renameProject(text);
    // A name cut to its limit changes nothing in the model, yet the field
    // shows what is kept.
    showProjectName();
  });
  row->addWidget(projectName_, 1);
  column_->addWidget(projectRow);

  const QString names[5] = {tr("VIDEO"), tr("AUDIO"), tr("TEXT"), tr("TRACKS"), tr("LENGTH")};
  // Addresses of the label members, filled by statRow() in the loop. The order must match the
  // captions above: index 3, for instance, pairs TRACKS with trackCount_.
  QLabel** values[5] = {&videoCount_, &audioCount_, &textCount_, &trackCount_, &length_};
  for (int i = 0; i < 5; ++i) {
    videoSummary_[i] = statRow(names[i], values[i], this);
    column_->addWidget(videoSummary_[i]);
  }

  details_ = new QWidget(this);
  details_->setObjectName(QStringLiteral("inspectorProjectDetails"));
  auto* group = new QVBoxLayout(details_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(0);
  detailsToggle_ = new HoverButton(tr("Project details"), details_);
  detailsToggle_->setObjectName(QStringLiteral("inspectorProjectDetailsToggle"));
  detailsToggle_->setAccessibleName(tr("Project details"));
  detailsToggle_->setCheckable(true);
  detailsToggle_->setContentPadding(0, 2);
  detailsToggle_->setSymbolSize(9);
  detailsToggle_->setSpacing(4);
  styled(detailsToggle_, 9, QFont::Medium, 0.55);
  // clicked carries the new checked state. The setChecked() in refreshProject() does not emit it,
  // so a refresh cannot toggle the group.
  connect(detailsToggle_, &QAbstractButton::clicked, this, [this](bool open) { setAudioProjectDetailsExpanded(open); });
  group->addWidget(detailsToggle_, 0, Qt::AlignLeft);
  detailsContent_ = new QWidget(details_);
  auto* content = new QVBoxLayout(detailsContent_);
  // The gap below the toggle belongs to the content, with no spacing in the group, so a collapsed
  // group leaves no empty strip.
  content->setContentsMargins(0, 6, 0, 0);
  content->setSpacing(10);
  content->addWidget(statRow(tr("AUDIO"), &detailsAudio_, detailsContent_));
  content->addWidget(statRow(tr("TRACKS"), &detailsTracks_, detailsContent_));
  content->addWidget(statRow(tr("LENGTH"), &detailsLength_, detailsContent_));
  group->addWidget(detailsContent_);
  column_->addWidget(details_);

  frameRateRow_ = new QWidget(this);
  frameRateRow_->setObjectName(QStringLiteral("inspectorFrameRateRow"));
  auto* rateRow = new QHBoxLayout(frameRateRow_);
  rateRow->setContentsMargins(0, 0, 0, 0);
  rateRow->addWidget(label(tr("FRAME RATE"), 8, QFont::Bold, 0.48, frameRateRow_));
  rateRow->addStretch(1);
  frameRate_ = new QComboBox(frameRateRow_);
  frameRate_->setObjectName(QStringLiteral("inspectorFrameRate"));
  frameRate_->setAccessibleName(tr("Project frame rate"));
  frameRate_->setFixedWidth(100);
  // The inspector scrolls: the wheel changes the rate only once the box is clicked.
  keepWheelForScrolling(frameRate_);
  styled(frameRate_, 9, QFont::Normal, -1);
  // Each item carries its enum value. Reading and selecting go by that value and not by position,
  // so the cases can be reordered freely.
  for (const auto rate : declaredCases<VideoEditorFrameRate>()) {
    frameRate_->addItem(frameRateTitle(rate), static_cast<int>(rate));
  }
  // activated comes from a choice by the user, not from setCurrentIndex(), so a refresh does not
  // write the rate back to the model.
  connect(frameRate_, &QComboBox::activated, this, [this](int index) {
    editor_.setFrameRate(static_cast<VideoEditorFrameRate>(frameRate_->itemData(index).toInt()));
  });
  rateRow->addWidget(frameRate_);
  column_->addWidget(frameRateRow_);
  captionPanel_ = new VideoEditorCaptionInspector(editor_, this);
  column_->addWidget(captionPanel_);
  frameRateDivider_ = divider(0.2);
  column_->addWidget(frameRateDivider_);

  QLabel* cropValue = nullptr;
  cropRow_ = statRow(tr("CROP"), &cropValue, this);
  crop_ = cropValue;
  column_->addWidget(cropRow_);
}

// Builds the controls for a selected clip once for all clips. The handlers look up sectionClip_
// when they run instead of capturing a clip, because the same widgets serve whichever clip is
// selected later.
void VideoEditorInspectorColumn::buildClipSection() {
  clipHeader_ = new QWidget(this);
  clipHeader_->setObjectName(QStringLiteral("inspectorClipHeader"));
  auto* header = new QHBoxLayout(clipHeader_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(6);
  clipTitle_ = new LineLimitedLabel(2, clipHeader_);
  clipTitle_->setObjectName(QStringLiteral("inspectorClipTitle"));
  styled(clipTitle_, 11, QFont::DemiBold, 0.82);
  header->addWidget(clipTitle_, 1);
  // The ground has the button's size and is its parent; refreshClip() hides this parent, so the
  // shape and the button vanish together.
  auto* ground = new InkShape(0.07, 6, clipHeader_);
  ground->setFixedSize(24, 22);
  styled(ground, 0, QFont::Normal, 0.07);
  auto* groundLayout = new QHBoxLayout(ground);
  groundLayout->setContentsMargins(0, 0, 0, 0);
  settings_ = new HoverButton(QString(), ground);
  settings_->setObjectName(QStringLiteral("inspectorClipSettings"));
  settings_->setContentPadding(0, 0);
  settings_->setSymbolSize(14);
  settings_->setCentersContent(true);
  settings_->setFixedSize(24, 22);
  groundLayout->addWidget(settings_);
  // Flips between picture and sound settings; refresh() turns it back to the picture when another
  // clip is selected.
  connect(settings_, &QAbstractButton::clicked, this, [this] { setInspectorShowsAudio(!showsAudio_); });
  header->addWidget(ground, 0, Qt::AlignTop);
  column_->addWidget(clipHeader_);

  position_ = label(QString(), 8, QFont::Bold, 0.46, this);
  position_->setObjectName(QStringLiteral("inspectorPosition"));
  column_->addWidget(position_);
  levelText_ = label(QString(), 8, QFont::Bold, 0.42, this);
  levelText_->setObjectName(QStringLiteral("inspectorLevel"));
  column_->addWidget(levelText_);

  levelRow_ = new QWidget(this);
  levelRow_->setObjectName(QStringLiteral("inspectorLevelAndFades"));
  auto* levelStack = new QVBoxLayout(levelRow_);
  levelStack->setContentsMargins(0, 0, 0, 0);
  levelStack->setSpacing(10);
  level_ = new VideoEditorInspectorSlider(0, 3, levelRow_);
  level_->setObjectName(QStringLiteral("inspectorLevelSlider"));
  level_->setAccessibleName(tr("Audio level"));
  // The slider's value is handed on as the clip's volume with no conversion, many times during one
  // drag.
  connect(level_, &VideoEditorInspectorSlider::edited, this, [this](double volume) {
    if (sectionClip_) editor_.setClipVolume(sectionClip_->id, volume);
  });
  // The next change after a drag is a step of its own.
  connect(level_, &VideoEditorInspectorSlider::editingEnded, this, [this] { editor_.breakUndoCoalescing(); });
  levelStack->addWidget(level_);
  auto* fades = new QHBoxLayout;
  // Makes the Fade In button and then the Fade Out one from the same code; the flag decides the
  // texts, the names and the member that keeps the button.
  for (bool isFadeIn : {true, false}) {
    // A borderless menu in the hover style: its title and chevron, no frame.
    auto* button = new HoverButton(isFadeIn ? tr("Fade In") : tr("Fade Out"), levelRow_);
    button->setObjectName(isFadeIn ? QStringLiteral("inspectorFadeIn") : QStringLiteral("inspectorFadeOut"));
    button->setAccessibleName(button->text());
    button->setTrailingSymbol(QStringLiteral("chevron.down"));
    button->setContentPadding(2, 2);
    button->setSpacing(3);
    styled(button, fadeMenuPoints, QFont::Normal, 0.82);
    auto* menu = new QMenu(button);
    for (double seconds : clipFadeDurations) {
      // The flag and the duration are copied into the handler, since both loop variables are gone
      // by the time an action is chosen.
      connect(menu->addAction(fadeDurationTitle(seconds)), &QAction::triggered, this, [this, isFadeIn, seconds] {
        if (sectionClip_) editor_.setClipFade(sectionClip_->id, isFadeIn, seconds);
      });
    }
    connect(button, &QAbstractButton::clicked, menu,
            [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    fades->addWidget(button);
    (isFadeIn ? fadeIn_ : fadeOut_) = button;
  }
  fades->addStretch(1);
  levelStack->addLayout(fades);
  column_->addWidget(levelRow_);

  colorDivider_ = divider(0.25);
  column_->addWidget(colorDivider_);
  colorPanel_ = new VideoEditorColorInspector(editor_, this);
  column_->addWidget(colorPanel_);
  soundPanel_ = new VideoEditorSoundInspector(editor_, this);
  column_->addWidget(soundPanel_);
  // The sound shaping rows below the sound panel.
  shaping_ = new QWidget(this);
  shaping_->setObjectName(QStringLiteral("inspectorSoundShaping"));
  // Keeps the rows at their natural height, so spare room in the column does not pull them apart.
  shaping_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* shaping = new QVBoxLayout(shaping_);
  shaping->setContentsMargins(0, 0, 0, 0);
  shaping->setSpacing(5);
  auto* compressionRow = new QHBoxLayout;
  compressionRow->addWidget(label(tr("COMPRESSION"), 8, QFont::Bold, 0.5, shaping_));
  compressionRow->addStretch(1);
  compression_ = new VideoEditorCompressionKnob(shaping_);
  compression_->setObjectName(QStringLiteral("inspectorCompression"));
  // The knob reports the chosen setting and does not need to know the clip; the id is added here.
  connect(compression_, &VideoEditorCompressionKnob::selected, this, [this](VideoEditorCompression value) {
    if (sectionClip_) editor_.setCompression(value, sectionClip_->id);
  });
  compressionRow->addWidget(compression_);
  shaping->addLayout(compressionRow);
  // Wrapped: unbroken it is wider than the column at its default width.
  auto* compressionHint = label(tr("Smooth loud peaks · no automatic gain boost"), 8, QFont::Medium, 0.42, shaping_);
  compressionHint->setWordWrap(true);
  shaping->addWidget(compressionHint);
  shaping->addWidget(divider(0.25));
  auto* equalizerHeader = new QHBoxLayout;
  equalizerHeader->addWidget(label(tr("5-BAND EQ"), 7.5, QFont::Bold, 0.46, shaping_));
  equalizerHeader->addStretch(1);
  equalizerDetail_ = new HoverButton(QString(), shaping_);
  equalizerDetail_->setLeadingSymbol(QStringLiteral("chart.xyaxis.line"));
  equalizerDetail_->setSymbolSize(12);
  equalizerDetail_->setCentersContent(true);
  equalizerDetail_->setObjectName(QStringLiteral("inspectorEqualizerDetail"));
  equalizerDetail_->setToolTip(tr("Open 31-band equalizer"));
  equalizerDetail_->setAccessibleName(tr("Open 31-band equalizer"));
  equalizerDetail_->setFixedSize(24, 20);
  connect(equalizerDetail_, &QAbstractButton::clicked, this, &VideoEditorInspectorColumn::toggleDetailedEqualizer);
  equalizerHeader->addWidget(equalizerDetail_);
  shaping->addLayout(equalizerHeader);
  fiveBand_ = new VideoEditorFiveBandEqualizer(shaping_);
  // Shared by the end of a band's drag: the edits in between change the gain, and this one call
  // closes them off.
  const auto commitBands = [this] { editor_.commitAudioEdit(); };
  // The offset is a place among the five bands, which goes to setClipEqualizerPosition(). The
  // detailed graph reports its own band numbers, and those go to setClipEqualizerBand().
  connect(fiveBand_, &VideoEditorFiveBandEqualizer::bandEdited, this, [this](int offset, double gain) {
    if (sectionClip_) editor_.setClipEqualizerPosition(offset, sectionClip_->id, gain);
  });
  connect(fiveBand_, &VideoEditorFiveBandEqualizer::bandEnded, this, commitBands);
  // A reset is a complete edit by itself, so the gain is set to 0 and committed right here,
  // without waiting for a drag to end.
  connect(fiveBand_, &VideoEditorFiveBandEqualizer::bandReset, this, [this](int offset) {
    if (!sectionClip_) return;
    editor_.setClipEqualizerPosition(offset, sectionClip_->id, 0);
    editor_.commitAudioEdit();
  });
  shaping->addWidget(fiveBand_);
  column_->addWidget(shaping_);

  clipHint_ = label(QString(), 8, QFont::Medium, 0.42, this);
  clipHint_->setObjectName(QStringLiteral("inspectorClipHint"));
  clipHint_->setWordWrap(true);
  column_->addWidget(clipHint_);
  keyframePanel_ = new VideoEditorKeyframeInspector(editor_, this);
  column_->addWidget(keyframePanel_);

  prompt_ = label(tr("Select a timeline clip"), 10, QFont::Medium, 0.42, this);
  prompt_->setObjectName(QStringLiteral("inspectorPrompt"));
  column_->addWidget(prompt_);
}

// An unchanged value returns early. The choice lasts as long as the same clip stays selected,
// since refresh() clears it for a new one.
void VideoEditorInspectorColumn::setInspectorShowsAudio(bool showsAudio) {
  if (showsAudio == showsAudio_) return;
  showsAudio_ = showsAudio;
  refresh();
}

// Unlike the choice between picture and sound, this state is kept when another clip is selected.
void VideoEditorInspectorColumn::setAudioProjectDetailsExpanded(bool expanded) {
  if (expanded == detailsExpanded_) return;
  detailsExpanded_ = expanded;
  refresh();
}

bool VideoEditorInspectorColumn::projectNameIsFocused() const { return projectName_->hasFocus(); }

QStringList VideoEditorInspectorColumn::clipTitleLines() const { return clipTitle_->shownLines(); }

void VideoEditorInspectorColumn::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The ink follows the model's dark setting, but the accent is read from this widget's palette,
  // so a palette change needs the same pass. That pass sets palettes on children and not on the
  // column, so it does not call itself again.
  if (event->type() == QEvent::PaletteChange) applyAppearance();
}

// Works in three steps: the registered widgets get fonts and ink, then the standard controls and
// symbols their own colours, then the nested panels the same ink, accent and scale. The closing
// refresh() fills in the contents again.
void VideoEditorInspectorColumn::applyAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
  const double fontScale = scale(model_.appFontSize());
  for (const auto& entry : styled_) {
    // The entry outlives its widget; a widget already deleted is skipped.
    if (!entry.widget) continue;
    // Shapes take a colour and no font. They are registered with a size of 0 points, so they have
    // to leave the loop before the font is set.
    if (auto* shape = dynamic_cast<InkShape*>(entry.widget.data())) {
      shape->setInk(ink);
      continue;
    }
    // The registered size is the unscaled one, so repeated calls do not build on each other: 10
    // points at a scale of 1.2 give 12 each time.
    entry.widget->setFont(withTracking(
        fixedFont(entry.points * fontScale, entry.weight, FontDesign::standard, entry.monospacedDigits), entry.tracking));
    // The name field, the frame rate box and others registered with -1 stop here; their palettes
    // are set further down.
    if (entry.opacity < 0) continue;
    QColor colour = ink;
    colour.setAlphaF(static_cast<float>(entry.opacity));
    // Hover buttons are coloured through their own setters, which also tell them the hover
    // direction for a dark or light surface.
    if (auto* button = dynamic_cast<HoverButton*>(entry.widget.data())) {
      button->setLightInk(dark);
      button->setTitleColor(colour);
      continue;
    }
    QPalette palette = entry.widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    entry.widget->setPalette(palette);
  }
  // This button has no entry in styled_, so the loop above did not reach it.
  settings_->setLightInk(dark);
  // The menus' chevrons grow with their titles.
  for (HoverButton* fade : {fadeIn_, fadeOut_}) fade->setSymbolSize(scaledSymbolSide(10, fontScale));
  QColor symbolInk = ink;
  symbolInk.setAlphaF(0.82F);
  // The header's symbols stand at their texts' size.
  const int textSymbolSize = scaledSymbolSide(14, fontScale);
  textSymbol_->setPixmap(
      symbolIcon(QStringLiteral("textformat"), symbolInk, textSymbolSize).pixmap(textSymbolSize, textSymbolSize));
  // The standard controls take the panel's colours: opaque, since a style
  // may paint a translucent button colour over nothing.
  const QColor surface = DesktopDashboardPalette::forDarkAppearance(dark).surface;
  // Mixes the ink into the surface and yields a solid colour, in contrast to the alpha set on the
  // labels.
  const auto over = [&](double opacity) { return inkOver(surface, ink, opacity); };
  QPalette controls = palette();
  for (auto role : {QPalette::Button, QPalette::Base}) controls.setColor(role, over(0.1));
  controls.setColor(QPalette::Window, over(0.04));
  controls.setColor(QPalette::AlternateBase, over(0.14));
  for (auto role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText}) controls.setColor(role, over(0.85));
  QColor placeholder = ink;
  placeholder.setAlphaF(0.4F);
  controls.setColor(QPalette::PlaceholderText, placeholder);
  // One shared palette for the frame rate box and the title's controls, so they look alike; a new
  // standard control in the column belongs in this list.
  for (QWidget* control : std::initializer_list<QWidget*>{frameRate_, titleText_, titleFont_, titleShadow_}) {
    control->setPalette(controls);
  }
  // The project's name is a plain text in the workbench's foreground: no
  // box, no border.
  QPalette name = projectName_->palette();
  // Starts from the field's own palette and makes its ground transparent, which together with the
  // missing frame lets the column show through.
  name.setColor(QPalette::Base, Qt::transparent);
  name.setColor(QPalette::Text, ink);
  name.setColor(QPalette::PlaceholderText, placeholder);
  projectName_->setPalette(name);
  QPalette accent = linked_->palette();
  // The accent comes from the column's palette and not from the model, so this text follows the
  // desktop's highlight colour.
  accent.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
  linked_->setPalette(accent);
  const int linkedSymbolSize = scaledSymbolSide(10, fontScale);
  linkedSymbol_->setPixmap(symbolIcon(QStringLiteral("link"), palette().color(QPalette::Highlight), linkedSymbolSize,
                                      QFont::Bold)
                               .pixmap(linkedSymbolSize, linkedSymbolSize));
  colorPanel_->setAppearance(ink, palette().color(QPalette::Highlight), fontScale);
  soundPanel_->setAppearance(ink, palette().color(QPalette::Highlight), fontScale);
  keyframePanel_->setAppearance(ink, palette().color(QPalette::Highlight), fontScale);
  compression_->setColors(ink, palette().color(QPalette::Highlight));
  compression_->setFontScale(fontScale);
  fiveBand_->setColors(ink, fontScale);
  stylePanelText(equalizerDetail_, 11 * fontScale, QFont::Bold, panelInk(ink, 0.72));
  // Kept for toggleDetailedEqualizer(), which makes its popup between two appearance changes and
  // needs the current ink then.
  shapingInk_ = ink;
  // An open popup is a window of its own with its own palette, so it is recoloured separately.
  if (equalizerGraph_) {
    applyVideoEditorPopoverPalette(*equalizerGraph_->window(), model_);
    equalizerGraph_->setColors(ink, palette().color(QPalette::Highlight));
  }
  captionPanel_->setAppearance(ink);
  refresh();
}

// Brings the column in line with the model from scratch. It takes no hint of what changed and can
// be run repeatedly. One kind of section is shown at a time: text styling, a media clip or the
// prompt.
void VideoEditorInspectorColumn::refresh() {
  const bool audioMode = editor_.isAudioMode();
  const auto clip = editor_.selectedClip();
  // An optional id lets "nothing selected" compare like any other selection: going from none to a
  // clip counts as a change, from none to none does not.
  const std::optional<QUuid> clipID = clip ? std::optional(clip->id) : std::nullopt;
  // A newly selected video clip opens on its picture's settings.
  if (clipID != lastSelectedClipID_) {
    // Remembered at once, so later refreshes for the same clip keep the side the user has turned
    // to.
    lastSelectedClipID_ = clipID;
    showsAudio_ = false;
    // The 31 bands were the other clip's.
    if (equalizerGraph_) equalizerGraph_->window()->close();
  }
  refreshProject(audioMode);

  const auto text = editor_.selectedTextClip();
  // The section code below dereferences `text` and `clip` on the strength of this answer:
  // textStyling has to mean that a text clip exists, and mediaClip that a clip does.
  const auto shown = inspectorSelection(audioMode, editor_.selectionKind(), text.has_value(), clip);
  const bool media = shown == VideoEditorInspectorSelection::mediaClip;
  textSection_->setVisible(shown == VideoEditorInspectorSelection::textStyling);
  if (shown == VideoEditorInspectorSelection::textStyling) {
    // Set before the controls are filled, so an edit made from them refers to the text now shown.
    sectionTextID_ = text->id;
    refreshText(*text);
  } else {
    sectionTextID_.reset();
  }
  // These rows appear for any media clip. The others depend on the clip's kind and the mode, so
  // refreshClip() decides about them.
  for (QWidget* row : {clipHeader_, static_cast<QWidget*>(levelText_), static_cast<QWidget*>(clipHint_),
                       static_cast<QWidget*>(keyframePanel_)}) {
    row->setVisible(media);
  }
  if (media) {
    // Replaced before the controls are filled, so a handler that runs meanwhile writes to the new
    // clip and not to the previous one.
    sectionClip_ = clip;
    refreshClip(*clip, audioMode);
  } else {
    // Without a clip the handlers do nothing. refreshClip() is not run in this case, so the rows
    // it normally shows or hides are hidden by hand; a row added there must be added here too.
    sectionClip_.reset();
    position_->setVisible(false);
    levelRow_->setVisible(false);
    colorDivider_->setVisible(false);
    colorPanel_->setVisible(false);
    soundPanel_->setVisible(false);
    shaping_->setVisible(false);
  }
  prompt_->setVisible(shown == VideoEditorInspectorSelection::prompt);
  gestureHint_->setVisible(!audioMode);
}

// Shows the model's name without disturbing typing. An equal text is left alone, which keeps
// cursor and selection. Otherwise setText() would send the cursor to the end, so its place is put
// back and limited to the new length: position 81 in a name cut to 80 becomes 80.
void VideoEditorInspectorColumn::showProjectName() {
  const QString& name = editor_.projectName();
  if (projectName_->text() == name) return;
  const int cursor = projectName_->cursorPosition();
  projectName_->setText(name);
  projectName_->setCursorPosition(std::min<int>(cursor, static_cast<int>(name.size())));
}

// Fills the project part for the current mode. The five rows, the captions, the frame rate and the
// crop belong to video mode, the collapsible details to audio mode; only the visible set of
// figures is updated.
void VideoEditorInspectorColumn::refreshProject(bool audioMode) {
  showProjectName();
  const auto& clips = editor_.clips();
  const auto count = [&](auto&& test) { return static_cast<qlonglong>(std::count_if(clips.begin(), clips.end(), test)); };
  const auto clipsText = [](qlonglong n) { return tr("%1 clips").arg(QLocale().toString(n)); };
  const QString tracks = tr("%1 / 4").arg(QLocale().toString(static_cast<qlonglong>(editor_.tracks().size())));
  // Cut and not rounded, so the length does not read longer than the project is; the projects list
  // rounds its durations to the nearest instead.
  const QString length = MediaTimelineRuler::timeLabel(editor_.duration(), RoundingRule::towardZero);
  for (QWidget* row : videoSummary_) row->setVisible(!audioMode);
  details_->setVisible(audioMode);
  if (!audioMode) {
    videoCount_->setText(clipsText(count([](const auto& c) { return c.kind == VideoEditorMediaKind::video; })));
    // Counts clips of the audio kind alone; a video clip's soundtrack is not included here.
    audioCount_->setText(clipsText(count([](const auto& c) { return c.kind == VideoEditorMediaKind::audio; })));
    textCount_->setText(clipsText(static_cast<qlonglong>(editor_.textClips().size())));
    trackCount_->setText(tracks);
    length_->setText(length);
  } else {
    detailsToggle_->setChecked(detailsExpanded_);
    // The arrow is set from the same flag as the checked state and the content's visibility, so
    // the three cannot drift apart.
    detailsToggle_->setLeadingSymbol(disclosureSymbol(detailsExpanded_));
    detailsContent_->setVisible(detailsExpanded_);
    // Counts every clip that brings sound, video clips included. Two video clips with their sound
    // on and one audio clip with sound give 3 here, while the row in video mode shows 1.
    detailsAudio_->setText(clipsText(count([](const auto& c) { return c.hasAudio && c.includesAudio; })));
    detailsTracks_->setText(tracks);
    detailsLength_->setText(length);
  }
  frameRateRow_->setVisible(!audioMode);
  captionPanel_->setVisible(!audioMode);
  frameRateDivider_->setVisible(!audioMode);
  cropRow_->setVisible(!audioMode);
  if (!audioMode) {
    // An unknown rate gives -1, and selecting that leaves the box with no choice shown.
    const int index = frameRate_->findData(static_cast<int>(editor_.frameRate()));
    if (index != frameRate_->currentIndex()) {
      // Keeps the box quiet while the model's value is shown, so listeners do not take it for a
      // choice by the user.
      const QSignalBlocker quiet(frameRate_);
      frameRate_->setCurrentIndex(index);
    }
    crop_->setText(inspectorCropText(editor_.previewScale()));
  }
}

// Fills the clip's section and decides which side is visible. Colour and sound exclude each other:
// a video clip in video mode shows colour until the header's button is turned, everything else
// shows sound.
void VideoEditorInspectorColumn::refreshClip(const VideoEditorClip& clip, bool audioMode) {
  clipTitle_->setText(clip.title);
  // The switch is offered where both sides have something to show: a video clip in video mode
  // whose sound is present and included.
  const bool offersSound =
      !audioMode && clip.kind == VideoEditorMediaKind::video && clip.hasAudio && clip.includesAudio;
  settings_->parentWidget()->setVisible(offersSound);
  if (offersSound) {
    // The help names the side a click leads to, while the symbol stands for the side now shown: on
    // the sound side the waveform is seen and the help speaks of video settings.
    const QString help = showsAudio_ ? tr("Show video settings") : tr("Show audio settings");
    // Set only on a change: the button repaints whenever its symbol is set.
    const QString symbol = showsAudio_ ? QStringLiteral("waveform") : QStringLiteral("film");
    if (symbol != settingsSymbol_) {
      settingsSymbol_ = symbol;
      settings_->setLeadingSymbol(symbol);
    }
    settings_->setToolTip(help);
    settings_->setAccessibleName(help);
  }
  const double scale = editor_.previewScale();
  // Shown when the preview is enlarged; at a scale of exactly 1 the row is hidden.
  const bool showsPosition = !audioMode && clip.kind == VideoEditorMediaKind::video && scale > 1;
  position_->setVisible(showsPosition);
  if (showsPosition) position_->setText(inspectorPositionText(editor_.previewOffset()));
  levelText_->setText(inspectorLevelText(clip.volume));
  // A lock disables the controls but leaves them visible, so the values of a locked clip can still
  // be read.
  const bool locked = editor_.isClipLocked(clip.id);
  levelRow_->setVisible(audioMode);
  if (audioMode) {
    // During a drag the model echoes the slider's own value, and writing it back is skipped. If
    // the model holds something else, the slider follows it even while held: at 2.5 with 2.5 in
    // the model nothing happens, with 2.0 it moves to 2.0.
    if (!level_->isSliderDown() || std::abs(level_->realValue() - clip.volume) > 1e-9) level_->showValue(clip.volume);
    level_->setAccessibleDescription(inspectorLevelText(clip.volume));
    for (QWidget* control : {static_cast<QWidget*>(level_), static_cast<QWidget*>(fadeIn_), static_cast<QWidget*>(fadeOut_)}) {
      control->setEnabled(!locked);
    }
  }
  // The colour panel is not locked with the clip's track: its edits skip
  // locked clips themselves.
  const bool showsColor = !audioMode && clip.kind == VideoEditorMediaKind::video && !showsAudio_;
  colorPanel_->setVisible(showsColor);
  if (showsColor) colorPanel_->setClip(clip);
  // The sound side wherever colour does not apply: audio mode, an audio
  // clip, or the header's button turned to sound.
  const bool showsSound = !showsColor;
  colorDivider_->setVisible(showsColor);
  soundPanel_->setVisible(showsSound);
  shaping_->setVisible(showsSound);
  if (showsSound) {
    soundPanel_->setClip(clip);
    compression_->showValue(clip.compression);
    fiveBand_->setGains(clip.equalizer.gains);
    // Both equalizers show the same list of gains, so an edit in the five bands reaches the open
    // graph through this line, and the other way round.
    if (equalizerGraph_) equalizerGraph_->setGains(clip.equalizer.gains);
    soundPanel_->setEnabled(!locked);
    shaping_->setEnabled(!locked);
  }
  // Runs for either side and either mode, since the keyframe panel is shown for every media clip.
  keyframePanel_->setClip(clip, audioMode);
  keyframePanel_->setEnabled(!locked);
  clipHint_->setText(audioMode ? tr("Right-click for audio level, fades, copy and paste. Video soundtrack edits also "
                                    "affect the video clip.")
                               : tr("Right-click for audio, fades, opacity, duplicate, and detach."));
}

// Null until the popup has been opened, and again once the closed popup is deleted; callers must
// check.
VideoEditorEqualizerGraph* VideoEditorInspectorColumn::equalizerGraph() const { return equalizerGraph_.data(); }

// Opens the detailed equalizer for the current clip, or closes it when it is open. The graph's
// existence is the only open state kept, so there is no separate flag to maintain.
void VideoEditorInspectorColumn::toggleDetailedEqualizer() {
  if (equalizerGraph_) {
    equalizerGraph_->window()->close();
    return;
  }
  // Without a clip there are no gains to show, so nothing opens.
  if (!sectionClip_) return;
  // A popup beside the button, made when opened and gone once closed.
  auto* popup = new QFrame(this, Qt::Popup);
  // Closing deletes the popup and the graph inside it. The guarded pointer then turns null, which
  // is what lets the next press open a new one.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setObjectName(QStringLiteral("inspectorEqualizerPopup"));
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  equalizerGraph_ = new VideoEditorEqualizerGraph(popup);
  // A fixed 548 by 273; with no layout margins this also settles the size that adjustSize() gives
  // the popup.
  equalizerGraph_->setFixedSize(520 + 28, 245 + 28);
  equalizerGraph_->setColors(shapingInk_, palette().color(QPalette::Highlight));
  equalizerGraph_->setGains(sectionClip_->equalizer.gains);
  // The clip is looked up with each edit. refresh() closes the popup when the selection changes,
  // so the bands do not stay open for another clip.
  connect(equalizerGraph_, &VideoEditorEqualizerGraph::gainSet, this, [this](int band, double gain) {
    if (sectionClip_) editor_.setClipEqualizerBand(band, sectionClip_->id, gain);
  });
  connect(equalizerGraph_, &VideoEditorEqualizerGraph::committed, this, [this] { editor_.commitAudioEdit(); });
  connect(equalizerGraph_, &VideoEditorEqualizerGraph::resetRequested, this, [this] {
    if (sectionClip_) editor_.resetClipEqualizer(sectionClip_->id);
  });
  layout->addWidget(equalizerGraph_);
  // The popup is a separate window, so it is given the panel's palette here; later changes reach
  // it through applyAppearance().
  applyVideoEditorPopoverPalette(*popup, model_);
  // The size must be final before the popup is placed, as both placing calls below work with
  // popup->size().
  popup->adjustSize();
  // On the button's trailing side, or before it where the screen ends.
  const QRect button(equalizerDetail_->mapToGlobal(QPoint(0, 0)), equalizerDetail_->size());
  const QScreen* screen = equalizerDetail_->screen();
  // With no screen known the area is an empty rectangle, and the placing calls get that and a null
  // screen.
  const QRect area = screen ? screen->availableGeometry() : QRect();
  popup->move(keptInsideScreen(trailingPopoverOrigin(button, popup->size(), area, 4), popup->size(), screen));
  popup->show();
}

void VideoEditorInspectorColumn::chooseTitleColor() {
  // Needs both a text on show and a chooser; without either the press does nothing.
  if (!sectionTextID_ || !chooseColor_) return;
  const auto text = editor_.selectedTextClip();
  // Starts from the selected text's stored colour, or from the colour the swatch shows when the
  // model has no selected text.
  const QColor current = text ? textClipColor(text->colorHex) : titleColor_->color();
  // The id is copied, so a colour chosen after the selection has moved on still goes to the text
  // for which the chooser was opened.
  const QUuid id = *sectionTextID_;
  chooseColor_(this, current, [this, id](const QColor& chosen) { editor_.setTextClipColor(id, textColorHex(chosen)); });
}

}  // namespace Orvanta
