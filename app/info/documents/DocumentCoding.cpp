/*
 * Converts document records to and from JSON, builds the JSON arrays for form fields, facts and
 * fills, and turns provider replies into checked values. A reply passes a size check, loses an
 * enclosing Markdown fence, is parsed and decoded into typed values, and is then held to limits by
 * the validated functions; the plain decode functions do not apply those limits. Saved records and
 * replies share assessmentFromJSON, so making a key required or optional there affects both.
 * Record errors carry the decoder's message, while reply errors use fixed wording for the user.
 */
#include "app/info/documents/DocumentCoding.h"

#include <cmath>
#include <set>

#include "app/interfaces/info/InfoJSON.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

const QString unreadableReplyText = QStringLiteral(
    "The provider did not return a readable document result. Your original is unchanged; you can retry.");
const QString invalidProposalText = QStringLiteral("The proposed form fields were invalid. No document was changed.");

// If writing fails the result is the text [], which is valid JSON but not an object.
std::string writtenJSON(const nlohmann::ordered_json& json) {
  auto text = KestrelwoodCore::writeJSON(json);
  return text ? *text : std::string("[]");
}

nlohmann::ordered_json stringArrayJSON(const QStringList& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const QString& item : list) array.push_back(InfoJSON::utf8(item));
  return array;
}

// A missing key and an explicit null give the same error, while an empty array is accepted. One
// entry that is not a string rejects the whole list.
std::expected<QStringList, DecodingError> requiredStringArray(const KeyedDecoder& decoder, std::string_view key) {
  const nlohmann::json* value = decoder.find(key);
  if (value == nullptr || value->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (!value->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "array"));
  QStringList list;
  for (const nlohmann::json& item : *value) {
    if (!item.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "string"));
    list.append(QString::fromStdString(item.get<std::string>()));
  }
  return list;
}

// Empty lists are written as empty arrays instead of being left out, because assessmentFromJSON
// requires every one of these keys.
nlohmann::ordered_json assessmentJSON(const DocumentAssessment& assessment) {
  nlohmann::ordered_json facts = nlohmann::ordered_json::array();
  for (const DocumentAssessment::Fact& fact : assessment.usefulInformation) {
    facts.push_back({{"label", InfoJSON::utf8(fact.label)},
                     {"value", InfoJSON::utf8(fact.value)},
                     {"evidence", InfoJSON::utf8(fact.evidence)}});
  }
  return {{"actionRequired", std::string(rawValue(assessment.actionRequired))},
          {"summary", InfoJSON::utf8(assessment.summary)},
          {"nextAction", InfoJSON::utf8(assessment.nextAction)},
          {"steps", stringArrayJSON(assessment.steps)},
          {"deadlines", stringArrayJSON(assessment.deadlines)},
          {"missingInformation", stringArrayJSON(assessment.missingInformation)},
          {"usefulInformation", facts}};
}

