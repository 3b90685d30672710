// The orbital atlas's date argument: a day in the weather location's zone or
// an ISO-8601 instant, inside the dates the local ephemeris covers.
#include <QRegularExpression>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The start of a YYYY-MM-DD day in `zone`; a day that does not read back
// as written (2026-02-30, 2026-2-3) is none.
std::optional<QDateTime> startOfDay(const QString& text, const QTimeZone& zone) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
  const auto match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
  if (!day.isValid()) return std::nullopt;
  return day.startOfDay(zone);
}

}  // namespace

AIAppControlResult<QDateTime> planetaryDateArgument(const AppModel& model, const AIControlArguments& arguments) {
  const auto text = requiredStringArgument("date", arguments);
  if (!text) return std::unexpected(text.error());
  std::optional<QDateTime> date;
  if (text->contains(QLatin1Char('T'))) {
    if (const auto instant = optionalTimestampArgument("date", arguments); instant && *instant) date = **instant;
  } else {
    date = startOfDay(*text, weatherTimeZone(model));
  }
  if (!date || !date->isValid()) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("date must use YYYY-MM-DD or an ISO-8601 timestamp")));
  }
  static const QDateTime first(QDate(1800, 1, 1), QTime(0, 0), QTimeZone::utc());
  static const QDateTime last(QDate(2050, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
  if (*date < first || *date > last) {
    return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("the local planetary ephemeris supports dates from 1800 through 2050")));
  }
  return *date;
}

}  // namespace Orvanta
