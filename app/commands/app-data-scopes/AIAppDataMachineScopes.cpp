// The temperature, system, keep-awake, calculator and visualizer scopes.
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString readingText(std::string_view view) {
  return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// The hour is measured back from the chosen sample's own time, not from the present. If that
// sample was taken at 10:00, samples from 09:00 on count, with 09:00 itself included, even when
// the capture happens much later.
QString lastHourRange(const TemperatureSamples& samples, const KestrelwoodCore::TemperatureSample& chosen) {
  const auto from = chosen.recordedAt - KestrelwoodCore::TimeInterval(3600);
  std::optional<double> lowest;
  std::optional<double> highest;
  // The whole history is scanned, so the result does not depend on the order of the samples. Those
  // without a battery reading are skipped and cannot pull the range down as a zero would.
  for (const auto& sample : samples) {
    if (sample.recordedAt < from || !sample.batteryCelsius) continue;
    const double value = *sample.batteryCelsius;
    // The first usable value starts both bounds, which avoids an invented starting number. With
    // readings 31, 29 and 33 the bounds go from 31/31 to 29/31 and then 29/33.
    lowest = lowest ? std::min(*lowest, value) : value;
    highest = highest ? std::max(*highest, value) : value;
  }
  // Both bounds are set together, so testing one is enough before both are printed.
  if (!lowest) return QStringLiteral("unavailable");
  return temperatureText(lowest) + QStringLiteral(" to ") + temperatureText(highest);
}

// Without the visualizer's service nothing captures.
QString captureStateText(const AppModel& model) {
  const auto* service = model.systemAudioVisualizer();
  // A missing service is replaced by a default-constructed state, so the switch below needs no
  // separate branch for it.
  const SystemAudioVisualizerState state = service ? service->state() : SystemAudioVisualizerState{};
  using Phase = SystemAudioVisualizerState::Phase;
  switch (state.phase) {
    // Failure is the one phase that carries a message; it is quoted so that its end stays clear
    // inside the parentheses.
    case Phase::failed: return QStringLiteral("failed(") + quotedLiteral(state.message) + u')';
    case Phase::idle: return QStringLiteral("idle");
    case Phase::requestingPermission: return QStringLiteral("requestingPermission");
    case Phase::capturing: return QStringLiteral("capturing");
    case Phase::permissionDenied: return QStringLiteral("permissionDenied");
  }
  // Each listed phase returns above. With no default label, a compiler can warn when a new phase
  // is not handled.
  return {};
}

}  // namespace

QString temperatureAppDataText(const AppModel& model, const QTimeZone& zone) {
  const auto& samples = model.samples();
  // The latest sample is preferred, and the end of the stored history is used when there is none.
  // Both the time shown and the last-hour range depend on this choice.
  std::optional<KestrelwoodCore::TemperatureSample> chosen = model.latestSample();
  if (!chosen && !samples.empty()) chosen = samples.back();
  if (!chosen) return QStringLiteral("No built-in battery-temperature reading is available yet.");
  // The window is 600 seconds, which the text below calls the 10-minute trend; change the two
  // together.
  const auto trend =
      KestrelwoodCore::detectTemperatureTrend(samples, KestrelwoodCore::TimeInterval(600), 0.3);
  // Battery and chip readings have separate recording times because they come from different
  // samples. The 125-second expiry and the 100 °C chip cutoff are fixed words in this text, while
  // the battery cutoff and its switch are read from the model. If the fixed figures change
  // elsewhere, this wording has to follow.
  return QStringLiteral("Sensor: built-in computer battery temperature\nRecorded: ") +
         timestampText(chosen->recordedAt, zone) + QStringLiteral("\nCurrent: ") +
         temperatureText(chosen->batteryCelsius) + QStringLiteral("\nCPU hottest available mapped sensor: ") +
         temperatureText(model.currentCPUCelsius()) + QStringLiteral("\nGPU hottest available mapped sensor: ") +
         temperatureText(model.currentGPUCelsius()) + QStringLiteral("\nCPU/GPU recorded: ") +
         timestampText(model.latestChipTemperatures().recordedAt, zone) +
         QStringLiteral(
             "; readings expire after 125 seconds\nExact safe CPU/GPU limits are not published by the chip makers; battery "
             "cutoffs are not chip limits.\nKeep-Awake CPU/GPU cutoff: above 100 \u00B0C for all sessions, including "
             "closed-lid mode; independent of the battery cutoff toggle and pressure grace.\nSystem thermal state: ") +
         readingText(KestrelwoodCore::displayName(chosen->thermalState)) + QStringLiteral("\n10-minute trend: ") +
         readingText(KestrelwoodCore::rawValue(trend)) + QStringLiteral("\nLast-hour observed range: ") +
         lastHourRange(samples, *chosen) + QStringLiteral("\nSession active at sample: ") +
         yesNo(chosen->sessionActive) + QStringLiteral("\nLid closed at sample: ") + yesNo(chosen->lidClosed) +
         QStringLiteral("\nConfigured safety cutoff: ") + fixed(model.highTemperatureThreshold(), 1) +
         QStringLiteral(" \u00B0C; enabled: ") + yesNo(model.stopAtHighTemperature());
}

