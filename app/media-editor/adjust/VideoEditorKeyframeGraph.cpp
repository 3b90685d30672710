/*
 * Shows one animated property of a clip as a curve with draggable keyframe diamonds, and the
 * controls that edit it. The free functions turn keyframes into plot points and drags back into
 * keyframes, without touching widget state. The graph widget holds the clip and its keyframes, and
 * refresh() brings the rows in line with them and with the model's selection and draft; the plot
 * reads that state from the graph when it paints or looks for a diamond. Keyframe edits reach the
 * model as drafts closed by a commit, and the model's draft signal brings them back through
 * refresh().
 */
#include "app/media-editor/adjust/VideoEditorKeyframeGraph.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorEasingHandles.h"
#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/adjust/VideoEditorPlotAccessible.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

namespace {

// Segments, not points: the curve has 97 points, from fraction 0 to fraction 1 inclusive.
constexpr int curveSamples = 96;
// Side of the square that takes a press, 10 on each side of the centre. It is larger than the
// painted diamond, and assistive tools are given the same square.
constexpr double diamondHitBox = 20;

// Keyframes store source time, while the plot's horizontal axis is time along the clip. The two
// differ wherever the clip doesn't play at normal speed, so a keyframe's time must pass through
// here before it is drawn or labelled.
double clipTimeOf(const VideoEditorClip& clip, double sourceTime) {
  return timelineTimeAt(clip.timeMap.fullSegments, sourceTime, clip.timeMap.origin);
}

// A pan keyframe holds X in value and Y in y. Speed has a single number, so the axis choice
// doesn't matter for it.
double plotted(const VideoEditorKeyframe& keyframe, VideoEditorKeyframeProperty property, bool yAxis) {
  return property == VideoEditorKeyframeProperty::cropPan && yAxis ? keyframe.y : keyframe.value;
}

// Flipped, because widget coordinates grow downward. On a range of 0.1 to 4.0 and a height of 100,
// the value 4.0 gives 0, 0.1 gives 100 and 1.0 gives about 76.9. The ends of the range must
// differ.
double plotY(double value, std::pair<double, double> range, double height) {
  return height * (1 - (value - range.first) / (range.second - range.first));
}

// The keyframe diamonds, which the icon set lacks.
void registerKeyframeSymbols() {
  // The static's initializer runs once, so the second graph doesn't register the painters again.
  static const bool registered = [] {
    const auto diamond = [](QPainter& painter, const QRectF& bounds, const QColor& tint, int sign) {
      const QPointF c = bounds.center();
      const double r = bounds.height() * 0.42;
      QPainterPath shape;
      shape.moveTo(c.x(), c.y() - r);
      shape.lineTo(c.x() + r, c.y());
      shape.lineTo(c.x(), c.y() + r);
      shape.lineTo(c.x() - r, c.y());
      shape.closeSubpath();
      painter.setPen(QPen(tint, std::max(1.0, bounds.height() / 12)));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(shape);
      const double arm = r * 0.45;
      painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
      // The upright arm turns the minus into a plus.
      if (sign > 0) painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    };
    registerSymbolPainter(QStringLiteral("plus.diamond"),
                          [diamond](QPainter& p, const QRectF& b, const QColor& t) { diamond(p, b, t, 1); });
    registerSymbolPainter(QStringLiteral("minus.diamond"),
                          [diamond](QPainter& p, const QRectF& b, const QColor& t) { diamond(p, b, t, -1); });
    return true;
  }();
  (void)registered;
}

// The title's and the buttons' symbols beside the inspector's 10-point text.
constexpr double symbolPoints = 14;

HoverButton* segment(const QString& title, const char* name, QWidget* parent) {
  auto* button = new HoverButton(title, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(title);
  button->setCheckable(true);
  button->setContentPadding(8, 2);
  return button;
}

// A two-choice segmented control: false, true.
QWidget* segmentedPair(const QString& title, HoverButton* first, HoverButton* second, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setAccessibleName(title);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  first->setParent(row);
  second->setParent(row);
  layout->addWidget(first);
  layout->addWidget(second);
  layout->addStretch();
  // With an exclusive group, clicking the chosen segment leaves it checked, so a choice can't be
  // clicked away.
  auto* group = new QButtonGroup(row);
  group->setExclusive(true);
  group->addButton(first);
  group->addButton(second);
  return row;
}

}  // namespace

// Lays the draft over the stored keyframe with the same id, so the curve, the diamonds and the
// readout follow an edit before it is committed. selectedProperty tells which property the draft
// belongs to; a draft whose id isn't in the list changes nothing.
std::vector<VideoEditorKeyframe> keyframeGraphKeyframes(const VideoEditorClip& clip, VideoEditorKeyframeProperty property,
                                                        VideoEditorKeyframeProperty selectedProperty,
                                                        const std::optional<VideoEditorKeyframe>& draft) {
  auto keyframes = keyframesOf(clip, property);
  if (draft && selectedProperty == property) {
    for (auto& keyframe : keyframes) {
      if (keyframe.id == draft->id) keyframe = *draft;
    }
  }
  return keyframes;
}

std::vector<VideoEditorKeyframe> keyframeGraphVisible(const VideoEditorClip& clip,
                                                      const std::vector<VideoEditorKeyframe>& keyframes) {
  std::vector<VideoEditorKeyframe> visible;
  // trimEnd counts back from the end of the source. With a source of 10 s, trimStart 2 and trimEnd
  // 3, keyframes from 2 s to 7 s are kept, both ends included.
  const double end = clip.sourceDuration - clip.trimEnd;
  for (const auto& keyframe : keyframes) {
    if (keyframe.time >= clip.trimStart && keyframe.time <= end) visible.push_back(keyframe);
  }
  return visible;
}

// Pan can go as far as the zoom leaves room: a cropScale of 2 gives -0.5 to 0.5. At a scale of 1
// that room is 0, so the floor of 0.05 keeps the range from collapsing, which plotY() would divide
// by.
std::pair<double, double> keyframeGraphRange(VideoEditorKeyframeProperty property, double cropScale) {
  if (property == VideoEditorKeyframeProperty::speed) return {0.1, 4.0};
  const double half = std::max((cropScale - 1) * 0.5, 0.05);
  return {-half, half};
}

// Relative to the top left of the plot area, so callers add that corner themselves. The floor on
// the length avoids a division by zero for an empty clip.
QPointF keyframeGraphPoint(const VideoEditorClip& clip, const VideoEditorKeyframe& keyframe,
                           VideoEditorKeyframeProperty property, bool yAxis, QSizeF size) {
  const double length = std::max(timelineLength(clip.timeMap), 0.0001);
  const auto range = keyframeGraphRange(property, clip.cropScale);
  return {size.width() * clipTimeOf(clip, keyframe.time) / length,
          plotY(plotted(keyframe, property, yAxis), range, size.height())};
}

QPolygonF keyframeGraphCurve(const VideoEditorClip& clip, const std::vector<VideoEditorKeyframe>& keyframes,
                             VideoEditorKeyframeProperty property, bool yAxis, QSizeF size) {
  const double length = timelineLength(clip.timeMap);
  const auto range = keyframeGraphRange(property, clip.cropScale);
  const bool pan = property == VideoEditorKeyframeProperty::cropPan;
  // The clip's own setting, drawn as a flat line when interpolation yields no value.
  const double still = pan ? (yAxis ? clip.cropOffset.y : clip.cropOffset.x) : clip.animation.rate;
  QPolygonF curve;
  curve.reserve(curveSamples + 1);
  for (int i = 0; i <= curveSamples; ++i) {
    const double fraction = static_cast<double>(i) / curveSamples;
    // Samples are evenly spaced in clip time and each is looked up at its source time. This puts
    // the curve on the same horizontal scale as the diamonds, also where the speed varies.
    const double source = sourceTimeAt(clip.timeMap.segments, fraction * length);
    const auto value = interpolatedValue(keyframes, source, &clip.timeMap);
    // The interpolated result carries speed, like the pan's X, in its x.
    const double v = !value ? still : pan && yAxis ? value->y : value->x;
    curve << QPointF(size.width() * fraction, plotY(v, range, size.height()));
  }
  return curve;
}

// Works from the keyframe as it was when the drag began and the whole movement since then, so
// clamping and rounding don't add up from one mouse event to the next.
VideoEditorKeyframe keyframeGraphDragged(const VideoEditorClip& clip, const VideoEditorKeyframe& start,
                                         VideoEditorKeyframeProperty property, bool yAxis, QPointF translation,
                                         QSizeF size) {
  const double length = timelineLength(clip.timeMap);
  const auto range = keyframeGraphRange(property, clip.cropScale);
  VideoEditorKeyframe edited = start;
  // The shift is added in clip time and then taken back to source time. On a plot 300 wide for a
  // clip of 6 s, 50 to the right is 1 s later in the clip.
  const double clipTime = clipTimeOf(clip, start.time) + translation.x() / std::max(size.width(), 1.0) * length;
  edited.time = sourceTimeAt(clip.timeMap.segments, clipTime);
  const bool y = property == VideoEditorKeyframeProperty::cropPan && yAxis;
  const double from = y ? start.y : start.value;
  // Subtracted, because up is negative in widget coordinates. Moving a speed of 1.0 up by 10 on a
  // height of 100 adds a tenth of 3.9 and gives 1.39; past an edge the value stays at the end of
  // the range.
  const double to = std::clamp(from - translation.y() / std::max(size.height(), 1.0) * (range.second - range.first),
                               range.first, range.second);
  (y ? edited.y : edited.value) = to;
  return edited;
}

QString keyframeGraphReadout(VideoEditorKeyframeProperty property, const VideoEditorKeyframe& keyframe) {
  if (property == VideoEditorKeyframeProperty::speed) return QString::asprintf("%.2f\u00D7", keyframe.value);
  // Signed whole percentages; a rounded −0 shows as +0%.
  const auto percent = [](double v) {
    // For example, 0.256 gives +26%, while -0.004 rounds to −0, which compares equal to 0 and is
    // replaced before the sign is printed.
    const double rounded = std::round(v * 100);
    return QString::asprintf("%+.0f%%", rounded == 0 ? 0.0 : rounded);
  };
  return QStringLiteral("X ") + percent(keyframe.value) + QStringLiteral(" · Y ") + percent(keyframe.y);
}

std::optional<double> keyframeGraphPlayheadX(double localTime, double duration, double width) {
  // Written as a negated test so that NaN is rejected too. Both ends count as inside the clip.
  if (!(localTime >= 0 && localTime <= duration)) return std::nullopt;
  return localTime / std::max(duration, 0.0001) * width;
}

VideoEditorKeyframeGraph::VideoEditorKeyframeGraph(VideoEditorModel& editor, VideoEditorKeyframeProperty property,
                                                   QWidget* parent)
    : QWidget(parent), editor_(editor), property_(property) {
  // Comes before the buttons below ask for these symbols by name.
  registerKeyframeSymbols();
  const bool speed = property == VideoEditorKeyframeProperty::speed;
  setObjectName(speed ? QStringLiteral("keyframeGraph:speed") : QStringLiteral("keyframeGraph:cropPan"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(0, 0, 0, 0);
  title_ = new HoverButton(keyframePropertyName(property), this);
  title_->setObjectName(QStringLiteral("keyframeGraphTitle"));
  title_->setAccessibleName(keyframePropertyName(property));
  title_->setCheckable(true);
  title_->setContentPadding(0, 2);
  title_->setLeadingSymbol(speed ? QStringLiteral("speedometer") : QStringLiteral("viewfinder"));
  // clicked comes from the user and not from setChecked(), so setExpanded() can set the button's
  // state without calling itself again. The pitch box and the segments rely on the same difference
  // in refresh().
  connect(title_, &QAbstractButton::clicked, this, [this](bool open) { setExpanded(open); });
  titleRow->addWidget(title_);
  titleRow->addStretch();
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("keyframeGraphCount"));
  titleRow->addWidget(count_);
  stack->addLayout(titleRow);

  content_ = new QWidget(this);
  auto* body = new QVBoxLayout(content_);
  body->setContentsMargins(0, 8, 0, 0);
  body->setSpacing(8);
  stack->addWidget(content_);

  rateRow_ = new QWidget(content_);
  auto* rate = new QHBoxLayout(rateRow_);
  rate->setContentsMargins(0, 0, 0, 0);
  rateText_ = new QLabel(rateRow_);
  rateText_->setFixedWidth(48);
  rate->addWidget(rateText_);
  rateSlider_ = new VideoEditorInspectorSlider(0.1, 4.0, rateRow_);
  rateSlider_->setObjectName(QStringLiteral("keyframeRateSlider"));
  rateSlider_->setAccessibleName(tr("Playback speed"));
  // Catches the double-click that resets the speed.
  rateSlider_->installEventFilter(this);
  // While the handle moves, the rate is held in rateDraft_ and shown in the label; the model hears
  // of it once, from commitRate().
  connect(rateSlider_, &VideoEditorInspectorSlider::edited, this, [this](double value) {
    rateDraft_ = value;
    rateText_->setText(QString::asprintf("%.2f\u00D7", value));
  });
  connect(rateSlider_, &VideoEditorInspectorSlider::editingEnded, this, &VideoEditorKeyframeGraph::commitRate);
  rate->addWidget(rateSlider_, 1);
  body->addWidget(rateRow_);

  pitch_ = new QCheckBox(tr("Keep audio pitch"), content_);
  pitch_->setObjectName(QStringLiteral("keyframePitchSwitch"));
  pitch_->setToolTip(tr("Off: audio pitch follows playback speed."));
  connect(pitch_, &QCheckBox::clicked, this, [this](bool keep) {
    // Sends the clip's present rate along, so that the switch changes just the pitch setting.
    if (clip_) editor_.setClipSpeed(clip_->id, clip_->animation.rate, keep);
  });
  body->addWidget(pitch_);

  axisX_ = segment(tr("X"), "keyframeAxisX", content_);
  axisY_ = segment(tr("Y"), "keyframeAxisY", content_);
  axisRow_ = segmentedPair(tr("Pan axis"), axisX_, axisY_, content_);
  connect(axisX_, &QAbstractButton::clicked, this, [this] { setShowsYAxis(false); });
  connect(axisY_, &QAbstractButton::clicked, this, [this] { setShowsYAxis(true); });
  body->addWidget(axisRow_);

  plot_ = new VideoEditorKeyframePlot(*this, editor_, content_);
  body->addWidget(plot_);

  auto* axis = new QHBoxLayout;
  zero_ = new QLabel(tr("0 s"), content_);
  axis->addWidget(zero_);
  axis->addStretch();
  duration_ = new QLabel(content_);
  duration_->setObjectName(QStringLiteral("keyframeGraphDuration"));
  axis->addWidget(duration_);
  body->addLayout(axis);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  add_ = new HoverButton(QString(), content_);
  add_->setObjectName(QStringLiteral("keyframeAdd"));
  add_->setLeadingSymbol(QStringLiteral("plus.diamond"));
  add_->setToolTip(tr("Add keyframe at playhead"));
  add_->setAccessibleName(tr("Add keyframe at playhead"));
  connect(add_, &QAbstractButton::clicked, this, &VideoEditorKeyframeGraph::addAtPlayhead);
  buttons->addWidget(add_);
  delete_ = new HoverButton(QString(), content_);
  delete_->setObjectName(QStringLiteral("keyframeDelete"));
  delete_->setLeadingSymbol(QStringLiteral("minus.diamond"));
  delete_->setToolTip(tr("Delete selected keyframe"));
  delete_->setAccessibleName(tr("Delete selected keyframe"));
  connect(delete_, &QAbstractButton::clicked, this, &VideoEditorKeyframeGraph::deleteSelected);
  buttons->addWidget(delete_);
  buttons->addStretch();
  // One line that shrinks to 0.8 of its size before it is cut.
  readout_ = new FittingLabel(content_);
  readout_->setObjectName(QStringLiteral("keyframeReadout"));
  readout_->setMinimumScale(0.8);
  // Lets the layout squeeze the label, so a long readout doesn't force the panel wider.
  readout_->setMinimumWidth(1);
  buttons->addWidget(readout_);
  body->addLayout(buttons);

  linear_ = segment(tr("Linear"), "keyframeLinear", content_);
  eased_ = segment(tr("Eased"), "keyframeEased", content_);
  interpolationRow_ = segmentedPair(tr("Interpolation"), linear_, eased_, content_);
  connect(linear_, &QAbstractButton::clicked, this, [this] { chooseEased(false); });
  connect(eased_, &QAbstractButton::clicked, this, [this] { chooseEased(true); });
  body->addWidget(interpolationRow_);
  easingText_ = new QLabel(tr("Easing toward next keyframe"), content_);
  body->addWidget(easingText_);
  easing_ = new VideoEditorEasingHandles(content_);
  // Each handle movement replaces the draft, and the end of the gesture commits it, as with a
  // dragged diamond.
  connect(easing_, &VideoEditorEasingHandles::changed, this,
          [this](const VideoEditorKeyframe& edited) { editor_.updateKeyframeDraft(edited); });
  connect(easing_, &VideoEditorEasingHandles::ended, this, [this] { editor_.commitKeyframeEdit(); });
  body->addWidget(easing_);
  empty_ = new QLabel(tr("Place the playhead, then add a diamond."), content_);
  empty_->setWordWrap(true);
  body->addWidget(empty_);

  // Selecting a keyframe of this property anywhere opens the section.
  connect(&editor_, &VideoEditorModel::keyframeSelectionChanged, this, [this] {
    const auto selected = editor_.selectedKeyframeID();
    // A signal that repeats the same selection doesn't count, so a section the user has closed
    // stays closed until another keyframe is selected.
    const bool changed = selected != lastSelectedID_;
    lastSelectedID_ = selected;
    if (changed && selected && editor_.selectedKeyframeProperty() == property_) setExpanded(true);
    refresh();
  });
  connect(&editor_, &VideoEditorModel::keyframeDraftChanged, this, &VideoEditorKeyframeGraph::refresh);
  // Goes straight to the plot, which redraws two narrow strips; a full refresh() for each change
  // of time would redo the rows for nothing.
  connect(&editor_, &VideoEditorModel::currentTimeChanged, plot_, &VideoEditorKeyframePlot::movePlayhead);
  // Taken over at the start, so a selection that already exists isn't mistaken for a new one.
  lastSelectedID_ = editor_.selectedKeyframeID();
  setExpanded(false);
}

// A double-click on the rate slider sets the speed back to 1. The draft is dropped first, since
// refresh() prefers it to the clip's rate, and returning true keeps the slider from treating the
// event as another press.
bool VideoEditorKeyframeGraph::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rateSlider_ && event->type() == QEvent::MouseButtonDblClick) {
    rateDraft_.reset();
    if (clip_) editor_.setClipSpeed(clip_->id, 1.0, std::nullopt);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void VideoEditorKeyframeGraph::setClip(const VideoEditorClip& clip) {
  // A draft survives an update of the same clip, which can arrive in mid-drag, but must not be
  // committed to a different one.
  if (clip_ && clip_->id != clip.id) rateDraft_.reset();
  clip_ = clip;
  refresh();
}

void VideoEditorKeyframeGraph::setColors(const QColor& ink, const QColor& tint, double fontScale) {
  // Stored as well as applied, because the plot's painting and showSegments() read the colours
  // later.
  ink_ = ink;
  tint_ = tint;
  const QColor text = panelInk(ink, 0.72);
  for (QWidget* widget : std::initializer_list<QWidget*>{title_, pitch_, axisX_, axisY_, linear_, eased_, rateText_}) {
    stylePanelText(widget, 10 * fontScale, QFont::Medium, text);
  }
  readout_->setTextFont(fixedFont(10 * fontScale, QFont::Medium, FontDesign::standard, true));
  readout_->setColor(text);
  stylePanelText(count_, 10 * fontScale, QFont::Medium, panelInk(ink, 0.4));
  for (QWidget* widget : std::initializer_list<QWidget*>{zero_, duration_, easingText_, empty_}) {
    stylePanelText(widget, 10 * fontScale, QFont::Medium, panelInk(ink, 0.45));
  }
  title_->setLeadingSymbolColor(tint);
  // The symbols are drawn in the text's font, so they grow with it.
  for (HoverButton* button : {title_, add_, delete_}) button->setSymbolSize(scaledSymbolSide(symbolPoints, fontScale));
  easing_->setColors(ink, tint);
  plot_->update();
}

// Puts the view back to closed and to the X axis. A drag under way is forgotten without a commit,
// so the mouse release that follows finds nothing to end.
void VideoEditorKeyframeGraph::resetViewState() {
  rateDraft_.reset();
  dragging_.reset();
  yAxis_ = false;
  setExpanded(false);
}

void VideoEditorKeyframeGraph::setExpanded(bool open) {
  expanded_ = open;
  title_->setChecked(open);
  title_->setTrailingSymbol(disclosureSymbol(open));
  content_->setVisible(open);
  // refresh() skips the rows while the section is closed, so opening it has to bring them up to
  // date.
  refresh();
}

void VideoEditorKeyframeGraph::setShowsYAxis(bool y) {
  yAxis_ = y;
  refresh();
}

// Searches keyframes_, where the draft is already laid in, so the result includes an edit in
// progress. It is empty when the selection belongs to the other property or isn't among this
// clip's keyframes.
std::optional<VideoEditorKeyframe> VideoEditorKeyframeGraph::selectedKeyframe() const {
  if (editor_.selectedKeyframeProperty() != property_ || !editor_.selectedKeyframeID()) return std::nullopt;
  for (const auto& keyframe : keyframes_) {
    if (keyframe.id == *editor_.selectedKeyframeID()) return keyframe;
  }
  return std::nullopt;
}

// Runs after a change of clip, selection, draft, axis or open state. The keyframe list must be
// rebuilt first, because selectedKeyframe() and the plot read it.
void VideoEditorKeyframeGraph::refresh() {
  if (!clip_) return;
  const VideoEditorClip& clip = *clip_;
  keyframes_ = keyframeGraphKeyframes(clip, property_, editor_.selectedKeyframeProperty(), editor_.keyframeDraft());
  count_->setText(QString::number(static_cast<qlonglong>(keyframes_.size())));
  // The count sits in the title row and stays current while closed; what follows is out of sight
  // then.
  if (!expanded_) return;
  const bool speed = property_ == VideoEditorKeyframeProperty::speed;
  const auto selected = selectedKeyframe();
  // A single rate makes sense while the clip has no speed keyframes; once it has some, the curve
  // takes over.
  rateRow_->setVisible(speed && clip.animation.speed.empty());
  // isHidden() looks at the row's own flag, whereas isVisible() would also be false when a parent
  // is hidden, and the slider would then keep an old rate.
  if (!rateRow_->isHidden()) {
    const double rate = rateDraft_.value_or(clip.animation.rate);
    rateText_->setText(QString::asprintf("%.2f\u00D7", rate));
    // A held handle is left where the user has it.
    if (!rateSlider_->isSliderDown()) rateSlider_->showValue(rate);
  }
  pitch_->setVisible(speed && clip.hasAudio && clip.includesAudio);
  pitch_->setChecked(clip.animation.preservesPitch);
  axisRow_->setVisible(!speed);
  // An exclusive group refuses to uncheck its chosen button, so the call that passes true does the
  // switching and the other one may have no effect.
  axisX_->setChecked(!yAxis_);
  axisY_->setChecked(yAxis_);
  showSegments(axisX_, axisY_);
  duration_->setText(QString::asprintf("%.2f s", timelineLength(clip.timeMap)));
  delete_->setEnabled(selected.has_value());
  readout_->setVisible(selected.has_value());
  interpolationRow_->setVisible(selected.has_value());
  const bool eased = selected && selected->curve.eased;
  easingText_->setVisible(eased);
  // The handles edit the curve toward the next keyframe, so a linear keyframe has no use for them.
  easing_->setVisible(eased);
  if (selected) {
    readout_->setText(keyframeGraphReadout(property_, *selected));
    linear_->setChecked(!selected->curve.eased);
    eased_->setChecked(selected->curve.eased);
    showSegments(linear_, eased_);
    if (eased) easing_->setKeyframe(*selected);
  }
  empty_->setVisible(keyframes_.empty());
  plot_->update();
}

void VideoEditorKeyframeGraph::showSegments(HoverButton* first, HoverButton* second) {
  // The chosen segment in full ink, the other dimmed.
  for (HoverButton* segment : {first, second}) segment->setTitleColor(panelInk(ink_, segment->isChecked() ? 0.95 : 0.4));
}

void VideoEditorKeyframeGraph::addAtPlayhead() {
  if (!clip_) return;
  editor_.addKeyframe(property_, clip_->id, std::nullopt, std::nullopt, std::nullopt, {false, 0.33, 0, 0.67, 1});
}

// The selection may belong to another property or clip, in which case there is nothing to delete
// here.
void VideoEditorKeyframeGraph::deleteSelected() {
  const auto selected = selectedKeyframe();
  if (clip_ && selected) editor_.deleteKeyframe(selected->id, property_, clip_->id);
}

// Changes a copy of the selected keyframe and sends it through draft and commit at once, so a
// click takes the same route as a drag.
void VideoEditorKeyframeGraph::chooseEased(bool eased) {
  auto selected = selectedKeyframe();
  if (!selected) return;
  selected->curve.eased = eased;
  editor_.updateKeyframeDraft(*selected);
  editor_.commitKeyframeEdit();
}

void VideoEditorKeyframeGraph::commitRate() {
  // A press and release that moved nothing still ends a gesture, but leaves no draft, so the model
  // isn't called.
  if (!rateDraft_) return;
  const double rate = *rateDraft_;
  // Cleared before the model is told, so that a refresh() set off by the change shows the clip's
  // rate and not the draft.
  rateDraft_.reset();
  if (clip_) editor_.setClipSpeed(clip_->id, rate, std::nullopt);
}

// The first call selects the diamond and keeps it as the starting point; later calls use that copy
// and ignore the diamond passed in. translation must therefore be the total since the press, not
// the step since the last event.
void VideoEditorKeyframeGraph::dragDiamond(const VideoEditorKeyframe& diamond, QPointF translation, QSizeF plotSize) {
  if (!clip_) return;
  if (!dragging_) {
    // Selecting comes before the draft, since keyframeGraphKeyframes() lays a draft over the
    // selected property alone.
    editor_.selectKeyframe(diamond.id, property_, clip_->id);
    dragging_ = diamond;
  }
  editor_.updateKeyframeDraft(keyframeGraphDragged(*clip_, *dragging_, property_, yAxis_, translation, plotSize));
}

void VideoEditorKeyframeGraph::endDiamondDrag() {
  // Without a drag there is no draft of this graph's to commit.
  if (!dragging_) return;
  dragging_.reset();
  editor_.commitKeyframeEdit();
}

namespace {

// One diamond for assistive tools, read by its place among the diamonds.
class DiamondAccessible final : public VideoEditorPlotPointAccessible<VideoEditorKeyframePlot> {
 public:
  using VideoEditorPlotPointAccessible::VideoEditorPlotPointAccessible;
  // The point is known by its index alone, so after a deletion or a trim the index can lie past
  // the end. text() and rect() check this before they read the list.
  bool isValid() const override { return plot_ && index_ < plot_->diamonds().size(); }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return plot_->diamondLabel(plot_->diamonds()[index_]);
  }
  // In screen coordinates, as QAccessible expects, and the size of the square that takes a press.
  QRect rect() const override {
    if (!isValid()) return {};
    const auto centre = plot_->diamondCentre(plot_->diamonds()[index_].id);
    if (!centre) return {};
    const QPointF global = plot_->mapToGlobal(*centre);
    return QRectF(global.x() - diamondHitBox / 2, global.y() - diamondHitBox / 2, diamondHitBox, diamondHitBox).toRect();
  }
  QAccessible::Role role() const override { return QAccessible::Graphic; }
};

class KeyframePlotAccessible final : public VideoEditorPlotAccessible {
 public:
  explicit KeyframePlotAccessible(VideoEditorKeyframePlot* plot) : VideoEditorPlotAccessible(plot) {}
  // Counted anew on each call, so the children follow keyframes as they are added, deleted or
  // trimmed away.
  int childCount() const override { return static_cast<int>(plot()->diamonds().size()); }

 private:
  QAccessibleInterface* makePoint(std::size_t index) const override { return new DiamondAccessible(plot(), index); }
  // The constructor accepts no other widget type, which makes the cast valid.
  VideoEditorKeyframePlot* plot() const { return static_cast<VideoEditorKeyframePlot*>(widget()); }
};

}  // namespace

VideoEditorKeyframePlot::VideoEditorKeyframePlot(VideoEditorKeyframeGraph& graph, VideoEditorModel& editor,
                                                 QWidget* parent)
    : QWidget(parent), graph_(graph), editor_(editor) {
  installVideoEditorPlotAccessible<VideoEditorKeyframePlot, KeyframePlotAccessible>();
  setObjectName(QStringLiteral("keyframePlot"));
  // The insets come on top of the plot's height, leaving room for a diamond whose centre lies
  // right on the edge of the range.
  setFixedHeight(static_cast<int>(plotHeight + 2 * insetY));
  setMinimumWidth(60);
}

QRectF VideoEditorKeyframePlot::plotArea() const {
  return QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY);
}

