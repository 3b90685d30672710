/*
 * Asks the service for a page of study cards or for the audio of a card's source, both over one
 * path where an "action" field tells the two apart. Each public request fills in its own fields,
 * vocabularyRequest adds the credential and posts them, and the matching decoder turns the JSON
 * into a record. The decoders read key after key and return the first error, so a caller gets a
 * whole record or none. An absent optional key gives an empty value, but one whose content cannot
 * be decoded is an error.
 */
#include "app/assistant/hosted/TessarineVocabularyRequests.h"

#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/assistant/providers/WireDecoding.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;

// There is no leading slash here, unlike in the chat path; tessarineRequestURL splits at slashes
// and skips empty parts, so both forms work alike.
const QString vocabularyPath = QStringLiteral("api/tessarine/vocabulary");

// The outer layer tells success from failure, the inner one presence: an absent "nextOffset" gives
// an empty value, while one that requiredInteger rejects is an error.
std::expected<std::optional<std::int64_t>, DecodingError> optionalInteger(const AIJSONValue& object,
                                                                          std::string_view key) {
  if (!wire::member(object, key)) return std::optional<std::int64_t>{};
  auto value = wire::requiredInteger(object, key);
  if (!value) return std::unexpected(value.error());
  return std::optional<std::int64_t>(*value);
}

std::expected<std::optional<QString>, DecodingError> optionalText(const AIJSONValue& object, std::string_view key) {
  auto value = wire::optionalString(object, key);
  if (!value) return std::unexpected(value.error());
  // The test before this one was for a decoding error, this one is for an absent value; `**value`
  // below is valid only after both.
  if (!*value) return std::optional<QString>{};
  return std::optional<QString>(qtext(**value));
}

std::expected<QString, DecodingError> requiredText(const AIJSONValue& object, std::string_view key) {
  auto value = wire::requiredString(object, key);
  if (!value) return std::unexpected(value.error());
  return qtext(*value);
}

std::expected<VocabularyCatalogSource, DecodingError> decodeSource(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("catalogSource", "object"));
  VocabularyCatalogSource source;
  auto name = requiredText(value, "source");
  if (!name) return std::unexpected(name.error());
  source.source = *name;
  auto record = wire::requiredInteger(value, "sourceRecordID");
  if (!record) return std::unexpected(record.error());
  source.sourceRecordID = *record;
  auto revision = requiredText(value, "revision");
  if (!revision) return std::unexpected(revision.error());
  source.revision = *revision;
  auto band = wire::requiredInteger(value, "frequencyBand");
  if (!band) return std::unexpected(band.error());
  source.frequencyBand = *band;
  return source;
}

std::expected<VocabularyStudyCard, DecodingError> decodeCard(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("cards", "object"));
  VocabularyStudyCard card;
  // Pairs each key with the member it fills, so the loop treats them alike. The pointers aim into
  // the local `card`, which a failure discards half filled. Another required text needs just one
  // more row.
  const std::pair<std::string_view, QString*> fields[] = {
      {"englishWord", &card.englishWord},         {"japaneseTranslation", &card.japaneseTranslation},
      {"japaneseReading", &card.japaneseReading}, {"englishSentence", &card.englishSentence},
      {"japaneseSentence", &card.japaneseSentence},
  };
  for (const auto& [key, field] : fields) {
    auto text = requiredText(value, key);
    if (!text) return std::unexpected(text.error());
    *field = *text;
  }
  // A card without a source is valid, but a source that is present must decode in full or the card
  // fails, and its page with it.
  if (const auto* source = wire::member(value, "catalogSource")) {
    auto decoded = decodeSource(*source);
    if (!decoded) return std::unexpected(decoded.error());
    card.catalogSource = std::move(*decoded);
  }
  return card;
}

std::expected<std::optional<QDateTime>, DecodingError> optionalISODate(const AIJSONValue& object, std::string_view key) {
  const auto* value = wire::member(object, key);
  if (!value) return std::optional<QDateTime>{};
  auto date = KestrelwoodCore::decodeDate(*value, KestrelwoodCore::DateCodingStrategy::iso8601, key);
  if (!date) return std::unexpected(date.error());
  // The cast drops anything finer than a millisecond: 1,700,000,000.25 seconds becomes
  // 1,700,000,000,250. The result is in UTC and so does not depend on the local time zone.
  return std::optional<QDateTime>(
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(KestrelwoodCore::unixSeconds(*date) * 1000.0), Qt::UTC));
}

QCoro::Task<TessarineHostedResult<TessarineHostedReply>> vocabularyRequest(TessarineBillingClient client, AIJSONValue fields,
                                                                  std::stop_token stop) {
  auto credential = hostedDeviceIdentity(client);
  auto identity = co_await std::move(credential);
  if (!identity) co_return std::unexpected(identity.error());
  AIJSONValue body = hostedBodyStart(*identity);
  // Merged after the credential, so a field named "installationID" or "deviceSecret" would
  // overwrite it; the names the two callers set do not clash with these.
  for (auto& [key, value] : fields.items()) body[key] = value;
  auto post = postJSON(client, std::move(body), vocabularyPath, 30.0, stop);
  auto json = co_await std::move(post);
  co_return json;
}

}  // namespace

