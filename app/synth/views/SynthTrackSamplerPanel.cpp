#include "app/synth/views/SynthTrackSamplerPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthTrackWorkspace.h"

namespace Orvanta {

SynthTrackSamplerPanel::SynthTrackSamplerPanel(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthTrackSampler"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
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
  blend_->setRange(0, sliderSteps);
  blend_->setAccessibleName(tr("Imprint blend"));
  connect(blend_, &QSlider::valueChanged, this,
          [this](int value) { synthesizer_.setImprintBlend(static_cast<double>(value) / sliderSteps); });
  formant_ = new QSlider(Qt::Horizontal, controls_);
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

  for (auto signal : {&SynthesizerService::imprintChanged, &SynthesizerService::studioStatusChanged,
                      &SynthesizerService::selectedTrackChanged, &SynthesizerService::studioBusyChanged})
    connect(&synthesizer_, signal, this, &SynthTrackSamplerPanel::refresh);
  refresh();
}

void SynthTrackSamplerPanel::refresh() {
  const SynthStudioStatus& status = synthesizer_.studioStatus();
  const auto selected = static_cast<std::size_t>(synthesizer_.selectedTrack());
  const bool hasAudio = selected < status.tracks.size() && status.tracks[selected].hasAudio;
  const bool guard = synthStudioRecordsOrWaits(status);
  const bool captured = synthesizer_.capturedImprint().has_value();
  {
    const QSignalBlocker blocking(imprint_);
    imprint_->setChecked(synthesizer_.imprintEnabled());
  }
  imprint_->setEnabled(captured);
  capture_->setEnabled(hasAudio && !guard && !synthesizer_.studioBusy());
  controls_->setVisible(captured);
  const QSignalBlocker blend(blend_);
  const QSignalBlocker formant(formant_);
  const double shownBlend = std::isfinite(synthesizer_.imprintBlend()) ? synthesizer_.imprintBlend() : 0;
  const double shownFormant = std::isfinite(synthesizer_.imprintFormant()) ? synthesizer_.imprintFormant() : -24;
  blend_->setValue(static_cast<int>(std::lround(std::clamp(shownBlend, 0.0, 1.0) * sliderSteps)));
  formant_->setValue(static_cast<int>(std::lround(std::clamp(shownFormant, -24.0, 24.0) / 24.0 * sliderSteps)));
}

}  // namespace Orvanta