// In widget coordinates. Empty for a keyframe that is trimmed away, as for one that isn't in the
// list.
std::optional<QPointF> VideoEditorKeyframePlot::diamondCentre(const QUuid& keyframeID) const {
  const VideoEditorClip* clip = graph_.clip();
  if (!clip) return std::nullopt;
  const QRectF area = plotArea();
  for (const auto& keyframe : keyframeGraphVisible(*clip, graph_.keyframes())) {
    if (keyframe.id != keyframeID) continue;
    return area.topLeft() + keyframeGraphPoint(*clip, keyframe, graph_.property(), graph_.showsYAxis(), area.size());
  }
  return std::nullopt;
}

std::vector<VideoEditorKeyframe> VideoEditorKeyframePlot::diamonds() const {
  const VideoEditorClip* clip = graph_.clip();
  return clip ? keyframeGraphVisible(*clip, graph_.keyframes()) : std::vector<VideoEditorKeyframe>{};
}

// Gives the time along the clip, matching the diamond's place on the axis; without a clip the
// source time stands in.
QString VideoEditorKeyframePlot::diamondLabel(const VideoEditorKeyframe& keyframe) const {
  const VideoEditorClip* clip = graph_.clip();
  const double time = clip ? clipTimeOf(*clip, keyframe.time) : keyframe.time;
  return keyframePropertyName(graph_.property()) + u' ' + QString::asprintf("%.2f s", time);
}

