/*
 * Turns cards, days and words into the texts that are stored, compared, shown and spoken. Two
 * stores sit on user defaults: one keeps a single card snapshot as JSON under one key, the other
 * mirrors a set of word ids into a sorted list. Decoding is strict: the first missing or mistyped
 * field fails the whole card, which the daily store reports simply as no snapshot. Days are
 * compared through vocabularyDayID and words through vocabularyWordID, so changing either helper
 * changes which stored values still match.
 */
#include "app/info/vocabulary/VocabularyStudyRecords.h"

#include <QCoreApplication>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/SettingsList.h"
#include "app/platform/settings/UserDefaults.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

namespace {

// Free functions have no tr() of their own, so their texts are looked up under one fixed context,
// "VocabularyStudy"; renaming it would detach existing translations.
QString vocabularyText(const char* text) { return QCoreApplication::translate("VocabularyStudy", text); }

// A missing key and a wrong type give different errors. A number written as 3.0 is a
// floating-point value in JSON terms and is refused, as is "3" in quotes.
std::expected<std::int64_t, DecodingError> requiredWhole(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (!found->is_number_integer()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "an integer"));
  return found->get<std::int64_t>();
}

// The fields are read one after the other and the first failure is returned, so no partly filled
// source comes out.
std::expected<VocabularyCatalogSource, DecodingError> decodeCatalogSource(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto source = requiredText(*decoder, "source");
  if (!source) return std::unexpected(source.error());
  auto record = requiredWhole(value, "sourceRecordID");
  if (!record) return std::unexpected(record.error());
  auto revision = requiredText(*decoder, "revision");
  if (!revision) return std::unexpected(revision.error());
  auto band = requiredWhole(value, "frequencyBand");
  if (!band) return std::unexpected(band.error());
  return VocabularyCatalogSource{*source, *record, *revision, *band};
}

// The term without a trailing "(reading)" that repeats the reading.
QString withoutRepeatedReading(const QString& term, const QString& reading, QChar open, QChar close) {
  // With the term "食べる(たべる)" and the reading "たべる", the opening parenthesis is at 3 and the size
  // is 8, so mid(4, 3) yields the reading and left(3) returns "食べる". A parenthesis holding
  // something else is part of the term and stays.
  if (!term.endsWith(close)) return term;
  const auto at = term.lastIndexOf(open);
  // The last opening parenthesis is taken, so an earlier pair inside the term is left alone.
  if (at < 0) return term;
  if (term.mid(at + 1, term.size() - at - 2).trimmed() != reading) return term;
  return term.left(at).trimmed();
}

}  // namespace

// With no default case, a compiler that checks enum switches can point at a level added without a
// text. The empty return serves only values outside the enum.
QString title(VocabularyDifficulty difficulty) {
  switch (difficulty) {
    case VocabularyDifficulty::beginner: return vocabularyText("Beginner");
    case VocabularyDifficulty::intermediate: return vocabularyText("Intermediate");
    case VocabularyDifficulty::advanced: return vocabularyText("Advanced");
    case VocabularyDifficulty::expert: return vocabularyText("Expert");
  }
  return {};
}

// Unlike title, these texts bypass translation and stay English whatever the interface language
// is.
QString promptDescription(VocabularyDifficulty difficulty) {
  switch (difficulty) {
    case VocabularyDifficulty::beginner:
      return QStringLiteral("beginner (CEFR A1\u2013A2), common everyday vocabulary");
    case VocabularyDifficulty::intermediate:
      return QStringLiteral("intermediate (CEFR B1\u2013B2), useful conversational vocabulary");
    case VocabularyDifficulty::advanced:
      return QStringLiteral("advanced (CEFR C1), nuanced vocabulary used by fluent speakers");
    case VocabularyDifficulty::expert:
      return QStringLiteral("expert (CEFR C2), precise academic or professional vocabulary");
  }
  return {};
}

QString message(VocabularyStudyError error) {
  switch (error) {
    case VocabularyStudyError::invalidCard:
      return vocabularyText("The AI provider returned invalid vocabulary cards after several attempts.");
    case VocabularyStudyError::duplicateCard:
      return vocabularyText("The AI provider repeatedly returned vocabulary that was already studied.");
  }
  return {};
}

QString message(VocabularySpeechError) { return vocabularyText("Orvanta could not play the generated audio."); }

QString message(VocabularyCatalogError error) {
  switch (error) {
    case VocabularyCatalogError::invalidResponse:
      return vocabularyText("The recorded vocabulary service returned an invalid response.");
    case VocabularyCatalogError::missingAudio: return vocabularyText("No existing recording is available for this text.");
    case VocabularyCatalogError::exhausted:
      return vocabularyText("You have studied every word at this level in the current catalog.");
  }
  return {};
}

