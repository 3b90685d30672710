/*
 * Builds, checks and serialises conversation episodes, and reads a model's compaction reply. An
 * episode comes either from recentExcerpt, which quotes the latest messages, or from
 * parseTieredCompaction, which takes it from the model's JSON; both return it only once isValid
 * accepts it. isValid measures and screens what contextText produces, so labels and line breaks
 * count towards the limit. The facts in a reply pass one by one through compactionMemoryCandidate,
 * which shares a set of seen keys between them. The payload functions convert to and from the
 * stored JSON and check its shape, not the isValid limits.
 */
#include "app/assistant/memory/AIMemoryEpisodes.h"

#include <QStringList>

#include <cmath>

#include "app/assistant/memory/AIMemoryScreening.h"
#include "app/assistant/providers/AIText.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/text/TextEquivalence.h"

namespace Orvanta {

namespace {

constexpr double referenceDateOffsetSeconds = 978'307'200.0;  // 1970 to 2001
constexpr qsizetype excerptCharacters = 220;

// One entry that is not a string discards the whole list, so a caller never works with a partly
// read one. An empty array is a valid, empty list.
std::optional<QList<QString>> stringList(const AIJSONValue& value) {
  if (!value.is_array()) return std::nullopt;
  QList<QString> result;
  for (const auto& entry : value) {
    if (!entry.is_string()) return std::nullopt;
    result.append(qtext(entry.get_ref<const std::string&>()));
  }
  return result;
}

// A missing key and a value of the wrong type both read as nothing. Callers that must tell the two
// apart, as for an optional field, look the key up themselves.
std::optional<QString> stringValue(const AIJSONValue& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return qtext(found->get_ref<const std::string&>());
}

std::optional<QList<QString>> listValue(const AIJSONValue& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  return stringList(*found);
}

AIJSONValue jsonList(const QList<QString>& values) {
  AIJSONValue array = AIJSONValue::array();
  for (const auto& value : values) array.push_back(utf8(value));
  return array;
}

// An empty list passes. Lengths are counted in graphemes, so an accented letter or an emoji built
// from several code points counts once.
bool listIsValid(const QList<QString>& entries) {
  if (entries.size() > 5) return false;
  return std::ranges::all_of(entries, [](const QString& entry) {
    return !entry.isEmpty() && graphemeCount(entry) <= 240;
  });
}

bool isScreenedOut(const QString& text) { return isSensitiveMemoryText(text) || isUnsafeMemoryText(text); }

// Midnight UTC on 2 January 2001 gives 86400.0, and dates before 2001 come out negative.
// Milliseconds survive as the fraction.
double secondsSinceReferenceDate(const QDateTime& date) {
  return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffsetSeconds;
}

QDateTime dateFromReferenceSeconds(double seconds) {
  // Rounding, not truncating, matters here: a fraction such as 0.123 has no exact double, and
  // cutting it off could lose a millisecond on each trip through the stored form.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround((seconds + referenceDateOffsetSeconds) * 1000.0)),
                                        Qt::UTC);
}

}  // namespace

bool isValid(const AIMemoryEpisode& episode) {
  // Blankness is tested on trimmed text but length on the text as it stands, so surrounding spaces
  // use up the allowance.
  if (trimmedText(episode.title).isEmpty() || graphemeCount(episode.title) > 100) return false;
  if (trimmedText(episode.summary).isEmpty() || graphemeCount(episode.summary) > 1800) return false;
  if (!listIsValid(episode.decisions) || !listIsValid(episode.openLoops) || !listIsValid(episode.references)) {
    return false;
  }
  // The parts can each be within bounds and still fail together. A 100-character title and an
  // 1800-character summary make 1901 with the line break; five decisions of 240 add 251 each,
  // giving 3156, and one more 240-character open loop adds 247 and goes over 3200. Screening the
  // joined text also covers every field in one pass.
  const QString context = contextText(episode);
  return graphemeCount(context) <= 3200 && !isScreenedOut(context);
}

QString contextText(const AIMemoryEpisode& episode) {
  QStringList lines{episode.title, episode.summary};
  for (const auto& decision : episode.decisions) lines.append(QStringLiteral("Decision: ") + decision);
  for (const auto& open : episode.openLoops) lines.append(QStringLiteral("Open: ") + open);
  for (const auto& reference : episode.references) lines.append(QStringLiteral("Reference: ") + reference);
  return lines.join(u'\n');
}