// Stops at the first problem and returns its error, so a caller gets either a complete assessment
// or none. An action outside the known raw values is an error and is not mapped to a default.
std::expected<DocumentAssessment, DecodingError> assessmentFromJSON(const nlohmann::json& json) {
  auto decoder = KeyedDecoder::make(json);
  if (!decoder) return std::unexpected(decoder.error());
  DocumentAssessment assessment;
  auto action = decoder->requiredString("actionRequired");
  if (!action) return std::unexpected(action.error());
  auto parsed = fromRawValue<DocumentAssessment::Action>(std::string_view(*action));
  if (!parsed) return std::unexpected(KestrelwoodCore::dataCorrupted("actionRequired", "unknown action"));
  assessment.actionRequired = *parsed;
  auto summary = requiredText(*decoder, "summary");
  if (!summary) return std::unexpected(summary.error());
  assessment.summary = *summary;
  auto next = requiredText(*decoder, "nextAction");
  if (!next) return std::unexpected(next.error());
  assessment.nextAction = *next;
  // Each key is paired with a pointer to the member it fills, so the three lists share one check.
  // A new string list needs a pair here and a matching key in assessmentJSON.
  for (auto [key, target] : {std::pair{"steps", &assessment.steps}, std::pair{"deadlines", &assessment.deadlines},
                             std::pair{"missingInformation", &assessment.missingInformation}}) {
    auto list = requiredStringArray(*decoder, key);
    if (!list) return std::unexpected(list.error());
    *target = *list;
  }
  const nlohmann::json* facts = decoder->find("usefulInformation");
  if (facts == nullptr || facts->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound("usefulInformation"));
  if (!facts->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("usefulInformation", "array"));
  // One malformed entry fails the entire assessment; entries are not skipped.
  for (const nlohmann::json& item : *facts) {
    auto factDecoder = KeyedDecoder::make(item);
    if (!factDecoder) return std::unexpected(factDecoder.error());
    auto label = requiredText(*factDecoder, "label");
    auto value = requiredText(*factDecoder, "value");
    auto evidence = requiredText(*factDecoder, "evidence");
    if (!label) return std::unexpected(label.error());
    if (!value) return std::unexpected(value.error());
    if (!evidence) return std::unexpected(evidence.error());
    assessment.usefulInformation.push_back({*label, *value, *evidence});
  }
  return assessment;
}

// Checks the shape and types of one proposed fill. Whether the fact exists, the page is in the
// document and the frame fits is left to validatedFillProposals.
std::expected<DocumentFill, DecodingError> fillFromJSON(const nlohmann::json& json) {
  auto decoder = KeyedDecoder::make(json);
  if (!decoder) return std::unexpected(decoder.error());
  DocumentFill fill;
  // The JSON form of a fill carries no id, so a new one is made on each decode. Decoding the same
  // reply twice gives fills with different ids.
  fill.id = QUuid::createUuid();
  // The outer result tells a decoding error from success, and the inner optional tells whether an
  // id was given. A fill without one is later treated as text drawn on the page.
  auto fieldID = optionalText(*decoder, "fieldID");
  if (!fieldID) return std::unexpected(fieldID.error());
  fill.fieldID = *fieldID;
  auto label = requiredText(*decoder, "label");
  if (!label) return std::unexpected(label.error());
  fill.label = *label;
  auto factID = requiredUUID(*decoder, "factID");
  if (!factID) return std::unexpected(factID.error());
  fill.factID = *factID;
  const nlohmann::json* page = decoder->find("page");
  if (page == nullptr || page->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound("page"));
  // A number held as floating point, such as 1.0, is refused even though its value is whole.
  if (!page->is_number_integer()) return std::unexpected(KestrelwoodCore::typeMismatch("page", "integer"));
  const auto pageNumber = page->get<std::int64_t>();
  // The range test comes before the narrowing to int: 2147483648 is one too large and is refused
  // here. Zero and negative pages pass and are caught by validatedFillProposals.
  if (pageNumber < INT32_MIN || pageNumber > INT32_MAX) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("page", "out of range"));
  }
  fill.page = static_cast<int>(pageNumber);
  for (auto [key, target] : {std::pair{"x", &fill.x}, std::pair{"y", &fill.y}, std::pair{"width", &fill.width},
                             std::pair{"height", &fill.height}}) {
    auto number = decoder->requiredDouble(key);
    if (!number) return std::unexpected(number.error());
    *target = *number;
  }
  return fill;
}

// Trims, then unwraps one Markdown fence whose first line ends in a bare
// line feed; anything else stays as it is.
QString unfencedReply(const QString& reply) {
  const QString trimmed = reply.trimmed();
  const QString fence = QStringLiteral("```");
  if (!trimmed.startsWith(fence) || !trimmed.endsWith(fence)) return trimmed;
  // Looks for the end of the opening fence line, so that a language tag after the backticks is
  // dropped along with them. A reply fenced on a single line has no line feed and is returned with
  // its backticks.
  qsizetype lineFeed = -1;
  for (qsizetype index = 0; index < trimmed.size(); ++index) {
    if (trimmed[index] == u'\n' && (index == 0 || trimmed[index - 1] != u'\r')) {
      lineFeed = index;
      break;
    }
  }
  if (lineFeed < 0 || lineFeed + 1 > trimmed.size() - fence.size()) return trimmed;
  // For three backticks and "json", a line feed, "{}", a line feed and three backticks, the size
  // is 14 and lineFeed is 7. The call takes 14 - 3 - 7 - 1 = 3 characters from index 8, which is
  // "{}" and its line feed.
  return trimmed.mid(lineFeed + 1, trimmed.size() - fence.size() - lineFeed - 1);
}