nlohmann::ordered_json encodeJSON(const VocabularyStudyCard& card) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["englishWord"] = utf8(card.englishWord);
  object["japaneseTranslation"] = utf8(card.japaneseTranslation);
  object["japaneseReading"] = utf8(card.japaneseReading);
  object["englishSentence"] = utf8(card.englishSentence);
  object["japaneseSentence"] = utf8(card.japaneseSentence);
  // The key is left out when there is no source; the decoder treats a missing key and a null
  // alike, so both read back as no source.
  if (card.catalogSource) {
    nlohmann::ordered_json source = nlohmann::ordered_json::object();
    source["source"] = utf8(card.catalogSource->source);
    source["sourceRecordID"] = card.catalogSource->sourceRecordID;
    source["revision"] = utf8(card.catalogSource->revision);
    source["frequencyBand"] = card.catalogSource->frequencyBand;
    object["catalogSource"] = std::move(source);
  }
  return object;
}

std::expected<VocabularyStudyCard, DecodingError> decodeVocabularyStudyCard(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  VocabularyStudyCard card;
  // Each key is paired with the member it fills, so a new required text needs one more pair here
  // and its line in encodeJSON. Cards stored before such a change would then fail to decode.
  for (auto [key, field] : {std::pair{"englishWord", &card.englishWord},
                            std::pair{"japaneseTranslation", &card.japaneseTranslation},
                            std::pair{"japaneseReading", &card.japaneseReading},
                            std::pair{"englishSentence", &card.englishSentence},
                            std::pair{"japaneseSentence", &card.japaneseSentence}}) {
    auto text = requiredText(*decoder, key);
    if (!text) return std::unexpected(text.error());
    *field = *text;
  }
  // The contains check must come first: on a const JSON value, operator[] may not be used with a
  // key that is absent.
  if (value.contains("catalogSource") && !value["catalogSource"].is_null()) {
    auto source = decodeCatalogSource(value["catalogSource"]);
    // A source that is present but malformed fails the card instead of being dropped.
    if (!source) return std::unexpected(source.error());
    card.catalogSource = *source;
  }
  return card;
}

// Zero padding gives each day one spelling, so 7 March 2025 is "2025-03-07" and plain text
// equality is enough to compare days.
QString vocabularyDayID(const QDate& day) {
  return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

// Only a reference to the defaults is held, so they must outlive the store.
VocabularyDailyCardStore::VocabularyDailyCardStore(UserDefaults& defaults, QString key)
    : defaults_(defaults), key_(std::move(key)) {}

// Nothing stored, unreadable JSON, an unknown level and another day's card all give nullopt, so
// the caller cannot tell them apart.
std::optional<VocabularyDailyCardSnapshot> VocabularyDailyCardStore::snapshot(const QDate& day,
                                                                              VocabularyDifficulty difficulty) const {
  const auto data = defaults_.data(key_);
  if (!data) return std::nullopt;
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data->constData(), static_cast<std::size_t>(data->size())));
  if (!parsed) return std::nullopt;
  auto decoder = KestrelwoodCore::KeyedDecoder::make(*parsed);
  if (!decoder) return std::nullopt;
  const auto dayID = requiredText(*decoder, "dayID");
  const auto level = requiredText(*decoder, "difficulty");
  if (!dayID || !level || !parsed->contains("card")) return std::nullopt;
  const auto difficultyValue = fromRawValue<VocabularyDifficulty>(*level);
  const auto card = decodeVocabularyStudyCard((*parsed)["card"]);
  if (!difficultyValue || !card) return std::nullopt;
  // A card saved for "2025-03-07" at beginner is not returned on the 8th, nor on the 7th at
  // advanced. It is not erased either; the next save overwrites it.
  if (*dayID != vocabularyDayID(day) || *difficultyValue != difficulty) return std::nullopt;
  return VocabularyDailyCardSnapshot{*dayID, *difficultyValue, *card};
}

void VocabularyDailyCardStore::save(const VocabularyDailyCardSnapshot& snapshot) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["dayID"] = utf8(snapshot.dayID);
  object["difficulty"] = std::string(rawValue(snapshot.difficulty));
  object["card"] = encodeJSON(snapshot.card);
  const auto text = KestrelwoodCore::writeJSON(object);
  // When the JSON cannot be written, the snapshot stored earlier stays in place.
  if (!text) return;
  defaults_.set(key_, QByteArray::fromStdString(*text));
}

