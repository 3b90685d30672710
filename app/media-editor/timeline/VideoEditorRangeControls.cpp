/*
 * Lets the user set an In and an Out point and then loop or export that range. The two numbers are
 * the form's truth and the text fields only show them rounded; they change by typing, by a
 * playhead button or by taking the selection. Each such change ends in refresh(), which checks the
 * range against the model and sets which controls are enabled or shown. Model signals run the same
 * refresh() but leave the points as they are, so a range can turn invalid when the timeline gets
 * shorter.
 */
#include "app/media-editor/timeline/VideoEditorRangeControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// The picker's entries in order; its index is used directly to look up this array.
constexpr VideoEditorExportResolution resolutions[] = {
    VideoEditorExportResolution::uhd8K, VideoEditorExportResolution::uhd4K, VideoEditorExportResolution::fullHD,
    VideoEditorExportResolution::hd};

}  // namespace

// Written with three decimals, then cut back: 2.500 becomes 2.5, and 1.000 loses its zeros and
// then the bare point to give 1.
QString rangeSecondsText(double seconds) {
  const QLocale locale;
  QString text = locale.toString(seconds, 'f', 3);
  const QString point = locale.decimalPoint();
  // Without a decimal point, cutting zeros would eat whole digits and turn 100 into 1.
  if (!text.contains(point)) return text;
  while (text.endsWith(locale.zeroDigit())) text.chop(locale.zeroDigit().size());
  if (text.endsWith(point)) text.chop(point.size());
  return text;
}

// Equal points fail, and so does every range when the duration is 0.
bool exportRangeIsValid(double start, double end, double duration) {
  return std::isfinite(start) && std::isfinite(end) && start >= 0 && start < end && end <= duration;
}

// With a duration of 10, a selection of 3 to 12 opens as 3 to 10. A loop of 11 to 14 opens as 11
// to 10, which the form then reports as invalid.
std::pair<double, double> initialExportRange(const std::optional<VideoEditorLoopRange>& loop,
                                             std::pair<double, double> selection, double duration) {
  const double start = loop ? loop->start : selection.first;
  const double end = loop ? loop->end : selection.second;
  return {start, std::min(end, duration)};
}

VideoEditorRangeControls::VideoEditorRangeControls(VideoEditorModel& editor, Export onExport, QWidget* parent)
    : QWidget(parent), editor_(&editor), onExport_(std::move(onExport)) {
  setObjectName(QStringLiteral("videoEditorRangeControls"));
  // Must come before the rows are added, as each field takes its first text from these values.
  std::tie(start_, end_) = initialExportRange(editor.loopRange(), editor.selectionRange(), editor.duration());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* title = new QLabel(tr("Timeline Range"), this);
  // The platform's headline style: 13 points, semibold.
  title->setFont(fixedFont(13, QFont::DemiBold));
  column->addWidget(title);
  startField_ = addTimeRow(tr("In (seconds)"), start_, startAtPlayhead_);
  endField_ = addTimeRow(tr("Out (seconds)"), end_, endAtPlayhead_);
  auto* actions = new QHBoxLayout;
  useSelection_ = new QPushButton(tr("Use Selection"), this);
  loop_ = new QPushButton(tr("Loop Range"), this);
  loop_->setToolTip(tr("Loops use playback seeking and may have a small gap."));
  actions->addWidget(useSelection_);
  actions->addWidget(loop_);
  actions->addStretch();
  column->addLayout(actions);
  resolutionRow_ = new QWidget(this);
  auto* resolutionRow = new QHBoxLayout(resolutionRow_);
  resolutionRow->setContentsMargins(0, 0, 0, 0);
  resolutionRow->addWidget(new QLabel(tr("Resolution"), resolutionRow_));
  resolutionPicker_ = new QComboBox(resolutionRow_);
  resolutionPicker_->setAccessibleName(tr("Resolution"));
  for (auto resolution : resolutions) resolutionPicker_->addItem(label(resolution));
  // Set before the signal is connected, so it does not write resolution_; the entry at 2 has to
  // match that member's default, fullHD.
  resolutionPicker_->setCurrentIndex(2);
  resolutionRow->addWidget(resolutionPicker_, 1);
  column->addWidget(resolutionRow_);
  message_ = new QLabel(tr("Choose an In point before Out, within the timeline."), this);
  // The platform's caption style: 10 points.
  message_->setFont(fixedFont(10, QFont::Normal));
  message_->setForegroundRole(QPalette::PlaceholderText);
  message_->setWordWrap(true);
  column->addWidget(message_);
  export_ = new QPushButton(tr("Export Range…"), this);
  column->addWidget(export_, 0, Qt::AlignLeft);

  connect(resolutionPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < int(std::size(resolutions))) resolution_ = resolutions[index];
  });
  connect(useSelection_, &QPushButton::clicked, this, [this] {
    if (!editor_) return;
    // The first setPoint() checks the new In against the old Out; the second one settles the state
    // of the buttons.
    const auto [lower, upper] = editor_->selectionRange();
    setPoint(start_, startField_, lower);
    setPoint(end_, endField_, upper);
  });
  connect(loop_, &QPushButton::clicked, this, &VideoEditorRangeControls::loopRange);
  connect(export_, &QPushButton::clicked, this, [this] {
    // Checked again at the click, so the range is judged by the model as it is now. The callback
    // gets the points unrounded.
    refresh();
    if (export_->isEnabled() && onExport_) onExport_({start_, end_}, resolution_);
  });
  for (auto signal : {&VideoEditorModel::durationChanged, &VideoEditorModel::clipsChanged,
                      &VideoEditorModel::selectionChanged, &VideoEditorModel::isAudioModeChanged,
                      &VideoEditorModel::isExportingChanged, &VideoEditorModel::isImportingChanged,
                      &VideoEditorModel::isRebuildingChanged}) {
    connect(&editor, signal, this, &VideoEditorRangeControls::refresh);
  }
  refresh();
}

