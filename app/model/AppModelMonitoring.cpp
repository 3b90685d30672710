// The temperature and metrics tasks, one recorded sample, the shared chip
// read and the temperature history. Blocking reads and the history store run
// on pool threads; their results are stored on the main thread.
#include <QCoreApplication>
#include <QPointer>

#include <utility>

#include "app/model/AppModel.h"
#include "app/model/PendingWork.h"

namespace Orvanta {

namespace {

// Two repeating tasks feed the model: one records a temperature sample with a period of 60
// seconds, the other reads system metrics with a period of 2 seconds. A new sample is stored at
// once, checked for thermal safety, completed with chip temperatures and then appended to the
// history. Slow work is split into a function that uses captured values and a second one that puts
// the result into the model. Completion callbacks link these steps and report the end of a pass.
constexpr double temperaturePeriodSeconds = 60.0;
constexpr double systemMetricsPeriodSeconds = 2.0;

QString historyFailure(const char* format, const KestrelwoodCore::TemperatureHistoryError& error) {
  return QCoreApplication::translate("Orvanta::AppModel", format).arg(QString::fromStdString(error.message()));
}

// Callers may pass an empty function; calling one directly would throw std::bad_function_call.
void complete(const std::function<void()>& completed) {
  if (completed) completed();
}

}  // namespace

void AppModel::startMonitoringTasks() {
  // Posted, so that the first passes see the clock and services installed
  // right after construction.
  QMetaObject::invokeMethod(
      this,
      [this] {
        systemMetricsTask_ = std::make_unique<MonitoringTask>(
            clock_, systemMetricsPeriodSeconds, [this](std::stop_token cancellation, std::function<void()> completed) {
              refreshSystemMetrics(std::move(completed), std::move(cancellation));
            });
        startTemperatureMonitoring(true);
      },
      Qt::QueuedConnection);
}

void AppModel::startTemperatureMonitoring(bool loadingHistory) {
  // The old task is destroyed before its replacement is made, so the two do not exist side by
  // side.
  temperatureTask_.reset();
  // Shared, so that the flag outlives this call and stays the same one if the task's function is
  // copied.
  auto loads = std::make_shared<bool>(loadingHistory);
  temperatureTask_ = std::make_unique<MonitoringTask>(
      clock_, temperaturePeriodSeconds, [this, loads](std::stop_token cancellation, std::function<void()> completed) {
        auto record = [this, cancellation, completed = std::move(completed)]() mutable {
          // Cancellation may have come while the history was loading. No sample is taken then, and
          // completed is not called.
          if (cancellation.stop_requested()) return;
          recordTemperatureSample(std::move(completed), cancellation);
        };
        // True once at most: with loadingHistory set, the first pass loads and then records, and
        // later passes record directly. Recording waits for the load because the load and the
        // append both replace the whole sample list.
        if (std::exchange(*loads, false)) {
          loadTemperatureHistory(std::move(record));
        } else {
          record();
        }
      });
}

void AppModel::recordTemperatureSample(std::function<void()> completed, std::stop_token cancellation) {
  if (!services_.sensor) return complete(completed);
  // This read runs on the calling thread, while the chip read goes to the background. The plain
  // sample is stored and checked first, so thermal safety does not wait for the chips.
  const auto sample = services_.sensor->read(hasActiveSession());
  setLatestSample(sample);
  evaluateThermalSafety(sample);
  refreshChipTemperatures([this, sample, cancellation, completed = std::move(completed)](
                              const KestrelwoodCore::ChipTemperatureReading& chips) mutable {
    // On cancellation the plain sample stays in the model but is not saved to the history.
    if (cancellation.stop_requested()) return;
    auto enriched = sample;
    enriched.cpuCelsius = chips.cpuCelsius;
    enriched.gpuCelsius = chips.gpuCelsius;
    // A newer sample stored meanwhile stays.
    if (latestSample_ && latestSample_->id == sample.id) setLatestSample(enriched);
    // Saved even when a newer sample has become the latest, so a slow chip read does not cost the
    // history an entry.
    appendToTemperatureHistory(enriched, std::move(completed));
  });
}

// For example, 0 and -5 both give 30, while 1 and 90 are used as they stand.
int AppModel::effectiveRetentionDays() const {
  // A stored value below a day (another version's, or a slip) must not empty
  // the history: it keeps the default 30 days.
  return retentionDays_ < 1 ? 30 : retentionDays_;
}

void AppModel::appendToTemperatureHistory(const KestrelwoodCore::TemperatureSample& sample,
                                          std::function<void()> completed) {
  auto store = services_.historyStore;
  if (!store) return complete(completed);
  runInBackground(
      this,
      [store, sample, days = effectiveRetentionDays(), now = clock_->wallNow()] {
        return store->append(sample, days, now);
      },
      [this, completed = std::move(completed)](const auto& appended) {
        if (appended) {
          // The list returned by the store replaces the model's list; after a failure the model
          // keeps the one it had.
          setSamples(*appended);
        } else {
          setErrorMessage(historyFailure("Could not save temperature history: %1", appended.error()));
        }
        complete(completed);
      });
}

void AppModel::refreshChipTemperatures(std::function<void(KestrelwoodCore::ChipTemperatureReading)> completed) {
  // An engaged optional means that a read is under way, and a new caller joins its waiters. Three
  // calls in quick succession give one sensor read and three callbacks with the same reading.
  if (chipTemperatureTask_) {
    if (completed) chipTemperatureTask_->push_back(std::move(completed));
    return;
  }
  chipTemperatureTask_.emplace();
  if (completed) chipTemperatureTask_->push_back(std::move(completed));
  auto sensor = services_.sensor;
  runInBackground(
      this,
      [sensor] {
        // Without a sensor an empty reading still goes through, so the waiters are called in this
        // case too.
        if (!sensor) return KestrelwoodCore::ChipTemperatureReading{};
        return sensor->readChipTemperatures();
      },
      [this](const KestrelwoodCore::ChipTemperatureReading& reading) {
        // The waiters are taken out and the task is cleared before they run. A waiter that asks
        // for another refresh then starts a new read instead of growing the list being walked.
        auto waiters = std::move(*chipTemperatureTask_);
        chipTemperatureTask_.reset();
        setLatestChipTemperatures(reading);
        handleChipTemperatures(reading);
        for (auto& waiter : waiters) waiter(reading);
      });
}

void AppModel::loadTemperatureHistory(std::function<void()> completed) {
  auto store = services_.historyStore;
  if (!store) return complete(completed);
  runInBackground(
      this, [store] { return store->load(); },
      [this, completed = std::move(completed)](const auto& loaded) {
        if (loaded) {
          setSamples(*loaded);
        } else {
          setErrorMessage(historyFailure("Could not load temperature history: %1", loaded.error()));
        }
        complete(completed);
      });
}

void AppModel::clearTemperatureHistory(std::function<void()> completed) {
  auto store = services_.historyStore;
  if (!store) return complete(completed);
  runInBackground(
      this, [store] { return store->clear(); },
      [this, completed = std::move(completed)](const auto& cleared) mutable {
        if (!cleared) {
          setErrorMessage(historyFailure("Could not clear temperature history: %1", cleared.error()));
          // A failed clear leaves the model's samples in place and takes no new one.
          return complete(completed);
        }
        setSamples({});
        setLatestSample(std::nullopt);
        // A new sample is asked for straight away, so the emptied history need not wait for the
        // next pass; completed is handed on to that recording.
        recordTemperatureSample(std::move(completed));
      });
}

void AppModel::refreshSystemMetrics(std::function<void()> completed, std::stop_token cancellation) {
  // The own-use rows are read only while they are shown.
  const bool panelsShown = showsSystemMetricsModule_ && showsDesktopTemperaturePanel_;
  // The metrics card and the desktop panel must both be shown. With the panel hidden, all three
  // flags are false whatever their own settings.
  const bool cpu = showsTessarineCPU_ && panelsShown;
  const bool memory = showsTessarineMemory_ && panelsShown;
  const bool storage = showsTessarineStorage_ && panelsShown;
  auto metrics = services_.systemMetricsReader;
  auto own = services_.tessarineResourceReader;
  using Readings = std::pair<OptionalSystemMetrics, std::optional<TessarineResourceUsage>>;
  runInBackground(
      this,
      [metrics, own, cpu, memory, storage, cancellation] {
        Readings readings;
        if (metrics) readings.first = metrics->read();
        if (own) readings.second = own->read(cpu, memory, storage, cancellation);
        return readings;
      },
      [this, cancellation, completed = std::move(completed)](const Readings& readings) {
        // Readings of a cancelled pass are dropped, yet completed still runs. Otherwise a reading
        // that came back empty leaves the previous value in place.
        if (!cancellation.stop_requested()) {
          if (readings.first) setSystemMetrics(readings.first);
          if (readings.second) setTessarineResourceUsage(*readings.second);
        }
        complete(completed);
      });
}

QCoro::Task<void> AppModel::waitForPendingWork(std::stop_token cancellation) {
  // A destroyed model counts as idle, so the wait can end instead of reading services that are
  // gone.
  std::function<bool()> isBusy = [self = QPointer<AppModel>(this)] {
    return self && hasPendingWork(self->services_);
  };
  co_await waitUntilIdle(clock_, std::move(isBusy), std::move(cancellation));
}

}  // namespace Orvanta