// Case is folded first, then NFKD splits what remains into base characters and marks. "Café"
// becomes "cafe" plus a combining accent, and the accent is skipped below. Text made only of
// punctuation ends up empty, as does the result when ICU reports an error.
QString vocabularyWordID(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
  folded.foldCase();
  // Width and compatibility forms unfold here; the marks they leave go below.
  const icu::UnicodeString decomposed = decompose->normalize(folded, status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString kept;
  // The walk goes by code point, not by UTF-16 unit: i advances by 2 for a character outside the
  // basic plane, so a surrogate pair is never split.
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 scalar = decomposed.char32At(i);
    i += U16_LENGTH(scalar);
    const auto category = U_GET_GC_MASK(scalar);
    if (category & U_GC_M_MASK) continue;
    if (u_isalnum(scalar)) kept.append(scalar);
  }
  // The ICU buffer need not end in a zero, so the length is passed along; QString copies the
  // characters before kept goes away.
  return QString(reinterpret_cast<const QChar*>(kept.getBuffer()), kept.length());
}

VocabularyWordHistoryStore::VocabularyWordHistoryStore(std::shared_ptr<UserDefaults> defaults, QString key)
    : defaults_(std::move(defaults)), key_(std::move(key)) {
  // Without defaults the history still works, but only in memory for the life of this object.
  if (!defaults_) return;
  for (const auto& id : readSettingsTextList(*defaults_, key_)) seenWordIDs_.insert(id);
}

bool VocabularyWordHistoryStore::insert(const QString& text) {
  const QString id = vocabularyWordID(text);
  // An empty id is refused because all texts without letters or digits would otherwise count as
  // the same word.
  if (id.isEmpty() || seenWordIDs_.contains(id)) return false;
  seenWordIDs_.insert(id);
  if (defaults_) {
    // A QSet has no stable order, so the ids are sorted to make the same set always store the same
    // list.
    QStringList sorted(seenWordIDs_.begin(), seenWordIDs_.end());
    std::sort(sorted.begin(), sorted.end());
    defaults_->set(key_, sorted);
  }
  return true;
}

bool VocabularyWordHistoryStore::contains(const QString& text) const {
  return seenWordIDs_.contains(vocabularyWordID(text));
}

// For " (たべる) " begin stops at 2 and end at 5, leaving "たべる". Parentheses inside the reading stay,
// and a reading of nothing but blanks and parentheses gives an empty text.
QString trimmedVocabularyReading(const QString& reading) {
  const auto trimmedAway = [](QChar c) {
    return c.isSpace() || c == u'(' || c == u')' || c == QChar(0xFF08) || c == QChar(0xFF09);
  };
  qsizetype begin = 0, end = reading.size();
  while (begin < end && trimmedAway(reading[begin])) ++begin;
  while (end > begin && trimmedAway(reading[end - 1])) --end;
  return reading.mid(begin, end - begin);
}

QString japaneseTermWithReading(const VocabularyStudyCard& card) {
  const QString reading = trimmedVocabularyReading(card.japaneseReading);
  QString term = card.japaneseTranslation.trimmed();
  // The full-width pair is tried first and the ASCII pair only if that changed nothing, so at most
  // one repeated reading is removed. "食べる（たべる）" with the reading "たべる" ends as "食べる (たべる)".
  const QString fullWidth = withoutRepeatedReading(term, reading, QChar(0xFF08), QChar(0xFF09));
  term = fullWidth != term ? fullWidth : withoutRepeatedReading(term, reading, u'(', u')');
  return term + QStringLiteral(" (") + reading + QLatin1Char(')');
}

QString speechText(const VocabularyStudyCard& card, VocabularySpeechTarget target, AIProvider provider) {
  switch (target) {
    case VocabularySpeechTarget::englishTerm: return card.englishWord;
    case VocabularySpeechTarget::japaneseTerm:
      // Only xAI is given the reading next to the term; other providers get the translation
      // exactly as the card holds it.
      return provider == AIProvider::xAI ? japaneseTermWithReading(card) : card.japaneseTranslation;
    case VocabularySpeechTarget::englishSentence: return card.englishSentence;
    case VocabularySpeechTarget::japaneseSentence: return card.japaneseSentence;
  }
  return {};
}

QString speechVoice(VocabularySpeechTarget target) {
  const bool english = target == VocabularySpeechTarget::englishTerm || target == VocabularySpeechTarget::englishSentence;
  return english ? QStringLiteral("en-us") : QStringLiteral("ja");
}

}  // namespace Orvanta
