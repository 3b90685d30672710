/*
 * Turns plain inputs into what the popover shows: a new row order, capped heights, session length
 * texts and minutes, and thermal texts with a tone. The functions keep no state, so a caller asks
 * again when an input changes. A session length is read by both lengthSummary, for the label, and
 * sessionStartMinutes, for the model; the two must clamp alike so that the label names what is
 * started.
 */
#include "app/shell/status-item/MenuBarRules.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <limits>

#include "app/system/DesktopThermalPressureRow.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

// The context string is part of the lookup key: translations filed under another context are not
// found, and the English text comes back.
QString tr(const char* text) { return QCoreApplication::translate("MenuBarContentView", text); }

constexpr double rowHeight = 34;

}  // namespace

std::optional<QStringList> reorderedMenuModuleIDs(const QString& source, const QString& target, bool below,
                                                  const QStringList& order) {
  if (source == target || !order.contains(source) || !order.contains(target)) return std::nullopt;
  QStringList rest = order;
  // The target's index is taken after the source is gone, so moving A below C in A, B, C gives B,
  // C, then A at index 2.
  rest.removeAll(source);
  if (rest.isEmpty()) return std::nullopt;
  const auto index = rest.indexOf(target);
  if (index < 0) return std::nullopt;
  rest.insert(below ? index + 1 : index, source);
  // Dropping A above B in A, B lands where it was; none spares the caller a pointless change.
  if (rest == order) return std::nullopt;
  return rest;
}

double menuScrollAreaHeight(std::optional<double> visibleScreenHeight, AppFontSize size, double contentHeight) {
  const double reserve = 180.0 * scale(size);
  // With no screen and a scale of 1 the limit is 800 − 180 = 620; a 400-high screen would leave
  // 220 and gets the floor. Short content still goes below the floor.
  const double limit = std::max(visibleScreenHeight.value_or(800.0) - reserve, menuScrollAreaFloor);
  return std::min(limit, contentHeight);
}

double favoritesListHeight(int rows, int headings, AppFontSize size) {
  // At scale 1, three rows and one heading take 124; a fourth row would make 158 and is cut to
  // 150. Headings do not scale.
  return std::min(rows * rowHeight * scale(size) + headings * 22.0, 150.0);
}

double launcherSectionHeight(int rows, AppFontSize size) { return std::min(rows * rowHeight * scale(size), 210.0); }

double searchResultsHeight(int rows, AppFontSize size) {
  return std::min(rows * rowHeight * scale(size) + 44.0, 240.0);
}

QString segmentLabel(SessionLengthChoice choice) {
  switch (choice) {
    case SessionLengthChoice::oneHour: return tr("1 hr");
    case SessionLengthChoice::twoHours: return tr("2 hr");
    case SessionLengthChoice::fourHours: return tr("4 hr");
    case SessionLengthChoice::indefinitely: return QStringLiteral("\u221E");
    case SessionLengthChoice::custom: return tr("Custom");
  }
  return {};
}

// data() is read as a C string, which holds because the raw values are string literals.
QString unitLabel(CustomUnit unit) { return tr(rawValue(unit).data()); }

QString lengthSummary(SessionLengthChoice choice, std::int64_t customDuration, CustomUnit unit) {
  switch (choice) {
    case SessionLengthChoice::oneHour: return tr("1 hour");
    case SessionLengthChoice::twoHours: return tr("2 hours");
    case SessionLengthChoice::fourHours: return tr("4 hours");
    case SessionLengthChoice::indefinitely: return tr("No limit");
    case SessionLengthChoice::custom: break;
  }
  const auto word = unit == CustomUnit::minutes ? tr("minutes") : tr("hours");
  return tr("%1 %2").arg(QLocale().toString(static_cast<qlonglong>(std::max<std::int64_t>(customDuration, 1))),
                         word);
}

std::optional<std::int64_t> sessionStartMinutes(SessionLengthChoice choice, std::int64_t customDuration,
                                                CustomUnit unit) {
  switch (choice) {
    case SessionLengthChoice::oneHour: return 60;
    case SessionLengthChoice::twoHours: return 120;
    case SessionLengthChoice::fourHours: return 240;
    case SessionLengthChoice::indefinitely: return std::nullopt;
    case SessionLengthChoice::custom: break;
  }
  const std::int64_t factor = unit == CustomUnit::hours ? 60 : 1;
  const std::int64_t count = std::max<std::int64_t>(customDuration, 1);
  std::int64_t minutes = 0;
  // Only hours can overflow, as minutes multiply by 1. A count of 0 hours was raised to 1 and
  // gives 60.
  if (__builtin_mul_overflow(count, factor, &minutes)) return std::numeric_limits<std::int64_t>::max();
  return minutes;
}

ThermalRowText batteryRowText(const std::optional<KestrelwoodCore::TemperatureSample>& sample, double threshold) {
  if (!sample || !sample->batteryCelsius) return {QStringLiteral("\u2014"), ThermalTone::secondary};
  const double celsius = *sample->batteryCelsius;
  // A full stop whatever the locale.
  const auto text = QString::fromStdString(KestrelwoodCore::formatFixed(celsius, 1)) + QStringLiteral(" \u00B0C");
  if (celsius >= threshold) return {text, ThermalTone::red};
  // With a threshold of 45, readings from 40 up to just under 45 are orange and 45 itself is red.
  if (celsius >= threshold - 5) return {text, ThermalTone::orange};
  return {text, ThermalTone::primary};
}

ThermalRowText thermalStateRowText(const std::optional<KestrelwoodCore::TemperatureSample>& sample) {
  if (!sample) return {tr("Loading\u2026"), ThermalTone::secondary};
  const QString text = thermalStateDisplayName(sample->thermalState);
  switch (sample->thermalState) {
    case KestrelwoodCore::SystemThermalState::serious: return {text, ThermalTone::orange};
    case KestrelwoodCore::SystemThermalState::critical: return {text, ThermalTone::red};
    default: return {text, ThermalTone::secondary};
  }
}

QString statusItemText(bool sessionActive, bool recording) {
  QString text = QStringLiteral("Orvanta, ") +
                 (sessionActive ? tr("Keep-awake session active") : tr("No keep-awake session active"));
  if (recording) text += QStringLiteral(", ") + tr("Recording audio");
  return text;
}

}  // namespace Orvanta
