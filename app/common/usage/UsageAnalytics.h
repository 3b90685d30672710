#pragma once
// The one recorder of opt-in usage reports: the user's choice, the day
// journal, the minute tick over the probes of visible module areas, the
// click monitor, and the upload of finished days.
// Owner: the application (one per process). Thread: main thread only.
// Nothing here reports a failure to the user.
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/common/usage/UsageUpload.h"
#include "app/common/DesktopModule.h"
#include "app/common/usage/UsageJournal.h"
#include "app/common/UsageRecording.h"

class QWindow;

namespace Orvanta {

class UserDefaults;
class UsageAnalytics;

// Whether other windows cover a window completely: the desktop's estimate,
// installed by the application delegate (X11 reports no occlusion). Without
// one no window counts as covered; an empty answer removes it.
void setUsageWindowCoverage(std::function<bool(QWindow* window)> answer);

// Sits behind a module's content and follows its parent's size; the tick and
// the click monitor look at it. It never takes clicks. Registers with the
// recorder it is given.
class UsageProbeView final : public QWidget {
  Q_OBJECT

 public:
  UsageProbeView(DesktopModule module, UsageAnalytics* recorder, QWidget* parent = nullptr);
  const QUuid& id() const { return id_; }
  DesktopModule module() const { return module_; }
  void setModule(DesktopModule module) { module_ = module; }
  // Shown, with a non-empty visible area, in a shown window that is not
  // minimised nor covered by other windows.
  bool countsAsVisible() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QUuid id_ = QUuid::createUuid();
  DesktopModule module_;
};

// A probe for `module` behind the rest of `parent`'s children, when the
// recorder is the usage recorder (else none).
UsageProbeView* attachUsageProbe(UsageRecording* recorder, DesktopModule module, QWidget* parent);

class UsageAnalytics final : public QObject, public UsageRecording {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

 public:
  static inline const QString sharingKey = QStringLiteral("privacy.usageSharing.v1");
  static inline const QString journalKey = QStringLiteral("privacy.usageJournal.v1");
  static inline const QString runningKey = QStringLiteral("privacy.usageRunning.v1");

  using Now = std::function<QDateTime()>;

  // `version` not of the form N.N.N becomes "0.0.0". Without an endpoint
  // reports are kept but never sent. `defaults` must outlive the recorder.
  UsageAnalytics(UserDefaults& defaults, std::optional<QUrl> endpoint, const QString& version,
                 std::int64_t osMajor, Now now = {});
  ~UsageAnalytics() override;

  // The running kernel's major version.
  static std::int64_t currentOSMajor();

  bool enabled() const { return enabled_; }
  const UsageJournal& journal() const { return journal_; }
  bool isUploading() const { return upload_ != nullptr; }
  // The limits each attempt gets; shorter ones serve tests.
  UsageUploadLimits uploadLimits;
  QDateTime nextUpload() const { return nextUpload_; }

  void applicationDidLaunch();
  void applicationWillTerminate();
  void record(const UsageEvent& event, const QDateTime& at) override;
  void setEnabled(bool value);
  void clearUnsent();
  QString previewText();
  void registerProbe(UsageProbeView* probe);

  // Sleep, screen sleep and a switched-out session suspend counting until
  // the same reason is resumed.
  void suspend(const QString& reason);
  void resume(const QString& reason);

  // The minute tick and the click monitor; public so that tests drive them.
  void tick();
  void handleMouseDown(QWidget* window, const QPoint& globalPosition);

 Q_SIGNALS:
  void enabledChanged(bool enabled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startRecording();
  void stopRecording();
  void save();
  void uploadIfDue();
  void cancelUpload();

  UserDefaults& defaults_;
  Now now_;
  bool enabled_ = false;
  UsageJournal journal_;
  bool started_ = false;
  bool recording_ = false;
  QTimer timer_;
  QSet<QString> suspensionReasons_;
  QDateTime lastTick_;
  QDateTime lastSave_;
  QDateTime nextUpload_;
  std::unique_ptr<UsageUpload> upload_;
  QUuid generation_ = QUuid::createUuid();
  QHash<QUuid, QPointer<UsageProbeView>> probes_;
  QMap<DesktopModule, QDateTime> recentInput_;
  QMap<DesktopModule, QDateTime> lastInteraction_;
  QString version_;
  std::int64_t osMajor_;
  std::optional<QUrl> endpoint_;
};

}  // namespace Orvanta
