/*
 * Edits the color of one clip through nine slider rows, a white balance eyedropper and four tone
 * curves. Each control writes to the model under the clip's id, and the model's clipsChanged
 * signal leads back to refresh, which reads the clip again and sets every row and the plot. The
 * rows are built, labeled and routed from one table indexed by Row. Edits in a running gesture may
 * merge into one undo step, which endGroup closes when the gesture ends. Until setClip has been
 * called, the edits do nothing.
 */
#include "app/media-editor/adjust/VideoEditorColorPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/adjust/VideoEditorSelectionNotice.h"
#include "app/media-editor/adjust/VideoEditorToneCurves.h"
#include "app/media-editor/adjust/VideoEditorWhiteBalancePicker.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

// A value that is infinite or NaN is shown as zero, so no label ever reads "nan" or "inf".
QString finite(const char* format, double value) { return QString::asprintf(format, std::isfinite(value) ? value : 0.0); }

// One slider row: its range in the model's own units, the function that turns a value into its
// label, and where an edit goes. The range and the label are independent, so a label may show
// another scale than the slider moves on.
struct RowKind {
  const char* title;
  double low;
  double high;
  QString (*label)(double);
  std::optional<VideoEditorColorControl> control;  // none: a value of the clip itself
};

const std::array<RowKind, VideoEditorColorInspector::rowCount>& rowKinds() {
  // The entries must stand in the order of Row, which indexes them. Labels rescale the value:
  // contrast 1.25 reads "125%", vibrance -0.3 reads "-30", and highlights count from 1, so 0.8
  // reads "-20" and an untouched 1 reads "+0".
  static const std::array<RowKind, VideoEditorColorInspector::rowCount> kinds{{
      {QT_TR_NOOP("BRIGHTNESS"), -1, 1, colorSliderTwoPlaces, std::nullopt},
      {QT_TR_NOOP("EXPOSURE"), -2, 2, colorSliderTwoPlaces, std::nullopt},
      {QT_TR_NOOP("SATURATION"), 0, 2, colorSliderTwoPlaces, std::nullopt},
      {QT_TR_NOOP("Contrast"), 0, 2, [](double v) { return colorSliderPercent(v * 100); },
       VideoEditorColorControl::contrast},
      {QT_TR_NOOP("Vibrance"), -1, 1, [](double v) { return colorSliderSigned(v * 100); },
       VideoEditorColorControl::vibrance},
      {QT_TR_NOOP("Shadows"), -1, 1, [](double v) { return colorSliderSigned(v * 100); },
       VideoEditorColorControl::shadows},
      {QT_TR_NOOP("Highlights"), 0, 1, [](double v) { return colorSliderSigned((v - 1) * 100); },
       VideoEditorColorControl::highlights},
      {"Temperature", -4000, 4000, colorSliderSigned, VideoEditorColorControl::temperature},
      {"Tint", -150, 150, colorSliderSigned, VideoEditorColorControl::tint},
  }};
  return kinds;
}

// A channel chip: the button on a capsule of the ink, stronger for the
// channel shown.
class CurveChip : public HoverButton {
 public:
  using HoverButton::HoverButton;
  void setGround(const QColor& ground) {
    // setChannel sets all four chips each time; only those whose ground changes are repainted.
    if (ground == ground_) return;
    ground_ = ground;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The ground goes first, so that the button's own painting lies on top of it.
    fillButtonGround(*this, dimmedWhenDisabled(ground_));
    HoverButton::paintEvent(event);
  }

 private:
  QColor ground_;
};

// The white balance buttons' symbols beside the panel's 10-point text.
constexpr double balanceSymbolPoints = 12;

// The position in both lists is the channel number, which is also the index into a color's curves:
// 0 is the RGB curve, 3 the blue one.
const char* const chipTitles[] = {"RGB", "R", "G", "B"};
const char* const chipNames[] = {QT_TR_NOOP("RGB curve"), QT_TR_NOOP("Red curve"), QT_TR_NOOP("Green curve"),
                                 QT_TR_NOOP("Blue curve")};

}  // namespace

// For example, 0.5 becomes "0.50" here, while the two below turn 125 into "125%" and 1200 into
// "+1200".
QString colorSliderTwoPlaces(double value) { return finite("%.2f", value); }
QString colorSliderPercent(double value) { return finite("%.0f%%", value); }
QString colorSliderSigned(double value) { return finite("%+.0f", value); }

