/*
 * Checks single recipe values without changing them and without network access. The text and
 * tracker rules report a ModuleCreatorError, while the date and address rules return the parsed
 * value, or nothing when the text is refused. validateComponent in ModuleRecipeValidation.cpp
 * combines these checks for a whole component.
 */
#include "app/created-modules/creator/ModuleRecipeRules.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace Orvanta {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The caller must have checked that the text holds ASCII digits and is short; countdownDate passes
// at most four, so the int cannot overflow. "2027" builds up as 2, 20, 202, 2027.
int digits(QStringView text) {
  int value = 0;
  for (QChar c : text) value = value * 10 + (c.unicode() - u'0');
  return value;
}

// The authority of an "https://" address: up to the first "/", "?" or "#".
QStringView authorityOf(QStringView text) {
  const QStringView rest = text.mid(8);
  qsizetype end = rest.size();
  for (QChar stop : {QChar(u'/'), QChar(u'?'), QChar(u'#')}) {
    const qsizetype at = rest.indexOf(stop);
    if (at >= 0) end = std::min(end, at);
  }
  return rest.first(end);
}

std::unexpected<ModuleCreatorError> recipeTextRuleFailure() {
  return std::unexpected(
      ModuleCreatorError::invalid(QStringLiteral("Text is empty, contains control characters, or exceeds its limit.")));
}

}  // namespace

std::expected<void, ModuleCreatorError> validateText(const QString& text, qsizetype limit, bool allowsEmpty) {
  // The limit applies to the untrimmed text: with a limit of 80, forty "é" take 80 bytes and fit,
  // forty-one do not.
  if (text.toUtf8().size() > limit) return recipeTextRuleFailure();
  if (!allowsEmpty && text.trimmed().isEmpty()) return recipeTextRuleFailure();
  if (containsControlCharacters(text)) return recipeTextRuleFailure();
  return {};
}

bool containsControlCharacters(QStringView text) {
  // A carriage return counts as a control character, so text with CRLF line ends is refused.
  return std::ranges::any_of(text, [](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
}

bool containsNonPrintableASCII(QStringView text) {
  return std::ranges::any_of(text, [](QChar c) { return c.unicode() < 0x21 || c.unicode() > 0x7E; });
}

bool isIdentifier(QStringView text) {
  if (text.isEmpty() || text.size() > 40) return false;
  if (text.front() < u'a' || text.front() > u'z') return false;
  return std::ranges::all_of(text, [](QChar c) { return (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'_'; });
}

std::optional<QDateTime> countdownDate(const QString& text, const QTimeZone& zone) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  // Together with the dashes at 4 and 7 this covers the ten positions, which is what digits relies
  // on.
  for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isAsciiDigit(text[i])) return std::nullopt;
  const QStringView view(text);
  const int year = digits(view.first(4));
  if (year < 2000 || year > 2100) return std::nullopt;
  // A day the calendar would roll over (February 29 of a common year, month
  // 13, day 00) is not a day.
  const QDate day(year, digits(view.sliced(5, 2)), digits(view.sliced(8, 2)));
  if (!day.isValid()) return std::nullopt;
  // Where a clock change skips midnight, the day starts later, for example at 01:00. A zone can
  // also drop a whole day, as Samoa once did, and the comparison of dates below refuses such a
  // day.
  const QDateTime start = day.startOfDay(zone);
  if (!start.isValid() || start.date() != day) return std::nullopt;
  return start;
}

std::optional<QUrl> validateConnectionURL(const QString& text) {
  if (text.toUtf8().size() > 2048) return std::nullopt;
  if (!text.startsWith(QLatin1StringView("https://"))) return std::nullopt;
  if (text.contains(u'\\')) return std::nullopt;
  if (containsNonPrintableASCII(text)) return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1StringView("https")) return std::nullopt;
  if (url.host().isEmpty()) return std::nullopt;
  // An empty user part ("https://@host") and an empty fragment ("#") count.
  if (authorityOf(text).contains(u'@') || text.contains(u'#') || url.hasFragment()) return std::nullopt;
  if (!url.userInfo().isEmpty() || url.isRelative()) return std::nullopt;
  return url;
}

bool isPublicHost(const QString& host) {
  static const QRegularExpression dottedName(QStringLiteral("^[a-z0-9-]+(\\.[a-z0-9-]+)+$"));
  static constexpr std::array<std::string_view, 7> reserved{"localhost", "local", "internal", "lan",
                                                            "home",      "invalid", "test"};
  const QString name = host.toLower();
  if (!name.contains(u'.') || name.endsWith(u'.')) return false;
  if (!dottedName.match(name).hasMatch()) return false;
  if (!std::ranges::any_of(name, [](QChar c) { return c >= u'a' && c <= u'z'; })) return false;
  // Just the last label is compared: "router.lan" is refused, "lan.example.com" is not.
  const QString last = name.section(u'.', -1);
  return std::ranges::none_of(reserved, [&](std::string_view label) {
    return last == QLatin1StringView(label.data(), static_cast<qsizetype>(label.size()));
  });
}

std::expected<void, ModuleCreatorError> validate(const ModuleTracker& tracker,
                                                 const std::optional<ModuleRecipe::Connection>& connection) {
  // Only emptiness is judged trimmed; the size and the characters are the query's as given.
  const QString& query = tracker.query;
  // Stricter than validateText: tabs and line feeds are refused here too.
  const bool queryFits = !query.trimmed().isEmpty() && query.toUtf8().size() <= 1000 &&
                         std::ranges::none_of(query, [](QChar c) { return c.unicode() < 0x20; });
  // In minutes: 30 passes with a connection and fails without one. The upper limit of 10080 is 7 ×
  // 24 × 60, seven days.
  const std::int64_t lowest = connection ? 5 : 60;
  if (!queryFits || tracker.refreshMinutes > 10080 || tracker.refreshMinutes < lowest)
    return std::unexpected(ModuleCreatorError::invalid(QStringLiteral(
        "Trackers need a short query and a refresh interval of 5 minutes–7 days for APIs, or 1 hour–7 days for search.")));
  return {};
}

}  // namespace Orvanta