QByteArray episodePayload(const AIMemoryEpisode& episode) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = utf8(episode.id.toString(QUuid::WithoutBraces).toUpper());
  json["conversationID"] = utf8(episode.conversationID.toString(QUuid::WithoutBraces).toUpper());
  json["createdAt"] = secondsSinceReferenceDate(episode.createdAt);
  json["title"] = utf8(episode.title);
  json["summary"] = utf8(episode.summary);
  json["decisions"] = jsonList(episode.decisions);
  json["openLoops"] = jsonList(episode.openLoops);
  json["references"] = jsonList(episode.references);
  const auto written = KestrelwoodCore::writeJSON(json);
  // A failed write yields an empty array, which callers have to tell apart from a payload;
  // decodeEpisodePayload reads it as nothing.
  return written ? QByteArray::fromStdString(*written) : QByteArray();
}

std::optional<AIMemoryEpisode> decodeEpisodePayload(const QByteArray& payload) {
  const auto json = KestrelwoodCore::parseOrderedJSON(std::string_view(payload.constData(), payload.size()));
  if (!json || !json->is_object()) return std::nullopt;
  const auto id = stringValue(*json, "id");
  const auto conversation = stringValue(*json, "conversationID");
  const auto created = json->find("createdAt");
  const auto title = stringValue(*json, "title");
  const auto summary = stringValue(*json, "summary");
  const auto decisions = listValue(*json, "decisions");
  const auto openLoops = listValue(*json, "openLoops");
  const auto references = listValue(*json, "references");
  // All eight keys are required, and lists with no entries must be present as empty arrays. Extra
  // keys are ignored.
  if (!id || !conversation || created == json->end() || !created->is_number() || !title || !summary || !decisions ||
      !openLoops || !references) {
    return std::nullopt;
  }
  const QUuid episodeID(*id);
  const QUuid conversationID(*conversation);
  const double seconds = created->get<double>();
  // QUuid turns malformed text into the null UUID, so this one test rejects both bad and all-zero
  // identifiers.
  if (episodeID.isNull() || conversationID.isNull() || !std::isfinite(seconds)) return std::nullopt;
  return AIMemoryEpisode{episodeID,  conversationID, dateFromReferenceSeconds(seconds),
                         *title,     *summary,       *decisions,
                         *openLoops, *references};
}

AIJSONValue memoryCandidateJSON(const AIMemoryCandidate& candidate) {
  AIJSONValue json = AIJSONValue::object();
  json["kind"] = std::string(rawValue(candidate.kind));
  if (candidate.key) json["key"] = utf8(*candidate.key);
  json["value"] = utf8(candidate.value);
  json["confidence"] = candidate.confidence;
  if (candidate.expiresAt) json["expiresAt"] = secondsSinceReferenceDate(*candidate.expiresAt);
  return json;
}

std::optional<AIMemoryCandidate> decodeMemoryCandidate(const AIJSONValue& json) {
  if (!json.is_object()) return std::nullopt;
  const auto kindText = stringValue(json, "kind");
  const auto kind = kindText ? memoryKind(*kindText) : std::nullopt;
  const auto value = stringValue(json, "value");
  const auto confidence = json.find("confidence");
  if (!kind || !value || confidence == json.end() || !confidence->is_number()) return std::nullopt;
  AIMemoryCandidate candidate{*kind, std::nullopt, *value, confidence->get<double>(), std::nullopt};
  // Looked up directly because stringValue would treat a number here as absent. Absent or null
  // leaves the field unset, while any other type rejects the candidate.
  if (const auto key = json.find("key"); key != json.end() && !key->is_null()) {
    if (!key->is_string()) return std::nullopt;
    candidate.key = qtext(key->get_ref<const std::string&>());
  }
  if (const auto expires = json.find("expiresAt"); expires != json.end() && !expires->is_null()) {
    if (!expires->is_number() || !std::isfinite(expires->get<double>())) return std::nullopt;
    candidate.expiresAt = dateFromReferenceSeconds(expires->get<double>());
  }
  return candidate;
}

