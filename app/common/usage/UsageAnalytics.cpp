/*
 * Counts module use into a journal of daily reports and uploads those of past days while sharing
 * is on. Probe widgets fill their parents and tell which modules are on screen; a one-minute timer
 * turns that into visible and active minutes, and an application-wide event filter turns presses
 * into interactions. Counting needs both enabled_ and started_, so events before
 * applicationDidLaunch are dropped. The journal lives in memory, is saved to the defaults, and
 * loses a report once its upload is accepted.
 */
#include "app/common/usage/UsageAnalytics.h"

#include "app/common/usage/AccessibilityHidden.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSysInfo>
#include <QTimeZone>

#include <set>

#include "app/platform/settings/UserDefaults.h"
#include "app/common/usage/UsageUpload.h"

namespace Orvanta {

namespace {

QLatin1StringView metricName(std::size_t index) {
  const auto name = usageModuleMetricNames[index];
  return QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()));
}

// The position in usageModuleMetricNames decides the meaning here: reordering that list would swap
// the counters without any compile error.
const QLatin1StringView visibleMinutes = metricName(0);
const QLatin1StringView activeMinutes = metricName(1);
const QLatin1StringView interaction = metricName(2);

// Three groups of one to three digits, as `^\d{1,3}\.\d{1,3}\.\d{1,3}$`
// matched them (ASCII digits, a final newline let through), without the
// pattern's compile on the way to the first column.
bool isThreePartVersion(QStringView version) {
  if (version.endsWith(u'\n')) version.chop(1);
  int groups = 0;
  int digits = 0;
  for (const QChar character : version) {
    if (character >= u'0' && character <= u'9') {
      if (++digits > 3) return false;
    } else if (character == u'.' && digits > 0 && groups < 2) {
      ++groups;
      digits = 0;
    } else {
      return false;
    }
  }
  return groups == 2 && digits > 0;
}

}  // namespace

UsageProbeView::UsageProbeView(DesktopModule module, UsageAnalytics* recorder, QWidget* parent)
    : QWidget(parent), module_(module) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // Nothing a reader should meet: it only measures.
  hideNewWidgetFromAccessibility(*this);
  if (recorder) recorder->registerProbe(this);
  if (parent) {
    // No layout manages the probe here, so it follows its parent's size through this filter.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
}

bool UsageProbeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

UsageProbeView* attachUsageProbe(UsageRecording* recorder, DesktopModule module, QWidget* parent) {
  auto* usage = dynamic_cast<UsageAnalytics*>(recorder);
  // Another kind of recorder, or none, gets no probe, so callers must expect null.
  if (!usage) return nullptr;
  auto* probe = new UsageProbeView(module, usage, parent);
  probe->lower();
  return probe;
}

namespace {
std::function<bool(QWindow*)>& usageWindowCoverage() {
  static std::function<bool(QWindow*)> answer;
  return answer;
}
}  // namespace

void setUsageWindowCoverage(std::function<bool(QWindow* window)> answer) { usageWindowCoverage() = std::move(answer); }

bool UsageProbeView::countsAsVisible() const {
  const QWidget* top = window();
  // isVisible() stays true for a widget that is clipped away or in a minimized window, hence the
  // further checks on the region and the top-level window.
  if (!isVisible() || visibleRegion().isEmpty() || !top || !top->isVisible() || top->isMinimized()) return false;
  const auto& covered = usageWindowCoverage();
  // Without an installed answer, or before the window has a native handle, the window counts as
  // uncovered.
  return !(covered && top->windowHandle() && covered(top->windowHandle()));
}

UsageAnalytics::UsageAnalytics(UserDefaults& defaults, std::optional<QUrl> endpoint, const QString& version,
                               std::int64_t osMajor, Now now)
    : defaults_(defaults),
      now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })),
      osMajor_(osMajor),
      endpoint_(std::move(endpoint)) {
  // A version such as "1.2" or "1.2.3-beta" is reported as "0.0.0".
  version_ = isThreePartVersion(version) ? version : QStringLiteral("0.0.0");
  lastTick_ = now_();
  lastSave_ = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
  // A time in the distant past makes the first upload due at once.
  nextUpload_ = lastSave_;
  enabled_ = defaults_.boolValue(sharingKey);
  timer_.setInterval(60 * 1000);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &UsageAnalytics::tick);
  if (enabled_) {
    // Absent, oversized or unreadable data leaves the journal empty; it stays
    // stored until the next save replaces it.
    if (const auto data = defaults_.data(journalKey)) {
      if (auto journal = decodeUsageJournal(*data)) journal_ = std::move(*journal);
    }
    journal_.prune(now_());
  }
}

