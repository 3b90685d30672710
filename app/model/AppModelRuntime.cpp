// The model's live state: keep-awake session, clock, temperatures, messages
// and resource use. None of it is persisted.
#include <QDateTime>

#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Holds the setters for the model's live values. Each hands a member, the new value and a change
// signal to assignObserved, and some add a callback that reacts to the stored result. The
// temperature trend is derived: setSamples recomputes it from samples_ and passes it to
// setTemperatureTrend. Chip readings age out through expireStaleChipTemperatures, which needs the
// caller to supply the current time.
constexpr KestrelwoodCore::TimeInterval trendWindow{600};
constexpr double trendMinimumChangeCelsius = 0.3;

}  // namespace

// Assigns the members directly, not through the setters, so no change signal is raised and no
// callback runs. now_ is set first because the empty chip reading is stamped with it.
void AppModel::initializeRuntimeState() {
  now_ = KestrelwoodCore::dateNow();
  temperatureTrend_ = KestrelwoodCore::TemperatureTrend::unavailable;
  latestChipTemperatures_ = {.recordedAt = now_, .cpuCelsius = std::nullopt, .gpuCelsius = std::nullopt};
}

void AppModel::setSession(OptionalSession value) {
  // The callback compares presence only. Replacing a running session with another, as
  // restartSavedKeepAwakeSession does, leaves the configuration handler uncalled.
  assignObserved(*this, session_, std::move(value), &AppModel::sessionChanged, [this](const OptionalSession& previous) {
    // Only a start or an end changes what the desktop shows.
    if (previous.has_value() != session_.has_value()) callConfigurationHandler();
  });
}

void AppModel::setIsStartingKeepAwakeSession(bool value) {
  assignObserved(*this, isStartingKeepAwakeSession_, value, &AppModel::isStartingKeepAwakeSessionChanged);
}

void AppModel::setIsEndingKeepAwakeSession(bool value) {
  assignObserved(*this, isEndingKeepAwakeSession_, value, &AppModel::isEndingKeepAwakeSessionChanged);
}

void AppModel::setNow(CoreDate value) { assignObserved(*this, now_, value, &AppModel::nowChanged); }

void AppModel::setSamples(TemperatureSamples value) {
  assignObserved(*this, samples_, std::move(value), &AppModel::samplesChanged, [this](const TemperatureSamples&) {
    // Reads samples_ and not the parameter, which has been moved from by now.
    setTemperatureTrend(KestrelwoodCore::detectTemperatureTrend(samples_, trendWindow, trendMinimumChangeCelsius));
  });
}

void AppModel::setTemperatureTrend(KestrelwoodCore::TemperatureTrend value) {
  assignObserved(*this, temperatureTrend_, value, &AppModel::temperatureTrendChanged);
}

void AppModel::setLatestSample(OptionalTemperatureSample value) {
  assignObserved(*this, latestSample_, std::move(value), &AppModel::latestSampleChanged);
}

void AppModel::setLatestChipTemperatures(KestrelwoodCore::ChipTemperatureReading value) {
  assignObserved(*this, latestChipTemperatures_, value, &AppModel::latestChipTemperaturesChanged);
}

void AppModel::setErrorMessage(OptionalText value) {
  assignObserved(*this, errorMessage_, std::move(value), &AppModel::errorMessageChanged,
                 [this](const OptionalText& previous) {
                   // Clearing the message is not recorded as an error, nor is setting the same
                   // text again, so a failure that repeats with one unchanged message counts once.
                   if (!errorMessage_ || settingsEqual(previous, errorMessage_)) return;
                   if (services_.usageRecorder) {
                     services_.usageRecorder->record(UsageEvent::appError(), QDateTime::currentDateTimeUtc());
                   }
                 });
}

void AppModel::setSafetyMessage(OptionalText value) {
  assignObserved(*this, safetyMessage_, std::move(value), &AppModel::safetyMessageChanged);
}

void AppModel::setSystemMetrics(OptionalSystemMetrics value) {
  assignObserved(*this, systemMetrics_, std::move(value), &AppModel::systemMetricsChanged);
}

void AppModel::setTessarineResourceUsage(TessarineResourceUsage value) {
  assignObserved(*this, tessarineResourceUsage_, value, &AppModel::tessarineResourceUsageChanged);
}

void AppModel::expireStaleChipTemperatures(CoreDate now) {
  const auto& reading = latestChipTemperatures_;
  // With both readings already empty there is nothing to expire, and returning here keeps
  // recordedAt from being rewritten on later calls.
  if (!reading.cpuCelsius && !reading.gpuCelsius) return;
  if (reading.isFresh(now)) return;
  setLatestChipTemperatures({.recordedAt = now, .cpuCelsius = std::nullopt, .gpuCelsius = std::nullopt});
}

}  // namespace Orvanta
