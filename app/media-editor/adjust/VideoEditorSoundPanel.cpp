/*
 * Builds the sound inspector and passes its edits to the model. Pan and clean-up controls edit
 * with the selection's reach, level automation with the current clip's alone. Slider, graph and
 * button input goes to the model, and refresh then copies the model's clip back into clip_ and
 * from there into the controls, so clip_ is a working copy and not the source of truth. A finished
 * gesture calls endGroup, which closes the undo group. Playhead moves take a shorter path that
 * updates the open graph only.
 */
#include "app/media-editor/adjust/VideoEditorSoundPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorLevelAutomation.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"
#include "app/media-editor/adjust/VideoEditorSelectionNotice.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

// A row's title and slider range. The table is indexed by Row, so its entries must stand in the
// enum's order. The range of the point time is a stand-by: refresh sets the upper bound from the
// clip's length before a point is shown.
struct SoundRowKind {
  const char* title;
  double low;
  double high;
};

// The titles are shown as written.
constexpr std::array<SoundRowKind, VideoEditorSoundInspector::rowCount> soundRowKinds{{
    {"Pan", -1, 1},
    {"High-pass", 0, 400},
    {"Threshold", -80, -10},
    {"Attack", 0.5, 50},
    {"Release", 20, 1000},
    {"Reduction", 0, 80},
    {"Point time", 0, 0.001},
    {"Point level", 0, 3},
}};

// Cuts towards zero, so -35.7 gives -35. Infinities and NaN give 0, because converting them to an
// integer is undefined.
qlonglong whole(double value) { return std::isfinite(value) ? static_cast<qlonglong>(std::trunc(value)) : 0; }

// The automation buttons' symbols beside the panel's 10-point text.
constexpr double buttonSymbolPoints = 11;

// The symbol starts at the size for scale 1; setAppearance sizes it again with the text.
HoverButton* panelButton(const QString& title, const QString& symbol, const char* name, QWidget* parent) {
  auto* button = new HoverButton(title, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setContentPadding(4, 0);
  button->setLeadingSymbol(symbol);
  button->setSymbolSize(scaledSymbolSide(buttonSymbolPoints, 1));
  button->setSpacing(3);
  return button;
}

// A picker of the panel: its text as the panel's, at 72 % of the ink, on an
// opaque ground of its own (a style paints a translucent one over nothing),
// so it reads in either appearance; measured anew at each text size.
void stylePicker(QComboBox& picker, const QColor& ink, double fontScale) {
  // Light ink is taken as the sign of a dark appearance, and picks the surface the ground is mixed
  // from.
  const bool lightInk = ink.lightnessF() > 0.5F;
  const QColor ground = inkOver(DesktopDashboardPalette::forDarkAppearance(lightInk).surface, ink, 0.1);
  const QColor text = inkOver(ground, ink, 0.72);
  QPalette palette = picker.palette();
  // Several roles get the same colour, so the picker looks alike whichever of them the style
  // paints with.
  for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window}) palette.setColor(role, ground);
  for (auto role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText}) palette.setColor(role, text);
  picker.setPalette(palette);
  picker.setFont(fixedFont(10 * fontScale, QFont::Medium));
  remeasureAtNewFont(picker);
}

}  // namespace

// Shows the side and whole percent: -0.25 gives "L 25". Magnitudes under 0.005 read as the centre,
// and the negated test sends NaN there too.
QString soundPanText(double pan) {
  const double magnitude = std::abs(pan);
  if (!(magnitude >= 0.005)) return QStringLiteral("C");
  return (pan < 0 ? QStringLiteral("L ") : QStringLiteral("R ")) + QString::number(whole(magnitude * 100));
}

// Below 1 Hz the filter reads as off, as does NaN; 80.9 reads as "80 Hz".
QString soundHighPassText(double hertz) {
  if (!(hertz >= 1)) return QObject::tr("Off");
  return soundWholeText(hertz, " Hz");
}

QString soundAttackText(double milliseconds) {
  // One decimal in the user's locale, since the attack range starts at 0.5 ms and whole numbers
  // would hide its low end.
  return QLocale().toString(std::isfinite(milliseconds) ? milliseconds : 0.0, 'f', 1) + QStringLiteral(" ms");
}

QString soundWholeText(double value, const char* unit) { return QString::number(whole(value)) + QString::fromLatin1(unit); }

