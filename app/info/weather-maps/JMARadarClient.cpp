/*
 * Picks one frame out of the downloaded target-times list and builds the paths of its tiles.
 * latestFrame hands the bytes to frameFromTargetTimes, which decodes the whole list first, then
 * chooses an entry and checks that entry's two times. The frame keeps both times as the list's own
 * text, because tileURL writes them into the path unchanged; the parsed instant travels beside
 * them.
 */
#include "app/info/weather-maps/JMARadarClient.h"

#include <QTimeZone>

#include <algorithm>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

// Compares with '0' to '9' rather than asking QChar::isDigit, which also accepts the digits of
// other scripts and would let them into a tile path.
bool isTimestamp(const QString& text) {
  return text.size() == 14 && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

struct TargetTime {
  QString baseTime;
  QString validTime;
  bool hasPrecipitation = false;
};

// One entry of the wrong shape refuses the whole list. An empty array decodes to an empty vector
// and is refused later, when no entry can be chosen.
std::optional<std::vector<TargetTime>> decodeTargetTimes(const QByteArray& body) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), body.size()));
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<TargetTime> entries;
  for (const auto& item : *parsed) {
    if (!item.is_object()) return std::nullopt;
    const auto base = item.find("basetime");
    const auto valid = item.find("validtime");
    const auto elements = item.find("elements");
    if (base == item.end() || !base->is_string() || valid == item.end() || !valid->is_string() ||
        elements == item.end() || !elements->is_array()) {
      return std::nullopt;
    }
    TargetTime entry{QString::fromStdString(base->get<std::string>()),
                     QString::fromStdString(valid->get<std::string>())};
    for (const auto& element : *elements) {
      if (!element.is_string()) return std::nullopt;
      if (element.get<std::string>() == "hrpns") entry.hasPrecipitation = true;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

bool operator==(const JMARadarFrame& a, const JMARadarFrame& b) {
  return a.baseTime == b.baseTime && a.validTime == b.validTime && a.observedAt == b.observedAt;
}

JMARadarClient::JMARadarClient(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(std::move(hosts)) {}

QUrl JMARadarClient::targetTimesURL() const {
  return hosts_.url(ServiceHost::jmaNowcast, QString::fromLatin1(targetTimesPath));
}

QUrl JMARadarClient::tileURL(const JMARadarFrame& frame, int x, int y, int z) const {
  // Both times go in with a single arg call; each later call fills the lowest marker left, so the
  // order z, x, y must stay. Tile x 909, y 403 at zoom 10 ends in /10/909/403.png.
  const QString path = QStringLiteral("/bosai/jmatile/data/nowc/%1/none/%2/surf/hrpns/%3/%4/%5.png")
                           .arg(frame.baseTime, frame.validTime)
                           .arg(z)
                           .arg(x)
                           .arg(y);
  return hosts_.url(ServiceHost::jmaNowcast, path);
}

std::optional<QDateTime> JMARadarClient::dateFromTimestamp(const QString& text) {
  if (!isTimestamp(text)) return std::nullopt;
  const auto number = [&](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
  // Fields read by hand: a format parse would go through the machine's zone.
  const QDate day(number(0, 4), number(4, 2), number(6, 2));
  const QTime time(number(8, 2), number(10, 2), number(12, 2));
  // Digits alone are not enough: 20240230 is no day and 240000 no time of day.
  if (!day.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(day, time, Qt::UTC);
}

WeatherResult<JMARadarFrame> JMARadarClient::frameFromTargetTimes(const QByteArray& body) {
  const auto entries = decodeTargetTimes(body);
  const auto unreadable = std::unexpected(WeatherFailure(WeatherResponseError::cannotParseResponse));
  if (!entries) return unreadable;
  const TargetTime* newest = nullptr;
  // Times are compared as text, which for 14 digits is also their order in time. The digits are
  // checked after the choice, so a malformed entry that sorts last refuses the list instead of
  // giving way to an older one.
  for (const auto& entry : *entries) {
    if (!entry.hasPrecipitation) continue;
    // Strictly greater: the first of equal times wins.
    if (!newest || entry.validTime > newest->validTime) newest = &entry;
  }
  // The base time serves as path text, so its digits suffice; the valid time must also parse,
  // since it becomes observedAt.
  if (!newest || !isTimestamp(newest->baseTime)) return unreadable;
  const auto observedAt = dateFromTimestamp(newest->validTime);
  if (!observedAt) return unreadable;
  return JMARadarFrame{newest->baseTime, newest->validTime, *observedAt};
}

QCoro::Task<WeatherResult<JMARadarFrame>> JMARadarClient::latestFrame() {
  auto downloading = downloadJMAFile(session_, targetTimesURL());
  const auto file = co_await downloading;
  if (!file) co_return std::unexpected(file.error());
  co_return frameFromTargetTimes(file->bytes);
}

}  // namespace Orvanta
