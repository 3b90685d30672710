/*
 * Runs the selected track's two sampling sources: the microphone, and the imprint captured from
 * the track's tone. Each control sends its change straight to the service, and the service's
 * signals bring the state back through refresh, or through the smaller refreshMicrophone when the
 * microphone alone has changed. Values are written back with the widget's signals blocked, or
 * showing a state would send it as a new edit. Sliders hold whole steps, sliderSteps to a unit, so
 * each handler and the matching line in the refresh methods must keep the same scale.
 */
#include "app/synth/views/SynthTrackSamplerPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthTrackWorkspace.h"

namespace Orvanta {

SynthTrackSamplerPanel::SynthTrackSamplerPanel(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthTrackSampler"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  const auto secondary = [this](const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    followSecondaryText(*label);
    return label;
  };
  auto* header = new QHBoxLayout;
  // Holds the microphone symbol, not text; refreshMicrophone draws it.
  micTitle_ = new QLabel(this);
  auto* micName = new QLabel(tr("Microphone instrument"), this);
  micName->setFont(synthWeightOnly(QFont::DemiBold));
  microphone_ = new QPushButton(this);
  connect(microphone_, &QPushButton::clicked, this, [this] {
    // A microphone still starting counts as on, so a second click stops it. This is the same test
    // that picks the button's text.
    if (synthesizer_.microphoneEnabled() || synthesizer_.microphoneStarting()) {
      synthesizer_.stopMicrophone();
    } else {
      synthesizer_.enableMicrophone();
    }
  });
  header->addWidget(micTitle_);
  header->addWidget(micName);
  header->addStretch(1);
  header->addWidget(microphone_);
  // The microphone's lines sit closer together than the panel's sections.
  auto* microphone = new QVBoxLayout;
  microphone->setSpacing(8);
  column->addLayout(microphone);
  microphone->addLayout(header);
  microphone->addWidget(
      secondary(tr("Swipe or tap near the mic. Capture a texture for the keys, or monitor it live through this track's effects.")));

