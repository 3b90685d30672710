/*
 * Presents sample import and recording and, once the design holds a sample, the controls that
 * shape it. Handlers pass the user's choices to the designer, and refresh reads the designer's
 * state back into the widgets, so a change made elsewhere becomes visible when refresh runs. Value
 * rows and toggles are collected in vectors while the page is built; refresh walks those vectors,
 * and the lookups search them by translated title. The waveform keeps its own copy of the peaks
 * and repaints only when they differ.
 */
#include "app/synth/instrument-editor/SynthSamplePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "core/NumberFormat.h"

namespace Orvanta {

SynthSampleWaveform::SynthSampleWaveform(QWidget* parent) : QWidget(parent) {
  setFixedHeight(44);
  setAccessibleName(tr("Sample waveform"));
}

// The page passes the peaks on each refresh that has a sample, so an unchanged set returns early
// and costs no repaint.
void SynthSampleWaveform::setPeaks(std::vector<float> peaks) {
  if (peaks == peaks_) return;
  peaks_ = std::move(peaks);
  update();
}

// Draws each peak as its own vertical stroke and strokes them all in one call. Without peaks the
// path stays empty and nothing is drawn.
void SynthSampleWaveform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
  QPainterPath path;
  // The divisor below is at least 1, so a single peak does not divide by zero. With five peaks it
  // is 4, and the peak at index 2 lands at half the width.
  const std::size_t n = peaks_.size();
  const double centre = height() * 0.5;
  for (std::size_t i = 0; i < n; ++i) {
    // One peak sits at the left edge; two or more span the width.
    const double x = width() * double(i) / double(std::max<std::size_t>(n, 2) - 1);
    // Peaks above 1 are cut to 1. At the fixed height of 44 a full peak reaches 21.12 pixels
    // either side of the centre at 22, which leaves a small margin at both edges.
    const double a = double(std::min(peaks_[i], 1.0f)) * height() * 0.48;
    // Moving before each line starts a new subpath, so neighbouring peaks are not joined.
    path.moveTo(x, centre - a);
    path.lineTo(x, centre + a);
  }
  painter.drawPath(path);
}