VideoEditorColorInspector::VideoEditorColorInspector(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("videoEditorColorInspector"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  const VideoEditorPanelGroup group = makePanelGroup(tr("Properties"), "colorPropertiesToggle", 10, this, outer);
  disclosure_ = group.toggle;
  content_ = group.content;
  connect(disclosure_, &QAbstractButton::clicked, this, [this](bool open) { setExpanded(open); });
  auto* stack = group.stack;
  notice_ = new VideoEditorSelectionNotice(editor_, VideoEditorNoticeKind::color, content_);
  stack->addWidget(notice_);
  // Builds one row from its table entry and stores it in rows_. Each Row has to pass through here
  // before setAppearance and refresh, since both go over the whole array.
  const auto addRow = [&](Row row) {
    const RowKind& kind = rowKinds()[row];
    SliderRow& entry = rows_[row];
    // Rows before temperature have titles marked for translation; temperature and tint are shown
    // as written.
    const QString title = row < temperature ? tr(kind.title) : QString::fromLatin1(kind.title);
    entry = makeSliderRow(title, kind.low, kind.high, content_);
    // Named by the untranslated title, so the object name is the same in every language.
    entry.block->setObjectName(QStringLiteral("colorSlider:") + QString::fromLatin1(kind.title));
    // The slider reports values while it moves and the end of the gesture separately; only the end
    // closes the undo step.
    connect(entry.slider, &VideoEditorInspectorSlider::edited, this, [this, row](double value) { edit(row, value); });
    connect(entry.slider, &VideoEditorInspectorSlider::editingEnded, this, &VideoEditorColorInspector::endGroup);
    stack->addWidget(entry.block);
  };
  for (int row = brightness; row <= highlights; ++row) addRow(Row(row));

  auto* balance = new QHBoxLayout;
  whiteBalance_ = new QLabel(tr("White balance"), content_);
  balance->addWidget(whiteBalance_);
  balance->addStretch(1);
  eyedropper_ = new HoverButton(QString(), content_);
  eyedropper_->setLeadingSymbol(QStringLiteral("eyedropper"));
  eyedropper_->setSymbolSize(scaledSymbolSide(balanceSymbolPoints, 1));
  eyedropper_->setObjectName(QStringLiteral("colorEyedropper"));
  eyedropper_->setToolTip(tr("Choose a neutral gray patch in the preview"));
  eyedropper_->setAccessibleName(tr("White balance eyedropper"));
  eyedropper_->setContentPadding(4, 0);
  connect(eyedropper_, &QAbstractButton::clicked, this, &VideoEditorColorInspector::openWhiteBalancePicker);
  balance->addWidget(eyedropper_);
  reset_ = new HoverButton(QString(), content_);
  reset_->setLeadingSymbol(QStringLiteral("arrow.counterclockwise"));
  reset_->setSymbolSize(scaledSymbolSide(balanceSymbolPoints, 1));
  reset_->setObjectName(QStringLiteral("colorReset"));
  reset_->setToolTip(tr("Reset color adjustments"));
  reset_->setAccessibleName(tr("Reset color adjustments"));
  reset_->setContentPadding(4, 0);
  connect(reset_, &QAbstractButton::clicked, this, [this] {
    if (!clip_) return;
    // Unlike the edits in changeColor, this one passes the selection as its reach.
    editor_.setClipColor(clip_->id, neutralColor(), VideoEditorEditReach::selection);
    endGroup();
  });
  balance->addWidget(reset_);
  stack->addLayout(balance);
  addRow(temperature);
  addRow(tint);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  curvesTitle_ = new QLabel(tr("Curves"), content_);
  header->addWidget(curvesTitle_);
  header->addStretch(1);
  for (int channel = 0; channel < 4; ++channel) {
    auto* chip = new CurveChip(QString::fromLatin1(chipTitles[channel]), content_);
    chip->setObjectName(QStringLiteral("curveChip:") + QString::fromLatin1(chipTitles[channel]));
    chip->setAccessibleName(tr(chipNames[channel]));
    chip->setContentPadding(6, 4);
    // The channel is captured by value, because the loop variable is gone by the time the chip is
    // clicked.
    connect(chip, &QAbstractButton::clicked, this, [this, channel] { setChannel(channel); });
    header->addWidget(chip);
    chips_[std::size_t(channel)] = chip;
  }
  stack->addLayout(header);
  plot_ = new VideoEditorToneCurvePlot(content_);
  plot_->setObjectName(QStringLiteral("toneCurvePlot"));
  // A drag gives the point's new output outright, and its undo step stays open until dragEnded.
  connect(plot_, &VideoEditorToneCurvePlot::pointMoved, this, [this](int point, double output) {
    const int channel = plot_->channel();
    changeColor([&](VideoEditorColor& color) { color.curves[std::size_t(channel)][std::size_t(point)] = output; });
  });
  // A step is added to the stored output, not put in its place. Each one closes its undo step at
  // once, so every step can be undone singly.
  connect(plot_, &VideoEditorToneCurvePlot::pointStepped, this, [this](int point, double step) {
    const int channel = plot_->channel();
    changeColor([&](VideoEditorColor& color) { color.curves[std::size_t(channel)][std::size_t(point)] += step; });
    endGroup();
  });
  connect(plot_, &VideoEditorToneCurvePlot::dragEnded, this, &VideoEditorColorInspector::endGroup);
  stack->addWidget(plot_);
  auto* footer = new QHBoxLayout;
  curveHint_ = new QLabel(tr("Drag vertically to shape"), content_);
  // The hint takes the room Reset curve leaves, on one line where both fit;
  // only a column narrower than the two wraps it, instead of pushing the
  // column sideways.
  curveHint_->setObjectName(QStringLiteral("curveHint"));
  curveHint_->setWordWrap(true);
  footer->addWidget(curveHint_, 1);
  resetCurve_ = new HoverButton(tr("Reset curve"), content_);
  resetCurve_->setObjectName(QStringLiteral("curveReset"));
  resetCurve_->setContentPadding(0, 0);
  connect(resetCurve_, &QAbstractButton::clicked, this, [this] {
    const int channel = plot_->channel();
    // Only the curve on show is reset. The first neutral curve serves for all four channels.
    changeColor([&](VideoEditorColor& color) { color.curves[std::size_t(channel)] = neutralColor().curves[0]; });
    endGroup();
  });
  footer->addWidget(resetCurve_);
  stack->addLayout(footer);

  // Whatever changes the clip elsewhere (undo, another view) shows here.
  connect(&editor_, &VideoEditorModel::clipsChanged, this, &VideoEditorColorInspector::refresh);
  // Comes after all widgets exist, since it styles every one of them and selects the channel. The
  // plot's own curve color stands in as the accent until the owner passes one.
  setAppearance(ink_, plot_->curveColor(), fontScale_);
  setExpanded(false);
}

void VideoEditorColorInspector::setClip(const VideoEditorClip& clip) {
  // Another clip closes the group and returns to the RGB curve. The same clip given again keeps
  // both as the user left them and only renews the copy.
  if (!clip_ || clip_->id != clip.id) {
    clip_ = clip;
    notice_->setClipID(clip.id);
    setExpanded(false);
    setChannel(0);
  } else {
    clip_ = clip;
  }
  refresh();
}

void VideoEditorColorInspector::setAppearance(const QColor& ink, const QColor& accent, double fontScale) {
  ink_ = ink;
  fontScale_ = fontScale;
  stylePanelGroupToggle(disclosure_, panelInk(ink, 0.72), fontScale);
  for (auto& row : rows_) {
    stylePanelText(row.title, 9 * fontScale, QFont::Medium, panelInk(ink, 0.72));
    stylePanelText(row.value, 9 * fontScale, QFont::Medium, panelInk(ink, 0.45), true);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{whiteBalance_, curvesTitle_, eyedropper_, reset_}) {
    stylePanelText(widget, 10 * fontScale, QFont::Medium, panelInk(ink, 0.72));
  }
  // The symbols do not grow with the text style set above, so their size is scaled separately.
  for (HoverButton* button : {eyedropper_, reset_}) button->setSymbolSize(scaledSymbolSide(balanceSymbolPoints, fontScale));
  for (auto* chip : chips_) stylePanelText(chip, 8 * fontScale, QFont::DemiBold, panelInk(ink, 0.72));
  stylePanelText(curveHint_, 8 * fontScale, QFont::Normal, panelInk(ink, 0.4));
  stylePanelText(resetCurve_, 8 * fontScale, QFont::Normal, panelInk(ink, 0.72));
  plot_->setColors(ink, accent);
  notice_->setAppearance(ink);
  // The chips' grounds are derived from the ink, so choosing the current channel again repaints
  // them in the new one.
  setChannel(plot_->channel());
  if (picker_) picker_->setAppearance(ink, fontScale);
}

void VideoEditorColorInspector::setExpanded(bool expanded) {
  expanded_ = expanded;
  // Only the toggle and the content are passed; the layout is not needed to show or hide the
  // group.
  showPanelGroup({disclosure_, content_, nullptr}, expanded);
}

int VideoEditorColorInspector::channel() const { return plot_->channel(); }

void VideoEditorColorInspector::setChannel(int channel) {
  plot_->setChannel(channel);
  for (int i = 0; i < 4; ++i) {
    // Compared with the channel the plot reports, not with the argument, so the highlighted chip
    // always agrees with the curve on show.
    const bool current = i == plot_->channel();
    // The cast holds because the constructor fills chips_ with CurveChip objects only.
    auto* chip = static_cast<CurveChip*>(chips_[std::size_t(i)]);
    chip->setGround(panelInk(ink_, current ? 0.12 : 0.03));
    chip->setTitleColor(panelInk(ink_, 0.72));
  }
}

QString VideoEditorColorInspector::sliderLabel(Row row) const { return rows_[row].value->text(); }

// The color as the model has it now. A clip no longer in the model's list falls back to the last
// copy, and no clip at all gives the neutral color.
VideoEditorColor VideoEditorColorInspector::liveColor() const {
  if (!clip_) return neutralColor();
  const auto& clips = editor_.clips();
  const auto live = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clip_->id; });
  return live != clips.end() ? live->color : clip_->color;
}