std::optional<double> VideoEditorKeyframePlot::playheadX() const {
  const VideoEditorClip* clip = graph_.clip();
  if (!clip) return std::nullopt;
  // Timeline time minus the clip's start. With the clip at 4 s and the playhead at 5.5 s, the
  // local time is 1.5 s, a quarter of the way across a clip of 6 s. A clip missing from the index
  // counts as starting at 0.
  const double local = editor_.currentTime() - editor_.timelineIndex().positions.value(clip->id, 0);
  const auto x = keyframeGraphPlayheadX(local, timelineLength(clip->timeMap), plotArea().width());
  if (!x) return std::nullopt;
  return plotArea().left() + *x;
}

QRectF VideoEditorKeyframePlot::playheadStrip(std::optional<double> x) const {
  if (!x) return {};
  // The line is 1 wide; the strip adds 1 on each side to take in its antialiased edges.
  return QRectF(*x - 1, plotArea().top(), 3, plotArea().height());
}

void VideoEditorKeyframePlot::movePlayhead() {
  if (!isVisible()) return;
  const auto x = playheadX();
  // shownPlayhead_ is set by paintEvent() and not here, so after several moves without a paint the
  // strip cleared is still that of the line on screen. With no playhead the strip is empty and the
  // update does nothing.
  if (x == shownPlayhead_) return;
  // Only the old and the new strip are redrawn.
  update(playheadStrip(shownPlayhead_).toAlignedRect());
  update(playheadStrip(x).toAlignedRect());
}