UsageAnalytics::~UsageAnalytics() {
  if (recording_) qApp->removeEventFilter(this);
}

std::int64_t UsageAnalytics::currentOSMajor() {
  const QString kernel = QSysInfo::kernelVersion();
  bool ok = false;
  // This is the kernel's major number, which need not be the system's marketing version:
  // "10.0.19045" gives 10, and text that is no number gives 0.
  const auto major = kernel.section(u'.', 0, 0).toLongLong(&ok);
  return ok ? major : 0;
}

void UsageAnalytics::applicationDidLaunch() {
  if (started_) return;
  started_ = true;
  if (enabled_) startRecording();
}

void UsageAnalytics::applicationWillTerminate() {
  if (!started_) return;
  // Saving comes first, while the journal is still being kept; removing the running flag then
  // tells the next start that this run ended in order.
  save();
  defaults_.removeObject(runningKey);
  stopRecording();
  started_ = false;
}

void UsageAnalytics::record(const UsageEvent& event, const QDateTime& at) {
  if (enabled_ && started_) journal_.count(event, at, version_, osMajor_);
}

void UsageAnalytics::setEnabled(bool value) {
  if (value == enabled_) return;
  // Changed before anything else, because record() and save() test it: on switching off, nothing
  // can write the journal back after clearUnsent() removes it.
  enabled_ = value;
  defaults_.set(sharingKey, DefaultsValue(value));
  if (value) {
    if (started_) startRecording();
  } else {
    stopRecording();
    clearUnsent();
    defaults_.removeObject(runningKey);
  }
  Q_EMIT enabledChanged(value);
}

void UsageAnalytics::clearUnsent() {
  // A new generation makes a late upload callback return before it touches the journal or saves it
  // again.
  generation_ = QUuid::createUuid();
  cancelUpload();
  journal_.reports.clear();
  recentInput_.clear();
  lastInteraction_.clear();
  defaults_.removeObject(journalKey);
}

QString UsageAnalytics::previewText() {
  journal_.prune(now_());
  return usageJournalPreviewText(journal_);
}

void UsageAnalytics::registerProbe(UsageProbeView* probe) {
  if (probe) probes_.insert(probe->id(), probe);
}

void UsageAnalytics::startRecording() {
  if (recording_) stopRecording();
  const QDateTime now = now_();
  // A flag still set means the last recorded run never reached applicationWillTerminate() or a
  // switch-off. It must be read before the next line sets it for this run.
  if (defaults_.boolValue(runningKey)) record(UsageEvent::unexpectedExit(), now);
  defaults_.set(runningKey, DefaultsValue(true));
  record(UsageEvent::launch(), now);
  save();
  lastTick_ = now;
  qApp->installEventFilter(this);
  timer_.start();
  recording_ = true;
  uploadIfDue();
}

void UsageAnalytics::stopRecording() {
  timer_.stop();
  if (recording_) qApp->removeEventFilter(this);
  recording_ = false;
  suspensionReasons_.clear();
  generation_ = QUuid::createUuid();
  cancelUpload();
}

void UsageAnalytics::save() {
  if (!enabled_) return;
  const QDateTime now = now_();
  journal_.prune(now);
  // If encoding fails, the previously stored journal stays, and lastSave_ still moves on, so the
  // periodic save waits its full interval again.
  if (const auto data = encodeUsageJournal(journal_)) defaults_.set(journalKey, DefaultsValue(*data));
  lastSave_ = now;
}

void UsageAnalytics::suspend(const QString& reason) {
  suspensionReasons_.insert(reason);
  save();
}

void UsageAnalytics::resume(const QString& reason) {
  suspensionReasons_.remove(reason);
  // The suspended time must not count as a gap or as use: the tick clock restarts here, and a
  // press from before the suspension cannot make the next minute active.
  lastTick_ = now_();
  recentInput_.clear();
}