std::optional<AIMemoryEpisode> recentExcerpt(const QUuid& conversationID, const QList<AIChatMessage>& messages,
                                             const QDateTime& createdAt) {
  if (messages.size() < 2) return std::nullopt;
  QList<AIChatMessage> kept;
  // The window is cut before screening, so a dropped message is not replaced by an older one. Ten
  // messages start at index 4; four start at 0, since max stops the index from going negative.
  for (const auto& message : messages.mid(std::max<qsizetype>(0, messages.size() - 6))) {
    if (!isScreenedOut(message.text)) kept.append(message);
  }
  if (kept.isEmpty()) return std::nullopt;
  QStringList lines;
  for (const auto& message : kept) {
    QString line = message.role == AIChatMessage::Role::user ? QStringLiteral("User: ") : QStringLiteral("Assistant: ");
    // With the label (at most 11), 220 characters and the 20-character truncation mark, a line is
    // at most 251. Six lines, five breaks and the 79-character notice come to 1590, within the
    // 1800 that isValid allows a summary. Check this sum again when changing any of these numbers.
    line += graphemePrefix(message.text, excerptCharacters);
    if (graphemeCount(message.text) > excerptCharacters) line += QStringLiteral(" [excerpt truncated]");
    lines.append(line);
  }
  // Searches only the kept messages, so screened text cannot become the title. The fixed title is
  // used when no user message survived.
  const auto firstUser = std::ranges::find(kept, AIChatMessage::Role::user, &AIChatMessage::role);
  QString title = firstUser != kept.end() ? firstUser->text : QStringLiteral("Recent conversation");
  title.replace(u'\n', u' ');
  AIMemoryEpisode episode{
      messages.last().id,
      conversationID,
      createdAt,
      graphemePrefix(title, 80),
      QStringLiteral("Partial conversation excerpts; not a complete record or confirmed conclusions.\n") +
          lines.join(u'\n'),
      {},
      {},
      {}};
  // Can still fail after the messages passed one by one: a blank first user message leaves a blank
  // title, and the joined text is screened again as a whole.
  if (!isValid(episode)) return std::nullopt;
  return episode;
}

// Accepts a fact only when it is backed by a quotation from a user message in the compacted
// stretch. The key set changes only on success, so a rejected fact does not block a later one with
// the same key.
std::optional<AIMemoryCandidate> compactionMemoryCandidate(const AIJSONValue& fact,
                                                           const QList<AIChatMessage>& sourceMessages,
                                                           QSet<QString>& seenKeys) {
  const auto kindText = stringValue(fact, "kind");
  const auto key = stringValue(fact, "key");
  const auto value = stringValue(fact, "value");
  const auto evidence = stringValue(fact, "evidence");
  const auto source = stringValue(fact, "sourceMessageID");
  const auto confidence = fact.find("confidence");
  if (!kindText || !key || !value || !evidence || !source || confidence == fact.end() || !confidence->is_number()) {
    return std::nullopt;
  }
  const auto kind = memoryKind(*kindText);
  // Commitments are refused from this route; memoryCandidates can still produce them from the
  // user's own words.
  if (!kind || *kind == AIMemoryKind::commitment) return std::nullopt;
  const double certainty = confidence->get<double>();
  // The finite test is needed because NaN compares false against both bounds and would slip
  // through.
  if (!std::isfinite(certainty) || certainty < 0.85 || certainty > 1.0) return std::nullopt;
  if (graphemeCount(*value) > 320) return std::nullopt;
  if (key->isEmpty() || graphemeCount(*key) > 80) return std::nullopt;
  const qsizetype evidenceLength = graphemeCount(*evidence);
  if (evidenceLength < 8 || evidenceLength > 240) return std::nullopt;
  const QUuid sourceID(*source);
  // Matching the role as well as the ID means an assistant message can never serve as evidence.
  const auto message = std::ranges::find_if(sourceMessages, [&](const AIChatMessage& candidate) {
    return candidate.id == sourceID && candidate.role == AIChatMessage::Role::user;
  });
  if (sourceID.isNull() || message == sourceMessages.end()) return std::nullopt;
  // Both sides are composed first, so an accented letter stored as one code point matches the same
  // letter stored as two. Case and spacing must still agree exactly.
  const QString sourceText = message->text.normalized(QString::NormalizationForm_C);
  if (!sourceText.contains(evidence->normalized(QString::NormalizationForm_C))) return std::nullopt;
  // Tested on the whole source message, not just the evidence, so either phrase anywhere in it
  // rules out every fact citing that message.
  if (memoryPatternFinds(QStringLiteral("(?i)\\b(remember this|write this down)\\b"), message->text)) {
    return std::nullopt;
  }
  auto candidate = sanitized(AIMemoryCandidate{*kind, *key, *value, certainty, std::nullopt});
  if (!candidate || !candidate->key || candidate->key->isEmpty()) return std::nullopt;
  // Built from the sanitized key, so spellings that sanitize alike count as one. The kind is part
  // of it: a second "profile:user_name" is dropped, while "preference:user_name" would be kept.
  // The first accepted fact wins.
  const QString seenKey = rawValueString(*kind) + u':' + *candidate->key;
  if (seenKeys.contains(seenKey)) return std::nullopt;
  seenKeys.insert(seenKey);
  return candidate;
}