std::expected<VocabularyCatalogPage, DecodingError> decodeVocabularyCatalogPage(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  VocabularyCatalogPage page;
  auto revision = requiredText(value, "revision");
  if (!revision) return std::unexpected(revision.error());
  page.revision = *revision;
  auto next = optionalInteger(value, "nextOffset");
  if (!next) return std::unexpected(next.error());
  page.nextOffset = *next;
  auto cards = wire::requiredArray(value, "cards");
  if (!cards) return std::unexpected(cards.error());
  // One bad card fails the whole page rather than being left out; an empty array gives a page
  // without cards.
  for (const auto& item : **cards) {
    auto card = decodeCard(item);
    if (!card) return std::unexpected(card.error());
    page.cards.append(std::move(*card));
  }
  return page;
}

std::expected<VocabularyAudioResolution, DecodingError> decodeVocabularyAudioResolution(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  VocabularyAudioResolution audio;
  auto availabilityText = requiredText(value, "availability");
  if (!availabilityText) return std::unexpected(availabilityText.error());
  // An unknown word is an error and not a default, so an availability added by the service fails
  // here until the enum knows it.
  const auto availability = fromRawValue<VocabularyAudioAvailability>(*availabilityText);
  if (!availability) {
    return std::unexpected(KestrelwoodCore::dataCorrupted(
        "availability", "Cannot initialize VocabularyAudioAvailability from invalid String value " +
                            availabilityText->toStdString()));
  }
  audio.availability = *availability;
  auto url = optionalText(value, "url");
  if (!url) return std::unexpected(url.error());
  if (*url) {
    // Strict mode refuses malformed text, such as a lone percent sign, that Qt's tolerant mode
    // would repair. An address without a scheme counts as relative, so "/audio/a.mp3" is refused
    // too.
    const QUrl address(**url, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative()) {
      return std::unexpected(KestrelwoodCore::dataCorrupted("url", "Invalid URL string."));
    }
    audio.url = address;
  }
  // `url` stays empty when its key is absent, whatever the availability says; the two are not
  // compared here.
  auto expires = optionalISODate(value, "expiresAt");
  if (!expires) return std::unexpected(expires.error());
  audio.expiresAt = *expires;
  auto identity = optionalText(value, "objectIdentity");
  if (!identity) return std::unexpected(identity.error());
  audio.objectIdentity = *identity;
  auto etag = optionalText(value, "etag");
  if (!etag) return std::unexpected(etag.error());
  audio.etag = *etag;
  auto count = optionalInteger(value, "byteCount");
  if (!count) return std::unexpected(count.error());
  audio.byteCount = *count;
  auto text = optionalText(value, "audioSourceText");
  if (!text) return std::unexpected(text.error());
  audio.audioSourceText = *text;
  return audio;
}

QCoro::Task<TessarineHostedResult<VocabularyCatalogPage>> vocabularyCatalog(TessarineBillingClient client,
                                                                           VocabularyDifficulty difficulty,
                                                                           std::int64_t offset, std::stop_token stop) {
  AIJSONValue fields = AIJSONValue::object();
  fields["action"] = "catalog";
  fields["difficulty"] = std::string(rawValue(difficulty));
  fields["offset"] = offset;
  auto request = vocabularyRequest(client, std::move(fields), stop);
  auto json = co_await std::move(request);
  if (!json) co_return std::unexpected(json.error());
  // The stop token went to the POST and is not asked again: once the reply has been accepted,
  // decoding runs to its end.
  auto page = decodeVocabularyCatalogPage(json->json);
  if (!page) co_return std::unexpected(AIClientError(page.error()));
  co_return std::move(*page);
}

QCoro::Task<TessarineHostedResult<VocabularyAudioResolution>> vocabularyAudio(TessarineBillingClient client,
                                                                             VocabularyCatalogSource source,
                                                                             VocabularySpeechTarget target,
                                                                             std::stop_token stop) {
  AIJSONValue fields = AIJSONValue::object();
  fields["action"] = "audio";
  // Only the record ID and the revision identify the audio to the service; the source's name and
  // `frequencyBand` are not sent.
  fields["sourceRecordID"] = source.sourceRecordID;
  fields["revision"] = utf8(source.revision);
  fields["target"] = std::string(rawValue(target));
  auto request = vocabularyRequest(client, std::move(fields), stop);
  auto json = co_await std::move(request);
  if (!json) co_return std::unexpected(json.error());
  auto audio = decodeVocabularyAudioResolution(json->json);
  // Wrapping the decoding error lets it travel in the same error type as the failures of the
  // credential and the POST.
  if (!audio) co_return std::unexpected(AIClientError(audio.error()));
  co_return std::move(*audio);
}

}  // namespace Orvanta
