#pragma once
// The live engine of one installed module's `native` component: a race on a
// rally session of its own, or an instrument on a synthesizer of its own made
// at activation and dropped at deactivation, with the definition's behaviour
// program beside it. Both sit on a settings store of the runtime's own
// ("io.orvanta.creator.transient.<identity>") in a temporary folder removed
// with the runtime, with persistence off: nothing a created module does
// reaches the application's own rally or synthesizer settings.
//
// Every start passes the same gates (not active, not preparing, no thermal
// pressure, the owner's permission); every stop is `deactivate`. An
// instrument's preparation carries an id: one that finds a newer id was
// overtaken and changes nothing. Parameter changes are all-or-nothing sets.
//
// Observed: `changed()` after parameters, rally, synthesizer, notice or
// preparing change (only on a real change).
// Owner: the creator's model (shared), the native module view.
// Thread: main thread only; callbacks and tasks hold it through QPointer.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/interfaces/created-modules/ModuleCreatedRuntimes.h"
#include "app/native-engines/ModuleNativeEngine.h"
#include "app/native-engines/ModuleNativeState.h"
#include "core/TemperatureSample.h"

namespace Orvanta {

class Clock;
class ClockTimer;
class ModuleProgramRuntime;
class RallySession;
class SynthesizerService;
class UserDefaults;

struct ModuleNativeLiveOptions {
  // Tap releases and telemetry; the system's by default.
  std::shared_ptr<Clock> clock;
  // The process's thermal state; nominal by default.
  std::function<KestrelwoodCore::SystemThermalState()> thermalState;
  // Tests: in place of the synthesizer's studio command (the answer's text or
  // the error's).
  std::function<QCoro::Task<std::expected<QString, QString>>(SynthesizerService&, nlohmann::ordered_json arguments)>
      writeTrack;
};

inline const QString nativeCombinationNotice =
    QStringLiteral("These settings cannot be combined. Adjust vehicle dimensions or player count.");
inline const QString nativeUnusableSoundNotice =
    QStringLiteral("The saved sound cannot be played. The instrument plays its own sound instead.");

class ModuleNativeLive final : public QObject, public ModuleNativeRuntime {
  Q_OBJECT

 public:
  // `definition` has passed `validate`; a state that does not fit it is
  // ignored. `section`: the recipe's JSON it was decoded from, which the
  // creator's model compares (its coding by default).
  ModuleNativeLive(ModuleNativeEngine definition, std::optional<ModuleNativeState> state,
                   ModuleNativeLiveOptions options = {}, std::optional<nlohmann::json> section = std::nullopt);
  ~ModuleNativeLive() override;

  // ModuleNativeRuntime.
  const nlohmann::json& definition() const override { return definitionJSON_; }
  void stop() override { deactivate(); }
  std::expected<nlohmann::json, QString> savedState() const override;
  void setActivation(std::function<bool()> activate) override { activate_ = std::move(activate); }

  const ModuleNativeEngine& engine() const { return definition_; }
  const std::vector<ModuleNativeEngine::Parameter>& parameters() const { return parameters_; }
  RallySession* rally() const { return rally_.get(); }
  SynthesizerService* synthesizer() const { return synthesizer_; }
  ModuleProgramRuntime* behavior() const { return behavior_.get(); }
  const QString& notice() const { return notice_; }
  bool preparing() const { return preparing_; }
  const QUuid& identity() const { return identity_; }
  const std::shared_ptr<Clock>& clock() const { return options_.clock; }
  UserDefaults& transientDefaults() const { return *defaults_; }
  const std::optional<SynthParameters>& pausedSound() const { return pausedSound_; }
  const std::optional<QByteArray>& cachedSound() const { return cachedSound_; }

  bool isActive() const;
  void activate();
  void deactivate();

  // The parameters as they would be saved: with a synthesizer, its tempo and
  // octave in "bpm" and "octave".
  std::vector<ModuleNativeEngine::Parameter> currentParameters() const;
  std::expected<ModuleNativeState, ModuleCreatorError> makeState() const;

  double value(std::string_view id) const;
  void setValue(double value, std::string_view id);
  void apply(const std::map<std::string, double, std::less<>>& changes);
  void syncBindings();
  void perform(const ModuleNativeEngine::Button& button);
  void reset();

  // Instruments: notes 21 to 108 while the synthesizer plays.
  void setNote(int note, bool down);
  // The note, released 0.25 s later (a second tap restarts the wait).
  void tapNote(int note);

 Q_SIGNALS:
  void changed();

 private:
  using Setups = std::vector<Rally::RallySetup>;
  ModuleNativeEngine withParameters(const std::vector<ModuleNativeEngine::Parameter>& parameters) const;
  void setParameters(std::vector<ModuleNativeEngine::Parameter> parameters);
  void setNotice(const QString& notice);
  void setPreparing(bool preparing);
  void deliver(std::string_view event);
  void writeVariable(std::string_view variable, double value);

  // Racing.
  void configureRace(const std::optional<Setups>& vehicles);
  bool allowRaceStart();
  void raceDidStart();
  void raceDidProgress();
  void raceDidReset();
  std::optional<double> raceValue(std::string_view id) const;
  std::vector<ModuleNativeEngine::Parameter> refreshedFromRace(std::vector<ModuleNativeEngine::Parameter> p) const;

  // Instruments.
  void configureInstrument();
  QCoro::Task<void> prepare(QPointer<SynthesizerService> synthesizer, QUuid id);
  void finishPreparation(const QUuid& id);
  void applySound(std::string_view id, double value);
  std::optional<double> soundValue(std::string_view id) const;
  void dropSynthesizer();

  ModuleNativeEngine definition_;
  nlohmann::json definitionJSON_;
  ModuleNativeLiveOptions options_;
  QUuid identity_ = QUuid::createUuid();
  QTemporaryDir folder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::vector<ModuleNativeEngine::Parameter> parameters_;
  std::unique_ptr<RallySession> rally_;
  SynthesizerService* synthesizer_ = nullptr;
  std::unique_ptr<ModuleProgramRuntime> behavior_;
  QString notice_;
  bool preparing_ = false;
  std::function<bool()> activate_;
  std::optional<QByteArray> cachedSound_;
  std::optional<SynthParameters> pausedSound_;
  double nextCheckpoint_ = 0;
  bool reportedFinish_ = false;
  QUuid preparationID_ = QUuid::createUuid();
  std::map<int, std::unique_ptr<ClockTimer>> noteReleases_;
  double lastTelemetryPublication_ = 0;
  bool applyingConfiguration_ = false;
};

// The creator's maker: a runtime for a definition that decodes and
// validates, restored from a saved state that decodes and fits; else none.
std::shared_ptr<ModuleNativeRuntime> makeModuleNativeRuntime(const nlohmann::json& definition,
                                                             const std::optional<nlohmann::json>& savedState,
                                                             ModuleNativeLiveOptions options = {});

}  // namespace Orvanta