void VideoEditorKeyframePlot::paintEvent(QPaintEvent*) {
  const VideoEditorClip* clip = graph_.clip();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = graph_.ink_;
  const QColor tint = graph_.tint_;
  const QRectF area = plotArea();
  // The ground lies behind the insets too.
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(background, panelInk(ink, 0.035));
  if (!clip) return;
  painter.save();
  painter.translate(area.topLeft());
  const QSizeF size = area.size();
  painter.setPen(QPen(panelInk(ink, 0.12), 0.5));
  // Top, middle and bottom of the range. For pan the middle line is zero, as that range is
  // symmetric; for speed it is 2.05.
  for (double y : {0.0, size.height() * 0.5, size.height()}) painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
  painter.setPen(QPen(tint, 1.5));
  painter.drawPolyline(keyframeGraphCurve(*clip, graph_.keyframes(), graph_.property(), graph_.showsYAxis(), size));
  // Ends the shift to the plot area; the playhead and the diamonds below are placed in widget
  // coordinates.
  painter.restore();

  // Records what this paint draws, for movePlayhead() to clear later.
  shownPlayhead_ = playheadX();
  if (shownPlayhead_) {
    painter.fillRect(QRectF(*shownPlayhead_, area.top(), 1, area.height()), panelInk(tint, 0.25));
  }
  // Diamonds come after the curve and the playhead, so they lie on top of both. The selected one
  // is larger and in the tint.
  const auto selected = graph_.selectedKeyframe();
  for (const auto& keyframe : keyframeGraphVisible(*clip, graph_.keyframes())) {
    const QPointF centre =
        area.topLeft() + keyframeGraphPoint(*clip, keyframe, graph_.property(), graph_.showsYAxis(), size);
    const bool isSelected = selected && selected->id == keyframe.id;
    paintKeyframeDiamond(painter, centre, isSelected ? 10 : 8, isSelected ? tint : panelInk(ink, 0.7));
  }
}