  // Groups what has a use only while the microphone runs, so that one call hides or shows it all.
  live_ = new QWidget(this);
  auto* live = new QVBoxLayout(live_);
  live->setContentsMargins(0, 0, 0, 0);
  live->setSpacing(8);
  auto* levelRow = new QHBoxLayout;
  level_ = new QLabel(live_);
  // The desktop's sans fonts draw digits at one width already.
  levelBar_ = new QProgressBar(live_);
  levelBar_->setRange(0, sliderSteps);
  levelBar_->setTextVisible(false);
  levelBar_->setAccessibleName(tr("Microphone level"));
  texture_ = new QPushButton(tr("Capture last second"), live_);
  connect(texture_, &QPushButton::clicked, this, [this] { synthesizer_.captureMicTexture(); });
  levelRow->addWidget(level_);
  levelRow->addWidget(levelBar_, 1);
  levelRow->addWidget(texture_);
  live->addLayout(levelRow);
  monitor_ = new QCheckBox(tr("Monitor live · use headphones"), live_);
  connect(monitor_, &QCheckBox::toggled, this, [this](bool on) { synthesizer_.setMicrophoneMonitoring(on); });
  live->addWidget(monitor_);
  gainRow_ = new QWidget(live_);
  auto* gainColumn = new QVBoxLayout(gainRow_);
  gainColumn->setContentsMargins(0, 0, 0, 0);
  auto* gainRow = new QHBoxLayout;
  gain_ = new QSlider(Qt::Horizontal, gainRow_);
  keepWheelForScrolling(gain_);
  // Covers 0 to 24 dB. The handler divides by sliderSteps as a double, so gains between whole
  // decibels are kept.
  gain_->setRange(0, 24 * sliderSteps);
  gain_->setAccessibleName(tr("Input gain"));
  connect(gain_, &QSlider::valueChanged, this,
          [this](int value) { synthesizer_.setMicrophoneGainDB(static_cast<double>(value) / sliderSteps); });
  gainText_ = new QLabel(gainRow_);
  gainRow->addWidget(new QLabel(tr("Input gain"), gainRow_));
  gainRow->addWidget(gain_, 1);
  gainRow->addWidget(gainText_);
  gainColumn->addLayout(gainRow);
  gainColumn->addWidget(secondary(tr("Live input is not MIDI. Capture the texture before recording a MIDI part.")));
  live->addWidget(gainRow_);
  microphone->addWidget(live_);
  // Starts empty; refreshMicrophone fills it in once the track has microphone frames.
  saved_ = secondary(QString());
  microphone->addWidget(saved_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  auto* row = new QHBoxLayout;
  imprint_ = new QCheckBox(tr("Imprint sampler"), this);
  connect(imprint_, &QCheckBox::toggled, this, [this](bool on) { synthesizer_.setImprintEnabled(on); });
  capture_ = new QPushButton(tr("Capture track tone"), this);
  connect(capture_, &QPushButton::clicked, this, [this] { synthesizer_.captureImprint(); });
  row->addWidget(imprint_);
  row->addStretch(1);
  row->addWidget(capture_);
  column->addLayout(row);

  controls_ = new QWidget(this);
  auto* controls = new QHBoxLayout(controls_);
  controls->setContentsMargins(0, 0, 0, 0);
  blend_ = new QSlider(Qt::Horizontal, controls_);
  keepWheelForScrolling(blend_);
  blend_->setRange(0, sliderSteps);
  blend_->setAccessibleName(tr("Imprint blend"));
  connect(blend_, &QSlider::valueChanged, this,
          [this](int value) { synthesizer_.setImprintBlend(static_cast<double>(value) / sliderSteps); });
  formant_ = new QSlider(Qt::Horizontal, controls_);
  keepWheelForScrolling(formant_);
  // The middle is no shift and the ends are -24 and 24: a slider half way to the right sends 24 ×
  // 0.5 = 12.
  formant_->setRange(-sliderSteps, sliderSteps);
  formant_->setAccessibleName(tr("Imprint formant"));
  connect(formant_, &QSlider::valueChanged, this,
          [this](int value) { synthesizer_.setImprintFormant(24.0 * value / sliderSteps); });
  controls->addWidget(new QLabel(tr("Blend"), controls_));
  controls->addWidget(blend_);
  controls->addWidget(new QLabel(tr("Formant"), controls_));
  controls->addWidget(formant_);
  column->addWidget(controls_);
  column->addStretch(1);

  // Level updates take the short way and leave the imprint controls alone; the signals below can
  // touch both halves and get the full refresh.
  connect(&synthesizer_, &SynthesizerService::microphoneChanged, this, &SynthTrackSamplerPanel::refreshMicrophone);
  for (auto signal : {&SynthesizerService::imprintChanged, &SynthesizerService::studioStatusChanged,
                      &SynthesizerService::selectedTrackChanged, &SynthesizerService::studioBusyChanged})
    connect(&synthesizer_, signal, this, &SynthTrackSamplerPanel::refresh);
  // From here all widgets exist, and changeEvent may use them.
  built_ = true;
  refresh();
}

void SynthTrackSamplerPanel::refresh() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  const auto selected = static_cast<std::size_t>(synthesizer_.selectedTrack());
  // A negative track number turns into a huge index in the cast, so this one test covers both
  // ends.
  const bool hasAudio = selected < status.tracks.size() && status.tracks[selected].hasAudio;
  const bool guard = synthStudioRecordsOrWaits(status);
  const bool captured = synthesizer_.capturedImprint().has_value();
  {
    // The block ends before setEnabled, so the check box's signals are held back for setChecked
    // alone.
    const QSignalBlocker blocking(imprint_);
    imprint_->setChecked(synthesizer_.imprintEnabled());
  }
  // Without a captured imprint there is nothing to switch on, and the sliders below are hidden for
  // the same reason.
  imprint_->setEnabled(captured);
  // Capturing needs audio on the track and a studio that is neither recording, waiting nor busy;
  // live monitoring also rules it out.
  capture_->setEnabled(hasAudio && !guard && !synthesizer_.studioBusy() && !synthesizer_.microphoneMonitoring());
  refreshMicrophone();
  controls_->setVisible(captured);
  // Both blockers last to the end of the method, so they cover the two setValue calls there.
  const QSignalBlocker blend(blend_);
  const QSignalBlocker formant(formant_);
  // Non-finite values are replaced before the clamp, because NaN passes through a clamp and has no
  // defined whole number. Blend falls back to 0 and formant to -24.
  const double shownBlend = std::isfinite(synthesizer_.imprintBlend()) ? synthesizer_.imprintBlend() : 0;
  const double shownFormant = std::isfinite(synthesizer_.imprintFormant()) ? synthesizer_.imprintFormant() : -24;
  blend_->setValue(static_cast<int>(std::lround(std::clamp(shownBlend, 0.0, 1.0) * sliderSteps)));
  // The inverse of the slider's handler: a formant of 6 stands at a quarter of sliderSteps, and
  // the handler turns that back into 24 × 0.25 = 6.
  formant_->setValue(static_cast<int>(std::lround(std::clamp(shownFormant, -24.0, 24.0) / 24.0 * sliderSteps)));
}

