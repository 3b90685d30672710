#pragma once
// The instrument designer: every change of the synthesizer's sound from the
// editor, the assistant or generation goes through it. It takes the sound in
// force with the live effect chain, applies an edit or a generated sound,
// validates the design and only then hands it to the synthesizer, keeping
// the last 32 sounds for undo and one for A/B comparison.
//
// Owner: the synthesizer service (its host), which outlives it or detaches
// itself first. Thread: main thread only. Failures: a refused edit leaves
// sound, undo and alternate as they were and says so in message().
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <QUuid>
#include <atomic>
#include <expected>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/interfaces/synth/SynthInstrumentDesigning.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// What the designer reaches of the synthesizer.
class SynthDesignerHost {
 public:
  virtual ~SynthDesignerHost() = default;
  virtual SynthParameters designerParameters() const = 0;
  // Sets the whole sound; the designer has validated it.
  virtual void applyDesignerParameters(const SynthParameters& parameters) = 0;
  // The chain now in the engine, knob changes included.
  virtual std::vector<SynthPedalSettings> liveEffects() const = 0;
  // The studio works, or a track records or waits to record.
  virtual bool studioLocksSound() const = 0;
  virtual bool expandedFeaturesActive() const = 0;
  virtual bool showsTracks() const = 0;
  // The synthesizer runs, so a sample may be recorded.
  virtual bool acceptsRecording() const { return false; }
  // Frees the input before a sample is recorded.
  virtual void stopMicrophone() {}
  // The generated visualizer, which the sound commands also set.
  virtual SynthGeneratedVisualizer designerVisualizer() const { return SynthGeneratedVisualizer::terrain; }
  virtual SynthAbstractExpression designerExpression() const { return SynthAbstractExpression::soundDriven; }
  virtual void setDesignerVisualizer(SynthGeneratedVisualizer, SynthAbstractExpression) {}
  // Keeps the procedural-effects choice for the next launch.
  virtual void rememberRandomizeEffects(bool) {}
};

class SynthSampleRecorder;
class SynthInstrumentDesigner;

// A value of the designer that views show: writing a different value tells
// them through the designer's changed(), an equal one is stored silently.
// Reads as the value itself.
template <typename Value>
class SynthDesignerValue {
 public:
  SynthDesignerValue(SynthInstrumentDesigner& owner, Value value) : owner_(owner), value_(std::move(value)) {}
  SynthDesignerValue(const SynthDesignerValue&) = delete;
  SynthDesignerValue& operator=(const SynthDesignerValue&) = delete;
  SynthDesignerValue& operator=(const Value& value);
  operator const Value&() const { return value_; }
  const Value& value() const { return value_; }

 private:
  SynthInstrumentDesigner& owner_;
  Value value_;
};

// Where a number or flag edit writes: a field reached from the design.
template <typename Value>
using SynthDesignField = std::function<Value&(SynthSoundDesign&)>;

// A save or open panel: the chosen path, none when cancelled.
using SynthPackageChooser = std::function<QCoro::Task<std::optional<std::filesystem::path>>()>;

class SynthInstrumentDesigner final : public QObject, public SynthInstrumentDesigning {
  Q_OBJECT

 public:
  static inline const QString invalidMessage = QStringLiteral("Invalid sound settings.");
  static inline const QString generatedMessage =
      QStringLiteral("Sound generated locally. Play the keyboard to audition it.");
  static inline const QString savedMessage = QStringLiteral("Sound saved with its sample.");
  static inline const QString openedMessage = QStringLiteral("Sound opened.");
  static inline const QString sampleReadyMessage =
      QStringLiteral("Sample ready. Blend it with the instrument and play the keyboard.");
  static inline const QString rootAppliedMessage =
      QStringLiteral("Estimated root applied. Check by ear and adjust if needed.");
  static inline const QString noPitchMessage = QStringLiteral("No stable pitch found. Set the root note manually.");
  static inline const QString recordingMessage =
      QStringLiteral("Recording the system input. Stops automatically after eight seconds.");
  static inline const QString proposedPackageName = QStringLiteral("My Sound.orvansound");
  static constexpr std::size_t undoLimit = 32;

  explicit SynthInstrumentDesigner(QObject* parent = nullptr);
  ~SynthInstrumentDesigner() override;