std::optional<nlohmann::json> replyJSON(const QString& reply) {
  // The encoded bytes stay in a local because the string_view passed to the parser points into
  // them.
  const QByteArray bytes = unfencedReply(reply).toUtf8();
  return KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
// units. If three times the unit count fits the limit, the encoded reply must fit too; otherwise
// the exact byte count decides.
bool replyTooLong(const QString& reply) {
  // UTF-16 units never outnumber UTF-8 bytes, so a short reply skips encoding.
  if (static_cast<std::size_t>(reply.size()) * 3 <= maximumProviderReplyBytes) return false;
  return static_cast<std::size_t>(reply.toUtf8().size()) > maximumProviderReplyBytes;
}

// Both limits are inclusive and an empty list passes. The cheap entry count is tested before any
// text is measured.
bool listWithin(const QStringList& list, qsizetype entries, qsizetype characters) {
  if (list.size() > entries) return false;
  for (const QString& item : list) {
    if (graphemeCount(item) > characters) return false;
  }
  return true;
}

}  // namespace

// An absent assessment or extraction notice is left out of the object, which decodeDocumentRecord
// reads as none. The other keys are written even when their value is empty, since the decoder
// requires them.
std::string encodeDocumentRecord(const DocumentRecord& record) {
  nlohmann::ordered_json json{{"id", uuidText(record.id)},
                              {"filename", InfoJSON::utf8(record.filename)},
                              {"importedAt", InfoJSON::encodeInstant(record.importedAt)},
                              {"status", std::string(rawValue(record.status))}};
  if (record.assessment) json["assessment"] = assessmentJSON(*record.assessment);
  if (record.extractionNotice) json["extractionNotice"] = InfoJSON::utf8(*record.extractionNotice);
  json["reviewedCompletionNote"] = InfoJSON::utf8(record.reviewedCompletionNote);
  json["drafts"] = stringArrayJSON(record.drafts);
  return writtenJSON(json);
}

// Fields are read one by one and the first failure ends the call with the decoder's message, so a
// partly filled record is not returned.
DocumentResult<DocumentRecord> decodeDocumentRecord(std::string_view bytes) {
  auto fail = [](const DecodingError& error) {
    return std::unexpected(DocumentError::message(QString::fromStdString(error.message())));
  };
  const auto json = KestrelwoodCore::parseJSON(bytes);
  if (!json) return fail(KestrelwoodCore::dataCorrupted({}, "The given data was not valid JSON."));
  auto decoder = KeyedDecoder::make(*json);
  if (!decoder) return fail(decoder.error());
  DocumentRecord record;
  auto id = requiredUUID(*decoder, "id");
  if (!id) return fail(id.error());
  record.id = *id;
  auto filename = requiredText(*decoder, "filename");
  if (!filename) return fail(filename.error());
  record.filename = *filename;
  auto importedAt = InfoJSON::requiredInstant(*decoder, "importedAt");
  if (!importedAt) return fail(importedAt.error());
  record.importedAt = *importedAt;
  auto status = decoder->requiredString("status");
  if (!status) return fail(status.error());
  auto parsedStatus = fromRawValue<DocumentStatus>(std::string_view(*status));
  if (!parsedStatus) return fail(KestrelwoodCore::dataCorrupted("status", "unknown status"));
  record.status = *parsedStatus;
  // Absent and null both mean the document has no assessment, and this test also guards the
  // dereference of find. An assessment that is present but malformed fails the whole record.
  if (!decoder->isNullOrAbsent("assessment")) {
    auto assessment = assessmentFromJSON(*decoder->find("assessment"));
    if (!assessment) return fail(assessment.error());
    record.assessment = *assessment;
  }
  auto notice = optionalText(*decoder, "extractionNotice");
  if (!notice) return fail(notice.error());
  record.extractionNotice = *notice;
  auto note = requiredText(*decoder, "reviewedCompletionNote");
  if (!note) return fail(note.error());
  record.reviewedCompletionNote = *note;
  auto drafts = requiredStringArray(*decoder, "drafts");
  if (!drafts) return fail(drafts.error());
  record.drafts = *drafts;
  return record;
}