double VideoEditorColorInspector::rowValue(Row row) const {
  const VideoEditorColor color = liveColor();
  switch (row) {
    // The first three rows read the copy in clip_, the others the live color; refresh renews the
    // copy first, so that both come from the same state. Without a clip, saturation rests at 1 and
    // the other two at 0.
    case brightness: return clip_ ? clip_->brightness : 0;
    case exposure: return clip_ ? clip_->exposure : 0;
    case saturation: return clip_ ? clip_->saturation : 1;
    case contrast: return color.contrast;
    case vibrance: return color.vibrance;
    case shadows: return color.shadows;
    case highlights: return color.highlights;
    case temperature: return color.temperature;
    case tint: return color.tint;
    case rowCount: break;
  }
  return 0;
}

void VideoEditorColorInspector::edit(Row row, double value) {
  if (!clip_) return;
  const QUuid id = clip_->id;
  // Rows with a control in the table share one model call. The three without one have setters of
  // their own, and since brightness and exposure are named below, the default case can only be
  // saturation.
  if (const auto control = rowKinds()[row].control) {
    editor_.setClipColorControl(id, *control, value);
    return;
  }
  switch (row) {
    case brightness: editor_.setClipBrightness(id, value); break;
    case exposure: editor_.setClipExposure(id, value); break;
    default: editor_.setClipSaturation(id, value); break;
  }
}