  // None: the service is gone and every operation does nothing.
  void setHost(SynthDesignerHost* host);
  SynthDesignerHost* host() const { return host_; }

  // SynthInstrumentDesigning.
  bool expandedFeaturesActive() const override;
  bool showsTracks() const override;
  // The wallpaper's shuffle: a generation with that seed.
  void generateSound(std::int64_t seed) override;
  bool hasSynthesizer() const override { return host_ != nullptr; }
  SynthParameters currentParameters() const override;
  bool canUndo() const override { return !undo_.empty(); }
  bool hasAlternate() const override { return alternate_.has_value(); }
  SynthGenerationChoices generationChoices() const override;
  void setGenerationChoices(const SynthGenerationChoices& choices) override;
  std::expected<void, QString> generateFromChoices(std::optional<std::uint64_t> explicitSeed) override;
  SynthGeneratedVisualizer generatedVisualizer() const override;
  SynthAbstractExpression abstractExpression() const override;
  void setVisualizer(SynthGeneratedVisualizer mode, SynthAbstractExpression expression) override;

  // The generation choices and locks. The procedural-effects switch is
  // remembered for the next launch when set through setGenerationChoices().
  SynthDesignerValue<QString> family{*this, QStringLiteral("Unrestricted")};
  SynthDesignerValue<double> character{*this, 0.5};
  SynthDesignerValue<double> movement{*this, 0.55};
  SynthDesignerValue<double> attackCharacter{*this, 0.35};
  SynthDesignerValue<double> roughness{*this, 0.25};
  SynthDesignerValue<bool> randomizeEffects{*this, false};
  SynthDesignerValue<bool> lockSound{*this, false};
  SynthDesignerValue<bool> lockEffects{*this, false};
  SynthDesignerValue<bool> lockPerformance{*this, true};
  SynthDesignerValue<bool> lockSample{*this, true};
  // Sample work in progress; they lock the sound.
  SynthDesignerValue<bool> busy{*this, false};
  SynthDesignerValue<bool> recording{*this, false};
  // Where a file import starts, and whether it keeps two channels.
  SynthDesignerValue<double> importStart{*this, 0.0};
  SynthDesignerValue<bool> preserveStereo{*this, false};
  // The sound drawer's state, shared by every view of this designer and
  // not kept between launches.
  SynthDesignerValue<bool> expanded{*this, false};
  SynthDesignerValue<QString> editorPage{*this, QStringLiteral("Generate")};
  // Called with the seed after a generation whose design has a source.
  std::function<void(std::uint64_t)> didGenerate;

  std::uint64_t seed() const { return seed_; }
  void setSeed(std::uint64_t seed);
  const std::optional<QString>& message() const { return message_; }
  // A message of the service's (a full note generator) on the message line.
  void showMessage(const QString& text) { setMessage(text); }
  const std::vector<SynthParameters>& undoList() const { return undo_; }
  const std::optional<SynthParameters>& alternate() const { return alternate_; }
  // The preview of the current design's sample.
  const std::vector<float>& samplePeaks() const { return samplePeaks_; }
  double sampleDuration() const { return sampleDuration_; }
  double recordingSeconds() const { return recordingSeconds_; }
  double recordingLevel() const { return recordingLevel_; }
  // Set by a generation while the instrument shows expanded, else cleared.
  const std::optional<qint64>& generationTime() const { return generationTime_; }

  bool isLocked() const override;
  SynthSoundDesign currentDesign() const override;
  std::vector<SynthPedalSettings> liveEffects() const override;

  // The sound in force with `edit` applied to its design (the live chain in
  // it), validated, then committed with undo.
  void applyDesign(const std::function<void(SynthSoundDesign&)>& edit);
  // A studio effect change: held by no lock, since a running take records
  // it as automation.
  void applyEffectEdit(const std::function<void(SynthSoundDesign&)>& edit);
  // Invalid designs are dropped silently: callers that answer validate first.
  void commit(const SynthParameters& parameters, bool recordUndo) override;
  void undoLastChange() override;
  void compareAlternate() override;
  // A new sound from the choices: a variation of the sound in force or a
  // fresh one, from `explicitSeed` or the next seed. False when nothing was
  // committed (locked, or the generated sound is not valid: the message).
  bool generate(bool variation, std::optional<std::uint64_t> explicitSeed = std::nullopt);
  // Drops undo and alternate (another track chosen, a song made).
  void clearHistory();