nlohmann::ordered_json documentFieldsJSON(const std::vector<DocumentField>& fields) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const DocumentField& field : fields) {
    array.push_back({{"id", InfoJSON::utf8(field.id)},
                     {"label", InfoJSON::utf8(field.label)},
                     {"page", field.page},
                     {"x", field.x},
                     {"y", field.y},
                     {"width", field.width},
                     {"height", field.height},
                     {"widget", field.widget}});
  }
  return array;
}

// Origin and confirmed are not written, so whoever reads this JSON cannot tell an unconfirmed fact
// from a confirmed one. The id is included so that a fill can name its fact through factID.
nlohmann::ordered_json documentFactsJSON(const std::vector<DocumentFact>& facts) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const DocumentFact& fact : facts) {
    array.push_back({{"id", uuidText(fact.id)},
                     {"label", InfoJSON::utf8(fact.label)},
                     {"value", InfoJSON::utf8(fact.value)},
                     {"source", InfoJSON::utf8(fact.source)},
                     {"updatedAt", InfoJSON::encodeInstant(fact.updatedAt)}});
  }
  return array;
}

// Produces the same shape that decodeFillReply reads: an object whose "fields" array holds the
// fills. The fill's own id is left out, and fieldID appears only when it is set.
nlohmann::ordered_json documentFillEnvelopeJSON(const std::vector<DocumentFill>& fills) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const DocumentFill& fill : fills) {
    nlohmann::ordered_json item;
    if (fill.fieldID) item["fieldID"] = InfoJSON::utf8(*fill.fieldID);
    item["label"] = InfoJSON::utf8(fill.label);
    item["factID"] = uuidText(fill.factID);
    item["page"] = fill.page;
    item["x"] = fill.x;
    item["y"] = fill.y;
    item["width"] = fill.width;
    item["height"] = fill.height;
    array.push_back(std::move(item));
  }
  return {{"fields", array}};
}

// The size is checked before fence removal and parsing, so an oversized reply is not parsed.
// Decoder details are replaced by one message that tells the user to retry.
DocumentResult<DocumentAssessment> decodeAssessmentReply(const QString& reply) {
  if (replyTooLong(reply)) {
    return std::unexpected(DocumentError::message(QStringLiteral("The provider response exceeded the document limit.")));
  }
  const auto json = replyJSON(reply);
  if (!json) return std::unexpected(DocumentError::message(unreadableReplyText));
  auto assessment = assessmentFromJSON(*json);
  if (!assessment) return std::unexpected(DocumentError::message(unreadableReplyText));
  return *assessment;
}

DocumentResult<std::vector<DocumentFill>> decodeFillReply(const QString& reply) {
  if (replyTooLong(reply)) {
    return std::unexpected(DocumentError::message(QStringLiteral("The provider response exceeded the document limit.")));
  }
  const auto json = replyJSON(reply);
  // The order matters: contains is meaningful on an object, and indexing a const JSON object with
  // a missing key is undefined behavior. An empty array is accepted here and refused by
  // validatedFillProposals.
  if (!json || !json->is_object() || !json->contains("fields") || !(*json)["fields"].is_array()) {
    return std::unexpected(DocumentError::message(unreadableReplyText));
  }
  std::vector<DocumentFill> fills;
  for (const nlohmann::json& item : (*json)["fields"]) {
    auto fill = fillFromJSON(item);
    if (!fill) return std::unexpected(DocumentError::message(unreadableReplyText));
    fills.push_back(*fill);
  }
  return fills;
}