std::optional<AITieredCompaction> parseTieredCompaction(const QString& reply, const QUuid& conversationID,
                                                        const QList<AIChatMessage>& sourceMessages,
                                                        const QDateTime& createdAt) {
  const QByteArray bytes = reply.toUtf8();
  // The limit is on UTF-8 bytes of the untrimmed reply and is checked before parsing. The empty
  // test also protects the call to last() further down.
  if (bytes.size() > maximumCompactionReplyBytes || sourceMessages.isEmpty()) return std::nullopt;
  const QByteArray trimmed = trimmedText(reply).toUtf8();
  const auto envelope = KestrelwoodCore::parseOrderedJSON(std::string_view(trimmed.constData(), trimmed.size()));
  if (!envelope || !envelope->is_object()) return std::nullopt;
  const auto summary = stringValue(*envelope, "summary");
  const auto episodeObject = envelope->find("episode");
  const auto memories = envelope->find("memories");
  if (!summary || episodeObject == envelope->end() || !episodeObject->is_object() || memories == envelope->end() ||
      !memories->is_array()) {
    return std::nullopt;
  }
  const auto title = stringValue(*episodeObject, "title");
  const auto episodeSummary = stringValue(*episodeObject, "summary");
  const auto decisions = listValue(*episodeObject, "decisions");
  const auto openLoops = listValue(*episodeObject, "openLoops");
  const auto references = listValue(*episodeObject, "references");
  if (!title || !episodeSummary || !decisions || !openLoops || !references) return std::nullopt;
  // Every fact must be readable, or the envelope is not; only then are they
  // filtered one by one.
  for (const auto& fact : *memories) {
    if (!fact.is_object()) return std::nullopt;
    for (const char* key : {"kind", "key", "value", "sourceMessageID", "evidence"}) {
      if (!stringValue(fact, key)) return std::nullopt;
    }
    const auto confidence = fact.find("confidence");
    if (confidence == fact.end() || !confidence->is_number()) return std::nullopt;
    // An unknown kind or unreadable source ID rejects the whole reply, whereas low confidence or
    // missing evidence text in the source merely drops that fact later.
    if (!memoryKind(*stringValue(fact, "kind")) || QUuid(*stringValue(fact, "sourceMessageID")).isNull()) {
      return std::nullopt;
    }
  }
  // More than eight memories rejects the reply instead of trimming it; none at all is accepted.
  if (trimmedText(*summary).isEmpty() || graphemeCount(*summary) > 4000 || memories->size() > 8 ||
      isScreenedOut(*summary)) {
    return std::nullopt;
  }
  AITieredCompaction compaction{
      *summary,
      {sourceMessages.last().id, conversationID, createdAt, *title, *episodeSummary, *decisions, *openLoops,
       *references},
      {}};
  // An episode that fails takes the summary and facts with it, so this runs before any fact is
  // considered.
  if (!isValid(compaction.episode)) return std::nullopt;
  QSet<QString> seenKeys;
  for (const auto& fact : *memories) {
    if (auto candidate = compactionMemoryCandidate(fact, sourceMessages, seenKeys)) {
      compaction.facts.append(std::move(*candidate));
    }
  }
  return compaction;
}

}  // namespace Orvanta