void UsageAnalytics::tick() {
  const QDateTime now = now_();
  journal_.prune(now);
  // Probes die with their parent widgets and leave null entries, which must go before the loop
  // below dereferences them.
  probes_.removeIf([](const auto& entry) { return entry.value().isNull(); });
  // A tick stands for one minute and is not made up later: after 61 seconds it counts one, after
  // 200 seconds (a sleeping machine, say) it counts none.
  if (suspensionReasons_.isEmpty() && lastTick_.secsTo(now) <= 90) {
    // A set, so a module with several visible probes still gets one minute per tick.
    std::set<DesktopModule> visible;
    for (const auto& probe : std::as_const(probes_)) {
      if (probe->countsAsVisible()) visible.insert(probe->module());
    }
    for (auto module : visible) {
      record(UsageEvent::module(module, visibleMinutes), now);
      const auto input = recentInput_.constFind(module);
      // A press 50 seconds before this tick makes the minute active; by the following tick it is
      // about 110 seconds old and no longer does.
      if (input != recentInput_.cend() && input.value().secsTo(now) <= 60) {
        record(UsageEvent::module(module, activeMinutes), now);
      }
    }
  }
  if (lastSave_.secsTo(now) >= 300) save();
  uploadIfDue();
  lastTick_ = now;
}

void UsageAnalytics::handleMouseDown(QWidget* window, const QPoint& globalPosition) {
  if (!enabled_ || !suspensionReasons_.isEmpty() || !window) return;
  const QDateTime now = now_();
  std::set<DesktopModule> hit;
  for (const auto& probe : std::as_const(probes_)) {
    // Presses arrive between ticks, so an entry may be null here before tick() has removed it.
    if (!probe || probe->window() != window || !probe->countsAsVisible()) continue;
    if (probe->visibleRegion().contains(probe->mapFromGlobal(globalPosition))) hit.insert(probe->module());
  }
  for (auto module : hit) {
    recentInput_.insert(module, now);
    const auto last = lastInteraction_.constFind(module);
    // The time is stored only when a press counts, so steady clicking still adds up: presses at 0,
    // 6 and 12 seconds count at 0 and 12.
    if (last == lastInteraction_.cend() || last.value().secsTo(now) >= 10) {
      record(UsageEvent::module(module, interaction), now);
      lastInteraction_.insert(module, now);
    }
  }
}

bool UsageAnalytics::eventFilter(QObject* watched, QEvent* event) {
  // Only presses that reach one of the application's own widgets are seen;
  // the event is never consumed.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
      handleMouseDown(static_cast<QWidget*>(watched)->window(), mouse->globalPosition().toPoint());
    }
  }
  return false;
}

void UsageAnalytics::cancelUpload() { upload_.reset(); }

void UsageAnalytics::uploadIfDue() {
  // A held upload_ means one is still running, so at most one is in flight.
  if (!enabled_ || !endpoint_ || upload_) return;
  const QDateTime now = now_();
  if (now < nextUpload_) return;
  const QString today = UsageReport::dayString(now);
  // Today's report is still taking counts, so only one from an earlier day is chosen, the first in
  // journal order.
  const auto report =
      std::find_if(journal_.reports.cbegin(), journal_.reports.cend(), [&](const auto& r) { return r.day < today; });
  if (report == journal_.reports.cend()) return;
  const QByteArray body = encodeUsageReport(*report);
  if (body.isEmpty()) return;
  // Set before the outcome is known, so a refused upload also waits an hour. With three past days
  // waiting, the third goes two hours after the first at the earliest.
  nextUpload_ = now.addSecs(3600);
  const QUuid sentID = report->id;
  const QUuid generation = generation_;
  QPointer<UsageAnalytics> self(this);
  upload_ = std::make_unique<UsageUpload>(*endpoint_, body, [self, sentID, generation](bool accepted) {
    if (!self || self->generation_ != generation) return;
    if (accepted) {
      // Found by its id, since pruning may have moved or removed reports while the upload ran. A
      // refused report stays in the journal for a later try.
      std::erase_if(self->journal_.reports, [&](const UsageReport& r) { return r.id == sentID; });
      self->save();
    }
    // Called from the upload's own event: it goes at the next turn.
    self->upload_.release()->deleteLater();
  }, uploadLimits);
}

}  // namespace Orvanta
