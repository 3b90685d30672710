#pragma once
// The popover's pure rules: the reorder of launcher rows, the heights of its
// scrolling area and lists, the keep-awake length choices and their start
// argument, the thermal rows' texts and colours, and the status item's
// tooltip. Pure; texts are looked up in the translations, so ask for them
// on the main thread.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/platform/settings/RawValueEnum.h"
#include "app/model/settings-store/AppFontSize.h"
#include "core/TemperatureSample.h"

namespace Orvanta {

// `order` with `source` moved before (or, `below`, after) `target`; none when
// either is missing, they are the same, or nothing would change.
std::optional<QStringList> reorderedMenuModuleIDs(const QString& source, const QString& target, bool below,
                                                  const QStringList& order);

// A drop at `locationY` (downward from the row's top) of a row `height`
// high lands below it from half the height on.
constexpr bool menuDropIsBelow(double locationY, double height) { return locationY >= height / 2.0; }

// The scrolling area: min(max(V − R, 240), content), V the available height
// of the screen (800 without one), R 180 scaled by the text size.
double menuScrollAreaHeight(std::optional<double> visibleScreenHeight, AppFontSize size, double contentHeight);
// The least height the screen's limit leaves the scrolling area.
inline constexpr double menuScrollAreaFloor = 240.0;
// min((rows) × 34 × s + headings × 22, 150).
double favoritesListHeight(int rows, int headings, AppFontSize size);
// min(n × 34 × s, 210).
double launcherSectionHeight(int rows, AppFontSize size);
// min(n × 34 × s + 44, 240).
double searchResultsHeight(int rows, AppFontSize size);

inline constexpr int menuPopoverWidth = 390;
inline constexpr double menuInitialContentHeight = 650;

enum class SessionLengthChoice { oneHour, twoHours, fourHours, indefinitely, custom };
enum class CustomUnit { minutes, hours };

template <>
struct RawValues<SessionLengthChoice> {
  static constexpr std::array<std::string_view, 5> values{"oneHour", "twoHours", "fourHours", "indefinitely",
                                                          "custom"};
};
template <>
struct RawValues<CustomUnit> {
  static constexpr std::array<std::string_view, 2> values{"Minutes", "Hours"};
};

inline constexpr std::array<SessionLengthChoice, 5> allSessionLengthChoices{
    SessionLengthChoice::oneHour, SessionLengthChoice::twoHours, SessionLengthChoice::fourHours,
    SessionLengthChoice::indefinitely, SessionLengthChoice::custom};
inline constexpr std::array<CustomUnit, 2> allCustomUnits{CustomUnit::minutes, CustomUnit::hours};

// "1 hr", "2 hr", "4 hr", "∞", "Custom".
QString segmentLabel(SessionLengthChoice choice);
// "Minutes", "Hours".
QString unitLabel(CustomUnit unit);
// The start button's summary: "1 hour", "2 hours", "4 hours", "No limit", or
// the larger of the count and 1 with the lower-case unit ("90 minutes").
QString lengthSummary(SessionLengthChoice choice, std::int64_t customDuration, CustomUnit unit);
// The minutes the start passes, none for no limit; a custom product that
// overflows is the largest 64-bit value, which the model refuses.
std::optional<std::int64_t> sessionStartMinutes(SessionLengthChoice choice, std::int64_t customDuration,
                                                CustomUnit unit);

enum class ThermalTone { secondary, primary, orange, red };
struct ThermalRowText {
  QString text;
  ThermalTone tone = ThermalTone::secondary;
  friend bool operator==(const ThermalRowText&, const ThermalRowText&) = default;
};
// "—", or "%.1f °C" coloured by the threshold.
ThermalRowText batteryRowText(const std::optional<KestrelwoodCore::TemperatureSample>& sample, double threshold);
// "Loading…", or the state's display name.
ThermalRowText thermalStateRowText(const std::optional<KestrelwoodCore::TemperatureSample>& sample);

// "Orvanta, " and the session phrase, then ", Recording audio" while recording.
QString statusItemText(bool sessionActive, bool recording);

}  // namespace Orvanta