// Three decimals match the millisecond that is the slider's smallest upper bound. A value that is
// not finite reads as zero.
QString automationPointTimeText(double seconds) {
  return QLocale().toString(std::isfinite(seconds) ? seconds : 0.0, 'f', 3) + QStringLiteral(" s");
}

// Gain 1 is 100%, so the top of the level slider, 3, reads as 300%.
QString automationPointLevelText(double gain) { return soundWholeText(gain * 100, "%"); }

VideoEditorSoundInspector::VideoEditorSoundInspector(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("videoEditorSoundInspector"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  // Makes one slider row and wires it. The connected lambda copies the row, because it runs long
  // after this helper and its arguments are gone. Edits arrive while the slider moves; the end of
  // editing closes their undo group.
  const auto addRow = [&](Row row, QWidget* parent, QVBoxLayout* layout) {
    const SoundRowKind& kind = soundRowKinds[row];
    rows_[row] = makeSliderRow(QString::fromLatin1(kind.title), kind.low, kind.high, parent);
    rows_[row].block->setObjectName(QStringLiteral("soundSlider:") + QString::fromLatin1(kind.title));
    connect(rows_[row].slider, &VideoEditorInspectorSlider::edited, this, [this, row](double value) { edit(row, value); });
    connect(rows_[row].slider, &VideoEditorInspectorSlider::editingEnded, this, &VideoEditorSoundInspector::endGroup);
    layout->addWidget(rows_[row].block);
  };

  notice_ = new VideoEditorSelectionNotice(editor_, VideoEditorNoticeKind::sound, this);
  stack->addWidget(notice_);
  addRow(pan, this, stack);

  const VideoEditorPanelGroup automationGroup =
      makePanelGroup(tr("Level automation"), "soundAutomationToggle", 8, this, stack);
  automationToggle_ = automationGroup.toggle;
  automation_ = automationGroup.content;
  connect(automationToggle_, &QAbstractButton::clicked, this, [this](bool open) { setShowsAutomation(open); });
  auto* automation = automationGroup.stack;
  automationNote_ = new QLabel(tr("Automation applies to the current clip."), automation_);
  automationNote_->setWordWrap(true);
  automation->addWidget(automationNote_);
  graph_ = new VideoEditorLevelAutomationGraph(automation_);
  graph_->setObjectName(QStringLiteral("levelAutomationGraph"));
  connect(graph_, &VideoEditorLevelAutomationGraph::pointChosen, this, &VideoEditorSoundInspector::selectPoint);
  connect(graph_, &VideoEditorLevelAutomationGraph::pointPicked, this, &VideoEditorSoundInspector::selectPoint);
  // The point is found by its id and not its place, so a drag of a point that has left the list
  // changes nothing. The drag's end closes the undo group.
  connect(graph_, &VideoEditorLevelAutomationGraph::pointDragged, this,
          [this](const QUuid& point, double sourceTime, double gain) {
            changeAutomation([&](VideoEditorSound& sound) {
              for (auto& at : sound.volumePoints) {
                if (at.id != point) continue;
                at.sourceTime = sourceTime;
                at.gain = gain;
              }
            });
          });
  connect(graph_, &VideoEditorLevelAutomationGraph::dragEnded, this, &VideoEditorSoundInspector::endGroup);
  automation->addWidget(graph_);
  auto* buttons = new QHBoxLayout;
  addPoint_ = panelButton(tr("At playhead"), QStringLiteral("plus"), "soundAddPoint", automation_);
  addPoint_->setAccessibleName(tr("At playhead"));
  connect(addPoint_, &QAbstractButton::clicked, this, &VideoEditorSoundInspector::addPointAtPlayhead);
  buttons->addWidget(addPoint_);
  buttons->addStretch(1);
  removePoint_ = panelButton(QString(), QStringLiteral("minus"), "soundRemovePoint", automation_);
  removePoint_->setToolTip(tr("Remove selected level point"));
  removePoint_->setAccessibleName(removePoint_->toolTip());
  // The point is erased first, then the selection is cleared so the point rows hide, and last the
  // undo group is closed so that a later edit does not join the removal.
  connect(removePoint_, &QAbstractButton::clicked, this, [this] {
    if (!clip_ || !selectedPoint_) return;
    const QUuid point = *selectedPoint_;
    changeAutomation([&](VideoEditorSound& sound) {
      std::erase_if(sound.volumePoints, [&](const auto& at) { return at.id == point; });
    });
    selectPoint(std::nullopt);
    endGroup();
  });
  buttons->addWidget(removePoint_);
  resetAutomation_ = panelButton(QString(), QStringLiteral("arrow.counterclockwise"), "soundResetAutomation", automation_);
  resetAutomation_->setToolTip(tr("Reset level automation"));
  resetAutomation_->setAccessibleName(resetAutomation_->toolTip());
  // The selection must go with the points, or it would name a point that the reset removed.
  connect(resetAutomation_, &QAbstractButton::clicked, this, [this] {
    if (!clip_) return;
    editor_.resetSoundVolumePoints(clip_->id, VideoEditorEditReach::clipAlone);
    selectPoint(std::nullopt);
    endGroup();
  });
  buttons->addWidget(resetAutomation_);
  automation->addLayout(buttons);
  addRow(pointTime, automation_, automation);
  addRow(pointLevel, automation_, automation);
  automationHint_ = new QLabel(tr("Drag points · 100% keeps the clip level"), automation_);
  automationHint_->setWordWrap(true);
  automation->addWidget(automationHint_);

  const VideoEditorPanelGroup cleanupGroup = makePanelGroup(tr("Clean up"), "soundCleanupToggle", 10, this, stack);
  cleanupToggle_ = cleanupGroup.toggle;
  cleanup_ = cleanupGroup.content;
  connect(cleanupToggle_, &QAbstractButton::clicked, this, [this](bool open) { setShowsCleanup(open); });
  auto* cleanup = cleanupGroup.stack;
  addRow(highPass, cleanup_, cleanup);
  auto* humRow = new QHBoxLayout;
  humTitle_ = new QLabel(tr("Hum"), cleanup_);
  humRow->addWidget(humTitle_);
  humRow->addStretch(1);
  hum_ = new QComboBox(cleanup_);
  hum_->setObjectName(QStringLiteral("soundHum"));
  hum_->setAccessibleName(tr("Hum"));
  hum_->setFixedWidth(100);
  keepWheelForScrolling(hum_);
  // Each item carries its frequency as data, 0 for off. The handler sends that number to the
  // model, and refresh finds the item by it, so the order of the items is free.
  hum_->addItem(tr("Off"), 0);
  hum_->addItem(tr("50 Hz"), 50);
  hum_->addItem(tr("60 Hz"), 60);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so refresh can
  // set the picker without sending an edit back.
  connect(hum_, &QComboBox::activated, this, [this](int index) {
    if (clip_) editor_.setSoundHumFilter(clip_->id, VideoEditorEditReach::selection, hum_->itemData(index).toInt());
  });
  humRow->addWidget(hum_);
  cleanup->addLayout(humRow);
  gate_ = new QCheckBox(tr("Gentle gate"), cleanup_);
  gate_->setObjectName(QStringLiteral("soundGate"));
  // Connected to clicked and not toggled, so that setChecked in refresh does not edit the model.
  connect(gate_, &QAbstractButton::clicked, this, [this](bool on) {
    if (clip_) editor_.setSoundGateEnabled(clip_->id, VideoEditorEditReach::selection, on);
  });
  cleanup->addWidget(gate_);
  for (Row row : {threshold, attack, release, reduction}) addRow(row, cleanup_, cleanup);

  connect(&editor_, &VideoEditorModel::clipsChanged, this, &VideoEditorSoundInspector::refresh);
  // The time can change many times a second during playback, so it drives the small playhead
  // update instead of a full refresh.
  connect(&editor_, &VideoEditorModel::currentTimeChanged, this, &VideoEditorSoundInspector::refreshPlayhead);
  // Has to come after the widgets are built, since it styles them through their members.
  setAppearance(ink_, palette().color(QPalette::Highlight), 1);
  setShowsAutomation(false);
  setShowsCleanup(false);
}

void VideoEditorSoundInspector::setClip(const VideoEditorClip& clip) {
  // A different clip starts with both groups closed and no point selected. The same clip handed in
  // again, as after an edit, keeps its open groups and its selected point.
  if (!clip_ || clip_->id != clip.id) {
    clip_ = clip;
    notice_->setClipID(clip.id);
    selectedPoint_.reset();
    setShowsAutomation(false);
    setShowsCleanup(false);
  } else {
    clip_ = clip;
  }
  refresh();
}

// Sizes are multiplied by the scale from fixed bases and not from the present font, so repeated
// calls do not add up: at 1.2 a row title is 10.8 points each time.
void VideoEditorSoundInspector::setAppearance(const QColor& ink, const QColor& accent, double fontScale) {
  ink_ = ink;
  const QColor text = panelInk(ink, 0.72);
  // The fine sliders' rows are smaller than the panel's text, as the colour panel's.
  for (auto& row : rows_) {
    stylePanelText(row.title, 9 * fontScale, QFont::Medium, text);
    stylePanelText(row.value, 9 * fontScale, QFont::Medium, panelInk(ink, 0.45), true);
  }
  for (HoverButton* toggle : {automationToggle_, cleanupToggle_}) stylePanelGroupToggle(toggle, text, fontScale);
  // The list's type is spelled out because a label and a check box pointer have no common type to
  // deduce.
  for (QWidget* widget : std::initializer_list<QWidget*>{humTitle_, gate_}) {
    stylePanelText(widget, 10 * fontScale, QFont::Medium, text);
  }
  stylePicker(*hum_, ink, fontScale);
  for (HoverButton* button : {addPoint_, removePoint_, resetAutomation_}) {
    stylePanelText(button, 10 * fontScale, QFont::Medium, text);
    button->setSymbolSize(scaledSymbolSide(buttonSymbolPoints, fontScale));
  }
  stylePanelText(automationNote_, 10 * fontScale, QFont::Medium, panelInk(ink, 0.45));
  stylePanelText(automationHint_, 8 * fontScale, QFont::Normal, panelInk(ink, 0.4));
  graph_->setColors(ink, accent);
  notice_->setAppearance(ink);
}

// The flag is set before the playhead is refreshed, because refreshPlayhead returns early while
// the group is closed. Opening thus brings the graph up to a playhead that moved in the meantime.
void VideoEditorSoundInspector::setShowsAutomation(bool open) {
  showsAutomation_ = open;
  // The stack may be null here, as showPanelGroup uses just the toggle and the content.
  showPanelGroup({automationToggle_, automation_, nullptr}, open);
  refreshPlayhead();
}

void VideoEditorSoundInspector::setShowsCleanup(bool open) {
  showsCleanup_ = open;
  showPanelGroup({cleanupToggle_, cleanup_, nullptr}, open);
}

QString VideoEditorSoundInspector::sliderLabel(Row row) const { return rows_[row].value->text(); }

// Tells whether the row itself was hidden. A row in a closed group still counts, which isVisible
// would deny.
bool VideoEditorSoundInspector::hasRow(Row row) const { return !rows_[row].block->isHidden(); }

VideoEditorSound VideoEditorSoundInspector::liveSound() const { return clip_ ? clip_->sound : VideoEditorSound{}; }

// The pointer leads into clip_ and ends when clip_ is assigned again, as refresh does, so it must
// not be kept across a model change. It is null when the selected id is no longer among the clip's
// points.
const VideoEditorVolumePoint* VideoEditorSoundInspector::livePoint() const {
  if (!clip_ || !selectedPoint_) return nullptr;
  const auto& points = clip_->sound.volumePoints;
  const auto at = std::find_if(points.begin(), points.end(), [&](const auto& point) { return point.id == selectedPoint_; });
  return at == points.end() ? nullptr : &*at;
}

void VideoEditorSoundInspector::edit(Row row, double value) {
  if (!clip_) return;
  // Copied, because a model change can run refresh, which assigns clip_ while the setter is still
  // at work.
  const QUuid id = clip_->id;
  constexpr auto reach = VideoEditorEditReach::selection;
  switch (row) {
    case pan: editor_.setSoundPan(id, reach, value); break;
    case highPass: editor_.setSoundHighPass(id, reach, value); break;
    case threshold: editor_.setSoundGateThreshold(id, reach, value); break;
    case attack: editor_.setSoundGateAttack(id, reach, value); break;
    case release: editor_.setSoundGateRelease(id, reach, value); break;
    case reduction: editor_.setSoundGateReduction(id, reach, value); break;
    case pointTime:
    case pointLevel: {
      if (!selectedPoint_) return;
      const QUuid point = *selectedPoint_;
      // The slider gives a time within the clip, while points are stored in source time. For the
      // level row this result goes unused and the value is stored as the gain.
      const double sourceTime = automationSourceTime(*clip_, value);
      changeAutomation([&](VideoEditorSound& sound) {
        for (auto& at : sound.volumePoints) {
          if (at.id != point) continue;
          (row == pointTime ? at.sourceTime : at.gain) = row == pointTime ? sourceTime : value;
        }
      });
      break;
    }
    case rowCount: break;
  }
}

// The one way in for slider, drag and removal edits of points. Its reach keeps them off the other
// selected clips, as the note in the panel says.
void VideoEditorSoundInspector::changeAutomation(const std::function<void(VideoEditorSound&)>& change) {
  if (clip_) editor_.updateSound(clip_->id, VideoEditorEditReach::clipAlone, change);
}

void VideoEditorSoundInspector::selectPoint(const std::optional<QUuid>& point) {
  selectedPoint_ = point;
  refresh();
}

void VideoEditorSoundInspector::addPointAtPlayhead() {
  if (!clip_) return;
  const auto positions = editor_.timelineIndex().positions;
  // From timeline time to time within the clip: with the playhead at 12.5 s and the clip starting
  // at 10 s, the point goes to 2.5 s. A clip without a position counts as starting at 0.
  const double local = editor_.currentTime() - positions.value(clip_->id, 0.0);
  QUuid picked;
  const VideoEditorSound sound = soundWithPointAt(*clip_, liveSound(), local, picked);
  // Selected before the model is changed, so that a refresh caused by the change already shows the
  // picked point's rows.
  selectedPoint_ = picked;
  editor_.setSound(sound, clip_->id, VideoEditorEditReach::clipAlone);
  // Closes the undo group at once, since a button press has no later end of a gesture.
  endGroup();
  refresh();
}

void VideoEditorSoundInspector::endGroup() {
  editor_.breakUndoCoalescing();
  // A gesture the model refused shows the stored values again.
  refresh();
}

// Brings the controls in line with the model. It is safe to call at any time: without a clip it
// does nothing, and setting the controls here does not count as a user's edit.
void VideoEditorSoundInspector::refresh() {
  if (!clip_) return;
  const auto& clips = editor_.clips();
  // Takes the model's present copy of the clip by id. If the clip is no longer there, the last
  // copy stays on show.
  if (const auto live = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clip_->id; });
      live != clips.end()) {
    clip_ = *live;
  }
  const VideoEditorSound& sound = clip_->sound;
  showSliderRow(rows_[pan], sound.pan, soundPanText(sound.pan));
  showSliderRow(rows_[highPass], sound.highPass, soundHighPassText(sound.highPass));
  // A frequency that no item carries gives index -1, which leaves the picker without a choice.
  if (const int index = hum_->findData(sound.humHz); index != hum_->currentIndex()) hum_->setCurrentIndex(index);
  if (gate_->isChecked() != sound.gateEnabled) gate_->setChecked(sound.gateEnabled);
  // While the gate is off its sliders are gone, not greyed.
  for (Row row : {threshold, attack, release, reduction}) rows_[row].block->setVisible(sound.gateEnabled);
  showSliderRow(rows_[threshold], sound.gateThreshold, soundWholeText(sound.gateThreshold, " dB"));
  showSliderRow(rows_[attack], sound.gateAttack, soundAttackText(sound.gateAttack));
  showSliderRow(rows_[release], sound.gateRelease, soundWholeText(sound.gateRelease, " ms"));
  showSliderRow(rows_[reduction], sound.gateReduction, soundWholeText(sound.gateReduction, " dB"));

  graph_->setClip(*clip_);
  graph_->setSelected(selectedPoint_);
  // Up to 63 points another may be added; at 64 the button goes grey.
  addPoint_->setEnabled(sound.volumePoints.size() < 64);
  removePoint_->setVisible(selectedPoint_.has_value());
  // Looked up after clip_ was replaced above, since the pointer leads into it.
  const VideoEditorVolumePoint* point = livePoint();
  for (Row row : {pointTime, pointLevel}) rows_[row].block->setVisible(point != nullptr);
  if (point != nullptr) {
    const double time = automationPointTime(*clip_, *point);
    // The bounds come before the value, so that the time is placed on this clip's length. The
    // floor of 0.001 keeps the range from being empty for a clip of no length.
    rows_[pointTime].slider->setBounds(0, std::max(automationClipLength(*clip_), 0.001));
    showSliderRow(rows_[pointTime], time, automationPointTimeText(time));
    showSliderRow(rows_[pointLevel], point->gain, automationPointLevelText(point->gain));
  }
  refreshPlayhead();
}

void VideoEditorSoundInspector::refreshPlayhead() {
  // Only an open graph follows the playhead.
  if (!clip_ || !showsAutomation_) return;
  const auto positions = editor_.timelineIndex().positions;
  // The graph works in the clip's own time, so the clip's start is taken off. The result is
  // negative while the playhead is before the clip.
  graph_->setPlayhead(editor_.currentTime() - positions.value(clip_->id, 0.0));
}

}  // namespace Orvanta
