#pragma once
// The observable run of one native world: owns its engine, advances it by
// two 1/60 s steps per tick while running, turns the outcome into a notice,
// and pauses the world after three ticks over 0.008 s or three frames over
// 0.016 s in a row, until a reset.
//
// Observed: running, revision, notice, performancePaused; each notifies
// only on a real change. Owner: the world's view, which makes it with
// itself. Thread: main thread only. Nothing fails.
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

#include "app/created-modules/worlds/ModuleWorldEngine.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class ModuleWorldSession final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(bool performancePaused READ performancePaused NOTIFY performancePausedChanged)

 public:
  static constexpr double tickBudgetSeconds = 0.008;
  static constexpr double frameBudgetSeconds = 0.016;

  // `fallbackSeed` stands in for a world seed of 0; `clock` (its uptime)
  // measures the tick budget, the system's by default.
  ModuleWorldSession(const ModuleWorld& definition, std::int64_t fallbackSeed,
                     std::shared_ptr<const Clock> clock = nullptr, QObject* parent = nullptr);

  ModuleWorldEngine& engine() { return engine_; }
  const ModuleWorldEngine& engine() const { return engine_; }
  bool running() const { return running_; }
  void setRunning(bool running);
  qint64 revision() const { return revision_; }
  // Observers refresh on it, for instance after a tuning.
  void advanceRevision();
  const QString& notice() const { return notice_; }
  bool performancePaused() const { return performancePaused_; }
  std::int64_t slowTicks() const { return slowTicks_; }
  std::int64_t slowFrames() const { return slowFrames_; }
  std::int64_t ticks() const { return ticks_; }

  void tick(const ModuleWorldKeys& keys);
  void recordFrame(double durationSeconds);
  void reset();
  QString winnerNotice(std::int64_t vehicle) const;

 Q_SIGNALS:
  void runningChanged();
  void revisionChanged();
  void noticeChanged();
  void performancePausedChanged();

 private:
  void setNotice(const QString& notice);
  void setPerformancePaused(bool paused);
  void pauseForBudget();

  std::shared_ptr<const Clock> clock_;
  ModuleWorldEngine engine_;
  bool running_ = false;
  qint64 revision_ = 0;
  QString notice_;
  std::int64_t slowTicks_ = 0;
  std::int64_t slowFrames_ = 0;
  std::int64_t ticks_ = 0;
  bool performancePaused_ = false;
};

}  // namespace Orvanta