QString systemAppDataText(const AppModel& model) {
  const auto& metrics = model.systemMetrics();
  if (!metrics) return QStringLiteral("CPU, memory, and disk metrics have not been sampled yet.");
  // CPU usage can be missing from an otherwise complete set of metrics, so it alone has a fallback
  // here. Memory pressure is given twice, as a percentage score and as a named level.
  return QStringLiteral("CPU usage: ") +
         (metrics->cpuUsage ? percentText(*metrics->cpuUsage) : QStringLiteral("unavailable")) +
         QStringLiteral("\nMemory pressure: ") + percentText(metrics->memoryPressureScore) +
         QStringLiteral(" derived score, ") + readingText(KestrelwoodCore::displayName(metrics->memoryPressure)) +
         QStringLiteral("; ") + fileByteCountText(metrics->usedMemoryBytes) + QStringLiteral(" used of ") +
         fileByteCountText(metrics->totalMemoryBytes) + QStringLiteral("\nDisk usage: ") +
         percentText(metrics->diskUsage) + QStringLiteral("; ") + fileByteCountText(metrics->availableDiskBytes) +
         QStringLiteral(" available of ") + fileByteCountText(metrics->totalDiskBytes) +
         QStringLiteral("\nThese are recent local samples and may change immediately.");
}

QString sessionAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone) {
  const auto& session = model.session();
  if (!session) return QStringLiteral("No keep-awake session is active.");
  // Both words stay for a session without an end; when an end is set, they are replaced together.
  QString ends = QStringLiteral("indefinite");
  QString remaining = QStringLiteral("indefinite");
  if (session->endsAt) {
    ends = timestampText(*session->endsAt, zone);
    // The session's end is a chrono time counted in seconds and Qt gives milliseconds, so the
    // present is divided down first. Dividing as a double keeps the fraction: 1500 ms is 1.5 s,
    // not 1.
    const double nowSeconds = static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0;
    // A session whose end has passed but which is still held by the model reads zero instead of a
    // negative number: 90 seconds ahead gives "90 seconds", 10 seconds past gives "0 seconds".
    const double left = std::max(session->endsAt->time_since_epoch().count() - nowSeconds, 0.0);
    remaining = fixed(left, 0) + QStringLiteral(" seconds");
  }
  return QStringLiteral("Keep-awake session active: yes\nStarted: ") + timestampText(session->startedAt, zone) +
         QStringLiteral("\nEnds: ") + ends + QStringLiteral("\nRemaining: ") + remaining +
         QStringLiteral("\nKeep running with lid closed: ") +
         (session->closedLidEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled")) +
         QStringLiteral("\nDisplay sleep allowed: ") + yesNo(session->allowsDisplaySleep);
}

QString calculatorAppDataText(const AppModel& model) {
  const auto& calculator = model.calculator();
  // An empty expression is written as "none" so that the line is not left blank; the display is
  // printed as it stands.
  return QStringLiteral("Display: ") + calculator.display + QStringLiteral("\nExpression: ") +
         (calculator.expression.isEmpty() ? QStringLiteral("none") : calculator.expression);
}

QString audioVisualizerAppDataText(const AppModel& model) {
  QStringList presets;
  // Presets and color modes are enumerated from their types, so a declared case appears here
  // without this function being edited.
  for (const auto preset : declaredCases<AudioVisualizerPreset>()) presets.append(rawValueString(preset));
  QStringList modes;
  for (const auto mode : declaredCases<AudioVisualizerColorMode>()) modes.append(rawValueString(mode));
  return QStringLiteral("Preset: ") + rawValueString(model.audioVisualizerPreset()) +
         QStringLiteral("; available presets: ") + presets.join(QStringLiteral(", ")) +
         QStringLiteral("; color mode: ") + rawValueString(model.audioVisualizerColorMode()) +
         QStringLiteral("; available color modes: ") + modes.join(QStringLiteral(", ")) +
         QStringLiteral("; detached: ") + yesNo(model.audioVisualizerIsDetached()) +
         QStringLiteral("; capture state: ") + captureStateText(model) + u'.';
}

}  // namespace Orvanta