// `value` is start_ or end_ itself: the connections keep a reference to it, so it must live as
// long as the field. The row goes into the column layout, which must already be installed on this
// widget.
QLineEdit* VideoEditorRangeControls::addTimeRow(const QString& label, double& value, QPushButton*& atPlayhead) {
  auto* row = new QHBoxLayout;
  auto* name = new QLabel(label, this);
  name->setFixedWidth(80);
  name->setFont(fixedFont(10, QFont::Normal));
  row->addWidget(name);
  auto* field = new QLineEdit(rangeSecondsText(value), this);
  field->setAccessibleName(label);
  row->addWidget(field, 1);
  atPlayhead = new QPushButton(tr("At Playhead"), this);
  atPlayhead->setAccessibleName(label + QStringLiteral(" · ") + tr("At Playhead"));
  row->addWidget(atPlayhead);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  // Only text that parses moves the point; the field then shows it rounded.
  connect(field, &QLineEdit::textEdited, this, [this, &value](const QString& text) {
    bool ok = false;
    const double parsed = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) return;
    value = parsed;
    refresh();
  });
  // Text that did not parse is replaced here by the last number that did.
  connect(field, &QLineEdit::editingFinished, this, [field, &value] { field->setText(rangeSecondsText(value)); });
  connect(atPlayhead, &QPushButton::clicked, this, [this, field, &value] {
    if (editor_) setPoint(value, field, editor_->currentTime());
  });
  return field;
}

void VideoEditorRangeControls::setPoint(double& value, QLineEdit* field, double seconds) {
  value = seconds;
  field->setText(rangeSecondsText(seconds));
  refresh();
}

// Looping needs only a valid range, while exporting also needs the model's consent, so Export can
// be disabled with no message showing.
void VideoEditorRangeControls::refresh() {
  if (!editor_) return;
  const bool valid = exportRangeIsValid(start_, end_, editor_->duration());
  useSelection_->setEnabled(editor_->hasMultiSelection());
  loop_->setEnabled(valid);
  resolutionRow_->setVisible(!editor_->isAudioMode() && editor_->hasVideoClips());
  message_->setVisible(!valid);
  export_->setEnabled(valid && editor_->canExport());
}

void VideoEditorRangeControls::loopRange() {
  refresh();
  if (!editor_ || !loop_->isEnabled()) return;
  // A step of its own: it merges neither with an earlier loop change nor a later one.
  editor_->breakUndoCoalescing();
  editor_->setLoopRange(start_, end_, true);
  editor_->breakUndoCoalescing();
}

}  // namespace Orvanta