// Runs `change` on the clip's color inside the model's own edit. The undo key is made from the
// clip's id, so changes to different clips carry different keys.
void VideoEditorColorInspector::changeColor(const std::function<void(VideoEditorColor&)>& change) {
  if (!clip_) return;
  const QUuid id = clip_->id;
  const bool changed = editor_.changeColor(id, {.undoKey = QStringLiteral("color:") + videoEditorUUIDText(id)},
                                           [&](VideoEditorColor& color) {
                                             // Brings the color to four curves of five points
                                             // before `change` runs, so that a callback can index
                                             // channels 0 to 3 and points 0 to 4 without checking.
                                             if (color.curves.size() != 4) color.curves = neutralColor().curves;
                                             for (auto& curve : color.curves) curve.resize(5);
                                             change(color);
                                           });
  // The preview is brought up to date only when the model reports a real change.
  if (changed) editor_.updatePreviewColors(id);
}

VideoEditorWhiteBalancePicker* VideoEditorColorInspector::whiteBalancePicker() const { return picker_.data(); }

void VideoEditorColorInspector::openWhiteBalancePicker() {
  // One picker at a time, for the clip it was opened on.
  if (!clip_ || picker_) return;
  picker_ = new VideoEditorWhiteBalancePicker(editor_, clip_->id, this);
  picker_->setAppearance(ink_, fontScale_);
  // The picker must have its size before it is placed, as its width is used to center it.
  picker_->adjustSize();
  // Below the eyedropper, kept on its screen.
  const QPoint below = eyedropper_->mapToGlobal(QPoint(eyedropper_->width() / 2, eyedropper_->height()));
  // Centered under the button with a gap of 4: with the button's middle at x 600, a picker 468
  // wide starts at 366.
  QRect place(QPoint(below.x() - picker_->width() / 2, below.y() + 4), picker_->sizeHint());
  if (const QScreen* screen = eyedropper_->screen()) {
    const QRect area = screen->availableGeometry();
    // On an area from 0 to 1919 the left edge may reach 1451 at most. The inner max keeps the
    // upper bound from falling below the lower one on a small screen, which std::clamp does not
    // allow.
    place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - 468)));
    place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - 420)));
  }
  picker_->move(place.topLeft());
  picker_->show();
}

// Ends the running undo step, so that the next edit starts a new one even on the same control.
void VideoEditorColorInspector::endGroup() { editor_.breakUndoCoalescing(); }

void VideoEditorColorInspector::refresh() {
  if (!clip_) return;
  const auto& clips = editor_.clips();
  // Renews the copy from the model. If the clip is no longer in the list, the last copy stays and
  // the rows keep showing its values.
  if (const auto live = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clip_->id; });
      live != clips.end()) {
    clip_ = *live;
  }
  for (int row = 0; row < rowCount; ++row) {
    const double value = rowValue(Row(row));
    // The label is made from the same value the slider gets, so the two cannot disagree.
    showSliderRow(rows_[std::size_t(row)], value, rowKinds()[std::size_t(row)].label(value));
  }
  plot_->setCurves(liveColor().curves);
}

}  // namespace Orvanta
