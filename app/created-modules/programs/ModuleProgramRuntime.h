#pragma once
// The live host of one interactive program: owns its machine, feeds it
// ticks with the held keys, button presses and input changes, publishes the
// numbers to observers (at most every third tick during play), stops play
// on a fault, and pauses the program after three ticks over 0.008 s or three
// frames over 0.016 s in a row, until a reset.
//
// Observed: revision, running, notice, performancePaused; each notifies only
// on a real change. The other fields change silently.
// Owner: the creator's model (one per installed program) or the preview.
// Thread: main thread only. Nothing fails: budget overruns pause, saved
// values that do not fit are dropped.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/interfaces/created-modules/ModuleCreatedRuntimes.h"
#include "app/created-modules/programs/ModuleProgramMachine.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class ModuleProgramRuntime final : public QObject, public ModuleProgramRunning {
  Q_OBJECT
  Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
  Q_PROPERTY(bool performancePaused READ performancePaused NOTIFY performancePausedChanged)

 public:
  static constexpr double tickBudgetSeconds = 0.008;
  static constexpr double frameBudgetSeconds = 0.016;

  // `clock` measures the tick budget (its uptime); the system's by default.
  ModuleProgramRuntime(ModuleProgram program, std::optional<std::vector<double>> savedValues,
                       std::shared_ptr<const Clock> clock = nullptr, QObject* parent = nullptr);

  const ModuleProgramMachine& machine() const { return machine_; }
  // Outside callers (capabilities, engines) drive the same machine.
  ModuleProgramMachine& machine() { return machine_; }

  qint64 revision() const { return revision_; }
  // The program's JSON as it was given, which the creator's model compares.
  const nlohmann::json& program() const override { return programJSON_; }
  // Distinct for every runtime made in this process.
  quint64 serial() const { return serial_; }
  bool running() const override { return running_; }
  void setRunning(bool running) override;
  const QString& notice() const { return notice_; }
  void setNotice(const QString& notice);
  bool performancePaused() const { return performancePaused_; }
  std::int64_t slowTicks() const { return slowTicks_; }
  std::int64_t slowFrames() const { return slowFrames_; }
  std::int64_t tickCount() const { return tickCount_; }
  const std::vector<double>& publishedValues() const { return publishedValues_; }

  // Called after an input change or an event.
  std::function<void()> onChange;

  void reset(bool keepingInputs);
  void setInput(std::string_view variable, double value);
  void send(std::string_view event);
  void publishIfChanged();
  void publish();
  void tick(const ModuleProgramKeys& keys);
  void recordFrame(double durationSeconds);

 Q_SIGNALS:
  void revisionChanged();
  void runningChanged();
  void noticeChanged();
  void performancePausedChanged();

 private:
  friend std::shared_ptr<ModuleProgramRunning> makeModuleProgramRuntime(const nlohmann::json& program);
  void stopPlay() { setRunning(false); }
  void setPerformancePaused(bool paused);
  void afterOperation();
  bool fits(const std::vector<double>& candidate) const;

  std::shared_ptr<const Clock> clock_;
  quint64 serial_;
  nlohmann::json programJSON_;
  ModuleProgramMachine machine_;
  qint64 revision_ = 0;
  bool running_ = false;
  QString notice_;
  bool performancePaused_ = false;
  std::int64_t slowTicks_ = 0;
  std::int64_t slowFrames_ = 0;
  std::int64_t tickCount_ = 0;
  std::vector<double> publishedValues_;
};

// The creator's maker: a runtime for a program that decodes, else none.
std::shared_ptr<ModuleProgramRunning> makeModuleProgramRuntime(const nlohmann::json& program);

}  // namespace Orvanta