  // Sound packages through the panels the host gives; the file work runs
  // on a worker while the designer is busy. Nothing while locked or
  // without a panel; the outcome is the message.
  void setSavePanel(SynthPackageChooser chooser) { savePanel_ = std::move(chooser); }
  void setOpenPanel(SynthPackageChooser chooser) { openPanel_ = std::move(chooser); }
  bool hasPackagePanels() const { return savePanel_ && openPanel_; }
  QCoro::Task<void> saveSoundPackage();
  QCoro::Task<void> openSoundPackage();

  // Samples. The panel gives one audio file. An import decodes and stores
  // on a worker while the designer is busy; a newer request or a cancel
  // makes a late result change nothing.
  void setSampleFilePanel(SynthPackageChooser chooser) { sampleFilePanel_ = std::move(chooser); }
  bool hasSampleFilePanel() const { return static_cast<bool>(sampleFilePanel_); }
  QCoro::Task<void> chooseSampleFile();
  // `removingSource`: the file is a recording, removed once imported.
  QCoro::Task<void> importSample(std::filesystem::path path, double start, bool stereo, bool removingSource);
  // Ends a running import or estimate at once; nothing else.
  void cancelSampleWork();
  // Eight seconds of the default input into a private temporary file,
  // imported once it stops; the meter follows the synthesizer's timer.
  void startSampleRecording();
  QCoro::Task<void> stopSampleRecording();
  void updateRecordingMeter();
  // Cancels sample work and drops a recording in progress.
  void abortSampleCapture();
  // Peaks and duration of the current design's sample, loaded on a worker.
  QCoro::Task<void> refreshSamplePreview();
  QCoro::Task<void> estimateSampleRoot();

  // One value of the design.
  void editDesign(const SynthDesignField<double>& field, double value);
  void editSource(double SynthProceduralSource::*field, double value);
  void editArticulation(double SynthProceduralSource::Articulation::*field, double value);
  void editJourney(double SynthProceduralSource::Journey::*field, double value);
  void editDesignFlag(const SynthDesignField<bool>& field, bool value);
  void editChordIntervals(std::vector<std::int64_t> intervals);

  // The editor's named edits.
  void setSourceStructure(SynthProceduralSource::Structure structure);
  void addModulationRoute();
  void resetSynthesis();
  void setLFOShape(SynthModulationShape shape, bool first);
  void setLFOBeats(double beats, bool first);
  void setSampleMode(SynthFusionMode mode);
  void setSampleRoot(std::int64_t root);
  void removeSample();
  void addEffect(SynthPedalKind kind);
  void setChainBypassed(bool bypassed);
  void setChord(SynthChordKind chord);
  void setChordInversion(std::int64_t inversion);
  void setChordSpread(std::int64_t spread);
  void setScaleRoot(std::int64_t root);
  void setArpPattern(SynthArpPattern pattern);
  void setArpBeats(double beats);
  void setArpOctaves(std::int64_t octaves);
  void setArpStepCount(std::int64_t count);
  void cycleArpStep(std::int64_t index);

 signals:
  // Any value a view shows changed: a choice, a lock, the drawer's state,
  // sample work, the seed, message, undo, alternate or generation time.
  void changed();

 private:
  void setMessage(const QString& text);

  SynthDesignerHost* host_ = nullptr;
  std::uint64_t seed_ = 1;
  std::optional<QString> message_;
  std::vector<SynthParameters> undo_;
  std::optional<SynthParameters> alternate_;
  std::optional<qint64> generationTime_;
  SynthPackageChooser savePanel_;
  SynthPackageChooser openPanel_;
  SynthPackageChooser sampleFilePanel_;
  std::vector<float> samplePeaks_;
  double sampleDuration_ = 0;
  // The current request: replaced by each new one and by a cancel.
  QUuid request_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  QUuid previewRequest_;
  std::unique_ptr<SynthSampleRecorder> recorder_;
  double recordingSeconds_ = 0;
  double recordingLevel_ = 0;
};

template <typename Value>
SynthDesignerValue<Value>& SynthDesignerValue<Value>::operator=(const Value& value) {
  if (value_ == value) return *this;
  value_ = value;
  emit owner_.changed();
  return *this;
}

}  // namespace Orvanta
