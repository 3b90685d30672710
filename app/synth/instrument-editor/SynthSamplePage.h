#pragma once
// The sound drawer's Sample page: import with its start and stereo options,
// and, while the design holds a sample, its name, waveform, length, fusion
// mode, blend, root note with its estimate, tuning, trim, flags, envelope
// and removal. Rows update in place; the section shows or hides with the
// sample.
//
// Owner: the sound drawer. Thread: main thread.
#include <QWidget>

#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Orvanta {

class SynthDesignToggle;
class SynthDesignValueRow;
class SynthInstrumentDesigner;
class SynthTitledStepper;

// The sample's peaks as vertical lines about the centre, in the accent colour.
class SynthSampleWaveform : public QWidget {
  Q_OBJECT
 public:
  explicit SynthSampleWaveform(QWidget* parent = nullptr);
  void setPeaks(std::vector<float> peaks);
  const std::vector<float>& peaks() const { return peaks_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<float> peaks_;
};

class SynthSamplePage : public QWidget {
  Q_OBJECT
 public:
  explicit SynthSamplePage(SynthInstrumentDesigner& designer, QWidget* parent = nullptr);

  void refresh();

  SynthDesignValueRow* row(const QString& title) const;
  SynthDesignToggle* toggle(const QString& title) const;
  QPushButton* importButton() const { return import_; }
  QPushButton* recordButton() const { return record_; }
  QLabel* recordingTime() const { return recordingTime_; }
  QProgressBar* levelBar() const { return level_; }
  QPushButton* cancelButton() const { return cancel_; }
  QProgressBar* spinner() const { return spinner_; }
  QWidget* importOptions() const { return options_; }
  QLineEdit* startField() const { return start_; }
  QCheckBox* stereoBox() const { return stereo_; }
  QWidget* sampleSection() const { return section_; }
  QLabel* nameLabel() const { return name_; }
  SynthSampleWaveform* waveform() const { return waveform_; }
  QLabel* durationLabel() const { return duration_; }
  QComboBox* fusionPicker() const { return fusion_; }
  SynthTitledStepper* rootStepper() const { return root_; }
  QPushButton* estimateButton() const { return estimate_; }
  QPushButton* removeButton() const { return remove_; }

 private:
  SynthDesignValueRow* addRow(const QString& title, double low, double high, double& (*field)(SynthSoundDesign&));

  SynthInstrumentDesigner& designer_;
  std::vector<SynthDesignValueRow*> rows_;
  std::vector<SynthDesignToggle*> toggles_;
  QPushButton* import_;
  QPushButton* record_;
  QLabel* recordingTime_;
  QProgressBar* level_;
  QProgressBar* spinner_;
  QPushButton* cancel_;
  QWidget* options_;
  QLineEdit* start_;
  QCheckBox* stereo_;
  QWidget* section_;
  QLabel* name_;
  SynthSampleWaveform* waveform_;
  QLabel* duration_;
  QComboBox* fusion_;
  SynthTitledStepper* root_;
  QPushButton* estimate_;
  QPushButton* remove_;
};

}  // namespace Orvanta