// Content over a limit is refused as a whole and not shortened. The limits are inclusive, so 30
// steps pass and 31 do not.
DocumentResult<DocumentAssessment> validatedAssessmentReply(const QString& reply) {
  auto assessment = decodeAssessmentReply(reply);
  if (!assessment) return assessment;
  const DocumentAssessment& a = *assessment;
  bool within = graphemeCount(a.summary) <= 4000 && graphemeCount(a.nextAction) <= 4000 &&
                listWithin(a.steps, 30, 2000) && listWithin(a.deadlines, 30, 2000) &&
                listWithin(a.missingInformation, 30, 2000) && a.usefulInformation.size() <= 40;
  // Once within is false the remaining conditions short-circuit and no further text is measured.
  for (const DocumentAssessment::Fact& fact : a.usefulInformation) {
    within = within && graphemeCount(fact.label) <= 120 && graphemeCount(fact.value) <= 1000 &&
             graphemeCount(fact.evidence) <= 1000;
  }
  if (!within) {
    return std::unexpected(DocumentError::message(QStringLiteral("The analysis was too large. Try a smaller document.")));
  }
  return assessment;
}


// Accepts the whole set or nothing: one bad fill rejects the others with it. On success the fills
// come back unchanged and in reply order.
DocumentResult<std::vector<DocumentFill>> validatedFillProposals(const QString& reply,
                                                                const DocumentExtraction& extraction,
                                                                const std::vector<DocumentFact>& facts) {
  auto fills = decodeFillReply(reply);
  if (!fills) return fills;
  if (fills->empty() || fills->size() > 80) {
    return std::unexpected(DocumentError::message(QStringLiteral(
        "No usable fields were found. Add the missing personal information or use a PDF form with labeled fields.")));
  }
  // An extraction that reports zero pages still allows page 1.
  const int lastPage = std::max(extraction.pageCount, 1);
  std::set<QString> used;
  for (const DocumentFill& fill : *fills) {
    // A fill carries a fact id but no value, so it has to match one of the facts passed in for
    // there to be something to write.
    const bool knownFact =
        std::any_of(facts.begin(), facts.end(), [&](const DocumentFact& fact) { return fact.id == fill.factID; });
    const bool finite = std::isfinite(fill.x) && std::isfinite(fill.y) && std::isfinite(fill.width) &&
                        std::isfinite(fill.height);
    // Positions and sizes are fractions, and the frame must lie inside the unit square with a
    // minimum size. With x 0.7 and width 0.4 the right edge is 1.1 and the set is refused; with x
    // 0.5 and width 0.25 it is 0.75 and passes.
    const bool frame = finite && fill.x >= 0 && fill.y >= 0 && fill.width >= 0.01 && fill.height >= 0.008 &&
                       fill.x + fill.width <= 1 && fill.y + fill.height <= 1;
    if (!knownFact || graphemeCount(fill.label) > 120 || fill.page < 1 || fill.page > lastPage || !frame) {
      return std::unexpected(DocumentError::message(invalidProposalText));
    }
    // A fill without a field id is acceptable when the extraction found no form fields. The
    // continue also keeps the code below from dereferencing an empty fieldID, and such fills are
    // not compared with each other for overlap.
    if (!fill.fieldID) {
      if (!extraction.fields.empty()) {
        return std::unexpected(DocumentError::message(
            QStringLiteral("Use the PDF's existing text fields instead of drawing over them.")));
      }
      continue;
    }
    const bool knownField = std::any_of(extraction.fields.begin(), extraction.fields.end(),
                                        [&](const DocumentField& field) { return field.id == *fill.fieldID; });
    // The insert runs only for a known field, and its second member is false when an earlier fill
    // already claimed that id. Two fills for the same field therefore reject the set.
    if (!knownField || !used.insert(*fill.fieldID).second) {
      return std::unexpected(
          DocumentError::message(QStringLiteral("The provider referenced an unknown or duplicate form field.")));
    }
  }
  return fills;
}

}  // namespace Orvanta