// Level 1 reads as 0 dB and 0.5 as -6. Silence, negative and non-finite levels are raised to
// 0.000001, which reads as -120 instead of the logarithm of zero.
QString SynthTrackSamplerPanel::levelText(double level) {
  const double decibels = 20 * std::log10(std::max(std::isfinite(level) ? level : 0.0, 0.000001));
  return tr("RMS ") + QString::asprintf("%.0f", decibels) + tr(" dB");
}

// Stretched fourfold so that ordinary levels show: 0.1 fills 0.4 of the bar, and it is full from
// 0.25 upwards.
double SynthTrackSamplerPanel::levelShare(double level) {
  return std::isfinite(level) ? std::clamp(level * 4, 0.0, 1.0) : 0.0;
}

// A font change can arrive while the constructor is still making widgets; built_ keeps it from
// reaching pointers not yet set.
void SynthTrackSamplerPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The microphone's symbol takes the title's new size.
  if (event->type() == QEvent::FontChange && built_) refreshMicrophone();
}

// Only what the microphone changes: the level moves ten times a second.
void SynthTrackSamplerPanel::refreshMicrophone() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  const auto selected = static_cast<std::size_t>(synthesizer_.selectedTrack());
  // Stays null when the selected track is out of range; the lines below then treat it as a track
  // without audio or frames.
  const SynthTrackInfo* track = selected < status.tracks.size() ? &status.tracks[selected] : nullptr;
  const bool guard = synthStudioRecordsOrWaits(status);
  const bool enabled = synthesizer_.microphoneEnabled();
  const bool busy = synthesizer_.studioBusy();
  // Starting already turns the button's text to "off", while the filled symbol and the live
  // controls wait until the microphone is enabled.
  const bool on = enabled || synthesizer_.microphoneStarting();
  const QString symbol = enabled ? QStringLiteral("mic.fill") : QStringLiteral("mic");
  // As large as the title beside it, in the ink of the appearance in force.
  const int side = textSymbolSide(micTitle_->font());
  // The label remembers the symbol and size last drawn as properties. Both are unset at first, so
  // the first call draws, and later level updates skip the drawing.
  if (micTitle_->property("symbol").toString() != symbol || micTitle_->property("symbolSide").toInt() != side) {
    micTitle_->setProperty("symbol", symbol);
    micTitle_->setProperty("symbolSide", side);
    showPaletteSymbol(*micTitle_, symbol, {}, side);
  }
  microphone_->setText(on ? tr("Turn mic off") : tr("Enable built-in mic"));
  microphone_->setEnabled(!guard && !busy);
  live_->setVisible(enabled);
  level_->setText(levelText(synthesizer_.microphoneLevel()));
  levelBar_->setValue(static_cast<int>(std::lround(levelShare(synthesizer_.microphoneLevel()) * sliderSteps)));
  // A track with audio but no notes takes no microphone texture, so the capture button goes off
  // for it.
  const bool audioOnly = track != nullptr && track->hasAudio && track->noteCount == 0;
  // Fewer than 240 microphone frames are too few to capture.
  texture_->setEnabled(synthesizer_.microphoneFrames() >= 240 && !busy && !audioOnly);
  {
    // Unblocked, setChecked would send the monitoring state back to the service as a user's
    // choice.
    const QSignalBlocker blocking(monitor_);
    monitor_->setChecked(synthesizer_.microphoneMonitoring());
  }
  monitor_->setEnabled(!guard);
  // The input gain is offered while the microphone is heard live; with monitoring off the row goes
  // away.
  gainRow_->setVisible(enabled && synthesizer_.microphoneMonitoring());
  {
    // The slider rounds to its steps, so without the blocker a gain between two steps would go
    // back to the service altered.
    const QSignalBlocker blocking(gain_);
    gain_->setValue(static_cast<int>(std::lround(synthesizer_.microphoneGainDB() * sliderSteps)));
  }
  gainText_->setText(tr("+") + QString::asprintf("%.0f", synthesizer_.microphoneGainDB()) + tr(" dB"));
  // No track counts as zero frames, which hides the line.
  const std::int64_t frames = track != nullptr ? track->micFrames : 0;
  saved_->setVisible(frames >= 1);
  // Counts 24000 frames to the second: 36000 frames read as 1.50 s.
  if (frames >= 1) saved_->setText(tr("Saved mic texture") + QString::asprintf(" · %.2f s · C4", frames / 24000.0));
}

}  // namespace Orvanta