SynthSamplePage::SynthSamplePage(SynthInstrumentDesigner& designer, QWidget* parent)
    : QWidget(parent), designer_(designer) {
  setObjectName(QStringLiteral("synthSamplePage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* source = new QHBoxLayout;
  import_ = new QPushButton(tr("Import Sample…"), this);
  connect(import_, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto choosing = designer_.chooseSampleFile(); });
  spinner_ = new QProgressBar(this);
  // An empty range from 0 to 0 makes a QProgressBar show a moving busy indicator instead of a
  // percentage.
  spinner_->setRange(0, 0);
  spinner_->setTextVisible(false);
  spinner_->setFixedSize(40, 8);
  spinner_->setAccessibleName(tr("Working"));
  cancel_ = new QPushButton(tr("Cancel"), this);
  connect(cancel_, &QPushButton::clicked, this, [this] { designer_.cancelSampleWork(); });
  record_ = new QPushButton(tr("Record"), this);
  // One button both starts and stops. The designer's flag decides at the moment of the click, not
  // the button's text, which may date from the last refresh.
  connect(record_, &QPushButton::clicked, this, [this] {
    if (designer_.recording) {
      [[maybe_unused]] auto stopping = designer_.stopSampleRecording();
    } else {
      designer_.startSampleRecording();
    }
  });
  recordingTime_ = plainLabel(this);
  level_ = new QProgressBar(this);
  // The bar takes whole numbers, so refresh scales a level from 0 to 1 by 1000.
  level_->setRange(0, 1000);
  level_->setTextVisible(false);
  level_->setFixedWidth(80);
  level_->setAccessibleName(tr("Input level"));
  source->addWidget(import_);
  source->addWidget(record_);
  source->addWidget(spinner_);
  source->addWidget(cancel_);
  source->addWidget(recordingTime_);
  source->addWidget(level_);
  source->addStretch(1);
  column->addLayout(source);

  // The start field and the stereo box share this container so that refresh can disable them
  // together.
  options_ = new QWidget(this);
  auto* options = new QHBoxLayout(options_);
  options->setContentsMargins(0, 0, 0, 0);
  options->addWidget(plainLabel(options_, tr("Import start (seconds)")));
  start_ = new QLineEdit(options_);
  start_->setPlaceholderText(QStringLiteral("0"));
  start_->setFixedWidth(75);
  start_->setAccessibleName(tr("Import start (seconds)"));
  // Runs on Return and when the field loses focus. Text that does not parse in the user's locale,
  // including an empty field, leaves importStart alone, and the last accepted value is written
  // back over it.
  connect(start_, &QLineEdit::editingFinished, this, [this] {
    bool ok = false;
    const double value = QLocale().toDouble(start_->text(), &ok);
    // The designer checks the start when it reads the file.
    if (ok) designer_.importStart = value;
    start_->setText(QLocale().toString(designer_.importStart));
  });
  stereo_ = new QCheckBox(tr("Preserve stereo"), options_);
  // The toggled signal also fires when code changes the box, so refresh has to block it.
  connect(stereo_, &QCheckBox::toggled, this, [this](bool on) { designer_.preserveStereo = on; });
  options->addWidget(start_);
  options->addWidget(stereo_);
  options->addStretch(1);
  column->addWidget(options_);

  auto* help = plainLabel(this, tr("Imports up to eight seconds from the chosen start. Recording uses the system input; "
                                       "monitoring is off."));
  help->setWordWrap(true);
  help->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(help);

  // Everything that needs a sample lives under this widget, so refresh can hide it all with one
  // call.
  section_ = new QWidget(this);
  auto* section = new QVBoxLayout(section_);
  section->setContentsMargins(0, 0, 0, 0);
  section->setSpacing(8);
  name_ = plainLabel(section_);
  name_->setFont(synthWeightOnly(QFont::Medium));
  section->addWidget(name_);
  waveform_ = new SynthSampleWaveform(section_);
  section->addWidget(waveform_);
  duration_ = plainLabel(section_);
  duration_->setForegroundRole(QPalette::PlaceholderText);
  section->addWidget(duration_);
  auto* fusion = new QHBoxLayout;
  fusion_ = new QComboBox(section_);
  keepWheelForScrolling(fusion_);
  fusion_->setAccessibleName(tr("Fusion"));
  fillRawValuePicker<SynthFusionMode>(fusion_);
  // Refreshing after the change makes the picker and the rest of the page show what the designer
  // now holds.
  connect(fusion_, &QComboBox::activated, this, [this](int index) {
    designer_.setSampleMode(static_cast<SynthFusionMode>(fusion_->itemData(index).toInt()));
    refresh();
  });
  fusion->addWidget(plainLabel(section_, tr("Fusion")));
  fusion->addWidget(fusion_);
  fusion->addStretch(1);
  section->addLayout(fusion);
  section->addWidget(addRow(tr("Sample blend"), 0, 1, [](SynthSoundDesign& d) -> double& { return d.sample.blend; }));
  root_ = new SynthTitledStepper(tr("Root MIDI note %1"), 0, 127, [this](int note) {
    designer_.setSampleRoot(note);
    refresh();
  }, section_);
  section->addWidget(root_);
  estimate_ = new QPushButton(tr("Estimate root note"), section_);
  connect(estimate_, &QPushButton::clicked, this,
          [this] { [[maybe_unused]] auto estimating = designer_.estimateSampleRoot(); });
  section->addWidget(estimate_, 0, Qt::AlignLeft);
  section->addWidget(addRow(tr("Sample tuning"), -24, 24, [](SynthSoundDesign& d) -> double& { return d.sample.tuning; }));
  section->addWidget(addRow(tr("Trim start"), 0, 1, [](SynthSoundDesign& d) -> double& { return d.sample.start; }));
  section->addWidget(addRow(tr("Trim end"), 0, 1, [](SynthSoundDesign& d) -> double& { return d.sample.end; }));
  auto* flags = new QHBoxLayout;
  // The list's pair type turns each captureless lambda into a plain function pointer, so three
  // different lambda types fit in one list.
  for (const auto& [title, field] : std::initializer_list<std::pair<QString, bool& (*)(SynthSoundDesign&)>>{
           {tr("Reverse"), [](SynthSoundDesign& d) -> bool& { return d.sample.reverse; }},
           {tr("Loop"), [](SynthSoundDesign& d) -> bool& { return d.sample.loop; }},
           {tr("Key tracking"), [](SynthSoundDesign& d) -> bool& { return d.sample.keyTracking; }}}) {
    auto* toggle = new SynthDesignToggle(designer_, title, field, section_);
    toggles_.push_back(toggle);
    flags->addWidget(toggle);
  }
  flags->addStretch(1);
  section->addLayout(flags);
  section->addWidget(
      addRow(tr("Loop crossfade"), 0, 0.2, [](SynthSoundDesign& d) -> double& { return d.sample.crossfade; }));
  section->addWidget(
      addRow(tr("Sample attack"), 0.001, 8, [](SynthSoundDesign& d) -> double& { return d.sample.attack; }));
  section->addWidget(
      addRow(tr("Sample release"), 0.001, 8, [](SynthSoundDesign& d) -> double& { return d.sample.release; }));
  remove_ = new QPushButton(tr("Remove sample"), section_);
  // The removal comes first so that the preview refresh starts from the changed design.
  connect(remove_, &QPushButton::clicked, this, [this] {
    designer_.removeSample();
    [[maybe_unused]] auto previewing = designer_.refreshSamplePreview();
  });
  section->addWidget(remove_, 0, Qt::AlignLeft);
  column->addWidget(section_);
  // This must stay last: refresh uses the widgets made above and looks up the two trim rows by
  // title.
  refresh();
}

// Makes a number row for one value of the design, using a single accessor for reading and writing.
// The row's parent is section_, so that widget has to exist before the first call.
SynthDesignValueRow* SynthSamplePage::addRow(const QString& title, double low, double high,
                                             double& (*field)(SynthSoundDesign&)) {
  // The accessor takes a mutable design because the write path needs a mutable reference. The read
  // path casts const away to reuse it and only copies the value out.
  auto* row = new SynthDesignValueRow(
      designer_, title, low, high,
      [field](const SynthSoundDesign& d) { return std::optional(field(const_cast<SynthSoundDesign&>(d))); },
      [this, field](double value) { designer_.editDesign(field, value); }, SynthDesignValueRow::Field::numberField,
      section_);
  // Registration is what makes refresh update and lock the row; a row left out would keep its old
  // value.
  rows_.push_back(row);
  return row;
}

// The key is the translated title given to addRow, so callers have to pass the same translation.
SynthDesignValueRow* SynthSamplePage::row(const QString& title) const { return findTitled(rows_, title); }

SynthDesignToggle* SynthSamplePage::toggle(const QString& title) const { return findTitled(toggles_, title); }

// Updates the import and recording controls first, then stops if there is no sample, because
// everything after that point describes one.
void SynthSamplePage::refresh() {
  const SynthSoundDesign design = designer_.currentDesign();
  const SynthFusionSettings& sample = design.sample;
  const bool locked = designer_.isLocked();
  import_->setEnabled(!locked);
  spinner_->setVisible(designer_.busy);
  cancel_->setVisible(designer_.busy);
  record_->setText(designer_.recording ? tr("Stop Recording") : tr("Record"));
  // Recording depends on the busy state, while import and its options depend on the lock.
  record_->setEnabled(!designer_.busy);
  recordingTime_->setVisible(designer_.recording);
  level_->setVisible(designer_.recording);
  // The length is shown with one decimal, so 3.2 seconds reads "3.2 / 8 s".
  recordingTime_->setText(QString::fromStdString(KestrelwoodCore::formatFixed(designer_.recordingSeconds(), 1)) +
                          QStringLiteral(" / 8 s"));
  // A level of 0.4567 becomes 457 on the bar; values outside 0 to 1 stop at its ends.
  level_->setValue(int(std::lround(std::clamp(designer_.recordingLevel(), 0.0, 1.0) * 1000)));
  options_->setEnabled(!locked);
  // While the user is typing, the text is left alone; the field's own handler rewrites it when
  // editing ends.
  if (!start_->hasFocus()) start_->setText(QLocale().toString(designer_.importStart));
  {
    // Keeps setChecked from emitting toggled, so showing the setting does not write it back to the
    // designer.
    const QSignalBlocker blocker(stereo_);
    stereo_->setChecked(designer_.preserveStereo);
  }
  section_->setVisible(sample.assetID.has_value());
  // The hidden controls keep their last contents until a sample is present again.
  if (!sample.assetID) return;
  name_->setText(sample.name);
  waveform_->setPeaks(designer_.samplePeaks());
  duration_->setText(QString::fromStdString(KestrelwoodCore::formatFixed(designer_.sampleDuration(), 2)) + QStringLiteral(" s"));
  selectPickerData(fusion_, int(sample.mode));
  root_->setValue(int(sample.root));
  estimate_->setEnabled(!locked);
  // The trim ranges never close up.
  row(tr("Trim start"))->setRange(0, std::max(sample.end - 0.001, 0.001));
  // A start of 0.25 lets the end run from 0.251 to 1. A start of 1 would give 1.001, above the
  // upper limit, so the lower limit is held at 0.999 and the range keeps a width of 0.001.
  row(tr("Trim end"))->setRange(std::min(sample.start + 0.001, 0.999), 1);
  // Values follow the two range changes above, so each trim value is shown against its new limits.
  for (auto* row : rows_) {
    row->refresh(design);
    row->setEnabled(!locked);
  }
  for (auto* toggle : toggles_) {
    toggle->refresh(design);
    toggle->setEnabled(!locked);
  }
}

}  // namespace Orvanta
