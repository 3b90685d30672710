/*
 * Computes a session's remaining time, expiry and extension from an end date and a caller-supplied
 * time, and converts sessions to and from JSON. Decoding stops at the first bad field and builds
 * its result through the ordinary constructor.
 */
#include "core/Session.h"

#include <algorithm>

namespace KestrelwoodCore {

Session::Session(Date startedAt, Duration duration, bool closedLidEnabled, bool allowsDisplaySleep)
    : startedAt(startedAt),
      endsAt(duration.endDate()),
      closedLidEnabled(closedLidEnabled),
      allowsDisplaySleep(allowsDisplaySleep) {}

std::optional<TimeInterval> Session::remaining(Date now) const {
  if (!endsAt) return std::nullopt;
  // With the end at 100 and now at 130 the difference is -30, and 0 is returned.
  return std::max(*endsAt - now, TimeInterval(0));
}

bool Session::isExpired(Date now) const { return endsAt && now >= *endsAt; }

void Session::extend(TimeInterval seconds, Date now) {
  // With the end at 100, adding 60 gives 160 when now is 40, but 190 when now is 130. A session
  // without an end gains one here.
  const Date base = endsAt && *endsAt > now ? *endsAt : now;
  endsAt = base + seconds;
}

nlohmann::ordered_json encodeJSON(const Session& session, DateCodingStrategy dates) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["startedAt"] = encodeDate(session.startedAt, dates);
  if (session.endsAt) object["endsAt"] = encodeDate(*session.endsAt, dates);
  object["closedLidEnabled"] = session.closedLidEnabled;
  object["allowsDisplaySleep"] = session.allowsDisplaySleep;
  return object;
}

std::expected<Session, DecodingError> decodeSession(const nlohmann::json& value, DateCodingStrategy dates) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto startedAt = decoder->requiredDate("startedAt", dates);
  if (!startedAt) return std::unexpected(startedAt.error());
  auto endsAt = decoder->optionalDate("endsAt", dates);
  // Two layers: the outer one fails on a bad value, while a successful result may still hold no
  // date, which becomes an indefinite session below.
  if (!endsAt) return std::unexpected(endsAt.error());
  auto closedLidEnabled = decoder->requiredBool("closedLidEnabled");
  if (!closedLidEnabled) return std::unexpected(closedLidEnabled.error());
  auto allowsDisplaySleep = decoder->requiredBool("allowsDisplaySleep");
  if (!allowsDisplaySleep) return std::unexpected(allowsDisplaySleep.error());
  const auto duration = *endsAt ? Session::Duration::until(**endsAt) : Session::Duration::indefinitely();
  return Session(*startedAt, duration, *closedLidEnabled, *allowsDisplaySleep);
}

}  // namespace KestrelwoodCore
