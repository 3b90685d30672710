/*
 * Keeps daily counters of usage events and turns them into JSON and back. UsageJournal::count() is
 * the way in: it prunes, opens a report for the current UTC day if the last one is of another day,
 * and raises one counter. Ranges and counter names are judged by isValid(), which prune() applies
 * and decoding does not, so a journal just read may hold reports that the next prune drops.
 * Upload, storage and preview all build on reportJSON() and so carry the same fields.
 */
#include "app/common/usage/UsageJournal.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <utility>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

const QRegularExpression& versionPattern() {
  static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  return pattern;
}

// Fixed width with the year first: this lets prune() compare days as plain strings and still get
// calendar order.
const QRegularExpression& dayPattern() {
  static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  return pattern;
}

// The id is written without braces, 36 characters long, the one length reportFromJSON() takes
// back.
nlohmann::ordered_json reportJSON(const UsageReport& report) {
  nlohmann::ordered_json counters = nlohmann::ordered_json::object();
  for (auto it = report.counters.cbegin(); it != report.counters.cend(); ++it) {
    counters[it.key().toStdString()] = it.value();
  }
  return {{"schema", report.schema},
          {"id", report.id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
          {"day", report.day.toStdString()},
          {"version", report.version.toStdString()},
          {"osMajor", report.osMajor},
          {"counters", std::move(counters)}};
}

// Checks presence and types only. Extra keys are ignored; ranges and unknown counter names are
// left to isValid().
std::optional<UsageReport> reportFromJSON(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto schema = value.find("schema");
  const auto id = value.find("id");
  const auto day = value.find("day");
  const auto version = value.find("version");
  const auto osMajor = value.find("osMajor");
  const auto counters = value.find("counters");
  const auto end = value.end();
  if (schema == end || id == end || day == end || version == end || osMajor == end || counters == end) {
    return std::nullopt;
  }
  if (!schema->is_number_integer() || !id->is_string() || !day->is_string() || !version->is_string() ||
      !osMajor->is_number_integer() || !counters->is_object()) {
    return std::nullopt;
  }
  const auto idText = QString::fromStdString(id->get<std::string>());
  const QUuid uuid = QUuid::fromString(idText);
  // QUuid also parses the braced form of 38 characters; the length check admits just the bare one.
  // The null id is refused as well.
  if (idText.size() != 36 || uuid.isNull()) return std::nullopt;

  UsageReport report;
  report.schema = schema->get<std::int64_t>();
  report.id = uuid;
  report.day = QString::fromStdString(day->get<std::string>());
  report.version = QString::fromStdString(version->get<std::string>());
  report.osMajor = osMajor->get<std::int64_t>();
  for (const auto& [key, count] : counters->items()) {
    if (!count.is_number_integer()) return std::nullopt;
    report.counters.insert(QString::fromStdString(key), count.get<std::int64_t>());
  }
  return report;
}

}  // namespace

// Converts before taking the date: 23:30 on 1 March at UTC-5 is 04:30 on 2 March in UTC, so it
// counts for 2 March.
QString UsageReport::dayString(const QDateTime& date) {
  return date.toTimeZone(QTimeZone::utc()).date().toString(Qt::ISODate);
}

const QSet<QString>& UsageReport::allowedCounterKeys() {
  static const QSet<QString> keys = [] {
    QSet<QString> result{QStringLiteral("app.launch"), QStringLiteral("app.unexpected_exit"),
                         QStringLiteral("error.app"),  QStringLiteral("error.chat"),
                         QStringLiteral("error.voice"), QStringLiteral("error.update")};
    for (auto module : desktopModuleAllCases()) {
      for (auto metric : usageModuleMetricNames) {
        // Takes the key from UsageEvent::module() itself, so the vocabulary cannot drift from the
        // spelling that function gives.
        result.insert(UsageEvent::module(module, QLatin1StringView(metric.data(), static_cast<qsizetype>(metric.size()))).counterKey);
      }
    }
    return result;
  }();
  return keys;
}

// 1440 is the number of minutes in a day. count() stops at the same cap that isValid() tests, so a
// full counter stays valid.
std::int64_t UsageReport::cap(const QString& counterKey) {
  return counterKey.endsWith(QLatin1StringView("_minutes")) ? 1440 : 10000;
}