// Finds the diamond whose square holds the point: one centred at x 100 answers from 90 to 110.
// Where squares overlap, the search order decides.
std::optional<VideoEditorKeyframe> VideoEditorKeyframePlot::diamondAt(QPointF point) const {
  const VideoEditorClip* clip = graph_.clip();
  if (!clip) return std::nullopt;
  const auto visible = keyframeGraphVisible(*clip, graph_.keyframes());
  const QRectF area = plotArea();
  // The last drawn lies on top.
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    const QPointF centre =
        area.topLeft() + keyframeGraphPoint(*clip, *it, graph_.property(), graph_.showsYAxis(), area.size());
    if (std::abs(point.x() - centre.x()) <= diamondHitBox / 2 && std::abs(point.y() - centre.y()) <= diamondHitBox / 2) {
      return *it;
    }
  }
  return std::nullopt;
}

void VideoEditorKeyframePlot::mousePressEvent(QMouseEvent* event) {
  // Events that aren't for a diamond go to QWidget, which ignores them and so passes them on to
  // the parent.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = diamondAt(event->position());
  if (!pressed_) return QWidget::mousePressEvent(event);
  pressPoint_ = event->position();
  // A click is a drag without movement: it selects and opens an edit.
  graph_.dragDiamond(*pressed_, {}, plotArea().size());
}

void VideoEditorKeyframePlot::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return QWidget::mouseMoveEvent(event);
  // The offset is measured from the press point, which gives dragDiamond() the total movement it
  // needs.
  graph_.dragDiamond(*pressed_, event->position() - pressPoint_, plotArea().size());
}

void VideoEditorKeyframePlot::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a drag doesn't end it.
  if (!pressed_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressed_.reset();
  graph_.endDiamondDrag();
}

}  // namespace Orvanta