bool UsageReport::isValid() const {
  if (schema != 1) return false;
  if (!versionPattern().match(version).hasMatch()) return false;
  if (!dayPattern().match(day).hasMatch()) return false;
  if (osMajor < usageMinimumOSMajor || osMajor > usageMaximumOSMajor) return false;
  // A report without counters is invalid, so count() adds the first counter in the same call that
  // opens the report.
  if (counters.isEmpty()) return false;
  const auto& allowed = allowedCounterKeys();
  for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
    if (!allowed.contains(it.key()) || it.value() < 1 || it.value() > cap(it.key())) return false;
  }
  return true;
}

// 604800 seconds are seven days, and the cutoff day itself stays: on 10 March the reports of 3 to
// 10 March survive, eight days in all. A day later than today, as after the clock was set back, is
// dropped.
void UsageJournal::prune(const QDateTime& at) {
  const QString cutoff = UsageReport::dayString(at.addSecs(-604800));
  const QString today = UsageReport::dayString(at);
  std::erase_if(reports, [&](const UsageReport& report) {
    return !report.isValid() || report.day < cutoff || report.day > today;
  });
  if (reports.size() > 8) reports.erase(reports.begin(), reports.end() - 8);
}

// The version and osMajor are stored when the day's report is opened; later events of that day
// keep those first values. The arguments are not checked here: an unknown key or an osMajor out of
// range makes the next prune() drop the whole report.
void UsageJournal::count(const UsageEvent& event, const QDateTime& at, const QString& version,
                         std::int64_t osMajor) {
  prune(at);
  const QString day = UsageReport::dayString(at);
  // After pruning no report is later than today, so appending keeps the list oldest first.
  if (reports.empty() || reports.back().day != day) {
    reports.push_back({1, QUuid::createUuid(), day, version, osMajor, {}});
  }
  auto& counters = reports.back().counters;
  const std::int64_t current = counters.value(event.counterKey, 0);
  counters.insert(event.counterKey, std::min(current + 1, UsageReport::cap(event.counterKey)));
}

QByteArray encodeUsageReport(const UsageReport& report) {
  const auto text = KestrelwoodCore::writeJSON(reportJSON(report));
  return text ? QByteArray::fromStdString(*text) : QByteArray();
}

std::optional<QByteArray> encodeUsageJournal(const UsageJournal& journal) {
  nlohmann::ordered_json reports = nlohmann::ordered_json::array();
  for (const auto& report : journal.reports) reports.push_back(reportJSON(report));
  const auto text = KestrelwoodCore::writeJSON(nlohmann::ordered_json{{"reports", std::move(reports)}});
  // The same bound as in decodeUsageJournal(), so whatever is written can be read back: 131071
  // bytes pass, 131072 do not.
  if (!text || std::cmp_greater_equal(text->size(), usageJournalByteLimit)) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

std::optional<UsageJournal> decodeUsageJournal(const QByteArray& data) {
  if (data.size() >= usageJournalByteLimit) return std::nullopt;
  const auto value = KestrelwoodCore::parseJSON(std::string_view(data.constData(), data.size()));
  if (!value || !value->is_object()) return std::nullopt;
  const auto reports = value->find("reports");
  if (reports == value->end() || !reports->is_array()) return std::nullopt;
  UsageJournal journal;
  for (const auto& item : *reports) {
    auto report = reportFromJSON(item);
    // All or nothing: one report of the wrong shape discards the whole journal, not just itself.
    if (!report) return std::nullopt;
    journal.reports.push_back(std::move(*report));
  }
  return journal;
}

QString usageJournalPreviewText(const UsageJournal& journal) {
  nlohmann::ordered_json reports = nlohmann::ordered_json::array();
  for (const auto& report : journal.reports) reports.push_back(reportJSON(report));
  const auto text = KestrelwoodCore::writeJSON(
      nlohmann::ordered_json{{"reports", std::move(reports)}},
      {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::prettyPrinted});
  return text ? QString::fromStdString(*text) : QStringLiteral("{}");
}

}  // namespace Orvanta
