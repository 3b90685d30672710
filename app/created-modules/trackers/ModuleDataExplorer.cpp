/*
 * Turns a module recipe's data explorer section, or a live JSON reply, into records of text and
 * optional numbers, and refuses input outside its limits. A stored section goes through
 * checkStructure for its keys and collection sizes, then decodeModuleDataExplorer for its types,
 * then validate for its values. A live body goes through liveRecords and recordsIn, which follow
 * the explorer's JSON pointers into each array element. Both paths end in validateRecords, so
 * stored and fetched records obey the same limits. Nothing here keeps state between calls; errors
 * come back as values.
 */
#include "app/created-modules/trackers/ModuleDataExplorer.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <set>
#include <string>

#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/trackers/ModuleConnectionJSON.h"
#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

// These texts spell out figures that the checks take from constants such as recordLimit,
// fieldLimit and recordBytesLimit, so a changed limit needs its text changed too.
const char* const explorerMessage = "Invalid data explorer fields, source or refresh interval.";
const char* const fieldMessage = "Invalid numeric field or visual range.";
const char* const matchMessage = "Data fields do not match their records.";
const char* const budgetMessage =
    "Data must fit 128 unique records, eight numeric fields and 16 KiB. Use a smaller source query.";
const char* const unsupportedMessage = "Unsupported data explorer fields.";
const char* const collectionMessage = "Data explorer exceeds its collection budget.";
const char* const arrayMessage =
    "The selected JSON field must be an array of at most 128 records. Use a filtered source.";
const char* const numberMessage = "Live fields must contain finite numbers or null, not formatted strings.";
const char* const stringMessage = "Record identifiers, labels and source times must be strings.";

// Reads the text as Latin-1, so the messages above must stay within that character set.
ModuleCreatorError explorerError(const char* text) { return ModuleCreatorError::invalid(QString::fromLatin1(text)); }

// The bound is inclusive: 1'000'000 and -1'000'000 pass. The finite test refuses NaN and both
// infinities.
bool withinMagnitude(double value) { return std::isfinite(value) && std::abs(value) <= 1'000'000; }

// Counts encoded bytes, not characters: forty "é" already measure 80.
qsizetype utf8Size(const QString& text) { return text.toUtf8().size(); }

// Equal counts plus every key being known prove the sets equal, because the keys of a JSON object
// are unique. A missing key, an extra key or a value that is no object all give false.
bool hasExactKeySet(const nlohmann::json& value, const std::set<std::string>& keys) {
  if (!value.is_object() || value.size() != keys.size()) return false;
  for (const auto& [key, _] : value.items())
    if (!keys.contains(key)) return false;
  return true;
}

// A missing key and a value of another type look the same to the caller: both give nullopt. An
// empty string is a valid result.
std::optional<QString> stringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// Integers are accepted as well as fractions and become doubles, so 300 and 300.0 read alike. A
// number inside a string gives nullopt.
std::optional<double> numberMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// A missing value is written as null rather than left out, so that later values keep their
// position.
nlohmann::json optionalNumber(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The text at `pointer` in one record element; `optional` lets a missing
// path, an empty path or null read as the empty text.
std::expected<QString, ModuleCreatorError> recordText(const QString& pointer, bool optional,
                                                      const nlohmann::json& element) {
  // An empty pointer would otherwise select the whole element, which is an object in the usual
  // case and would fail the string test below.
  if (optional && pointer.isEmpty()) return QString();
  const auto found = jsonValueAt(pointer, element);
  if (!found) {
    if (optional) return QString();
    return std::unexpected(explorerError(stringMessage));
  }
  // Numbers are not converted: an id of 7 is refused, an id of "7" is taken. Leniency for optional
  // text covers absence and null, not a value of the wrong type.
  if ((*found)->is_string()) return QString::fromStdString((*found)->get<std::string>());
  if (optional && (*found)->is_null()) return QString();
  return std::unexpected(explorerError(stringMessage));
}

}  // namespace

// Looks at single UTF-16 units, which is enough because all control characters lie in the basic
// plane. The category covers DEL and U+0080 to U+009F as well as the range below U+0020.
bool ModuleDataExplorer::containsControlCharacter(QStringView text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

// Checks the syntax of a JSON pointer without resolving it. The empty pointer is valid and means
// the whole document; any other must start with a slash and hold at most 16 of them, which caps
// the depth at 16 steps since a slash inside a key is written "~1".
bool ModuleDataExplorer::isValidPointer(QStringView pointer) {
  if (pointer.toUtf8().size() > 256) return false;
  for (qsizetype i = 0; i < pointer.size(); ++i) {
    if (pointer[i].unicode() < 0x20) return false;
    // A tilde must begin "~0" or "~1": "/a~1b" passes, while "/a~2" and "/a~" fail. The length is
    // tested first so that a tilde at the very end does not read past the text.
    if (pointer[i] == u'~' && (i + 1 >= pointer.size() || (pointer[i + 1] != u'0' && pointer[i + 1] != u'1')))
      return false;
  }
  if (pointer.isEmpty()) return true;
  return pointer.front() == u'/' && pointer.count(u'/') <= 16;
}

// Checks records on their own, without knowing the explorer's fields, so validate must still
// compare the number of values with the number of fields. Every failure gives the same budget
// message. An empty list passes.
std::optional<ModuleCreatorError> ModuleDataExplorer::validateRecords(const QList<ModuleDataRecord>& records) {
  if (records.size() > recordLimit) return explorerError(budgetMessage);
  QSet<QString> ids;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& record : records) {
    // The set drops repeats, so two records with the id "north" leave one entry against two
    // records and fail the size comparison after the loop.
    ids.insert(record.id);
    if (record.id.isEmpty() || record.label.trimmed().isEmpty()) return explorerError(budgetMessage);
    for (const QString* text : {&record.id, &record.label, &record.updatedAt}) {
      // The label was trimmed just for the emptiness test; its size here includes any surrounding
      // blanks. updatedAt may be empty but has the same 80-byte limit.
      if (utf8Size(*text) > 80 || containsControlCharacter(*text)) return explorerError(budgetMessage);
    }
    if (record.values.isEmpty() || record.values.size() > fieldLimit) return explorerError(budgetMessage);
    // Null values are allowed and skip the magnitude test.
    for (const auto& value : record.values)
      if (value && !withinMagnitude(*value)) return explorerError(budgetMessage);
    list.push_back(encodeJSON(record));
  }
  if (ids.size() != records.size()) return explorerError(budgetMessage);
  // The byte budget is measured on the encoded JSON, including keys, quotes and nulls, so records
  // that each pass can still be too large together. A list that cannot be written is refused too.
  const auto text = KestrelwoodCore::writeJSON(list);
  if (!text || static_cast<qsizetype>(text->size()) > recordBytesLimit) return explorerError(budgetMessage);
  return std::nullopt;
}

// With `live` set the explorer must carry no records of its own, as they come from the connection.
// The record checks still run in that case and pass on the empty list.
std::optional<ModuleCreatorError> ModuleDataExplorer::validate(bool live) const {
  QSet<QString> fieldIDs;
  // Collecting the ids first serves two checks: a smaller set than the list reveals duplicates,
  // and visualField must name one of them.
  for (const auto& field : fields) fieldIDs.insert(field.id);
  if (fields.isEmpty() || fields.size() > fieldLimit || fieldIDs.size() != fields.size())
    return explorerError(explorerMessage);
  if (!isValidPointer(labelPath) || !isValidPointer(idPath) || !isValidPointer(updatedAtPath))
    return explorerError(explorerMessage);
  static const QSet<QString> visuals{QStringLiteral("bars"), QStringLiteral("gauge"), QStringLiteral("snow"),
                                     QStringLiteral("water")};
  // The refresh interval runs from 5 minutes to 10'080, which is seven days, both ends included.
  if (!visuals.contains(visual) || !fieldIDs.contains(visualField) || refreshMinutes < 5 || refreshMinutes > 10'080 ||
      (live && !records.isEmpty()))
    return explorerError(explorerMessage);
  for (const auto& field : fields) {
    // The range must be strictly increasing, so a minimum equal to the maximum is refused. The
    // unit may be empty, unlike the label, and has a tighter limit of 20 bytes.
    if (!isIdentifier(field.id) || field.label.trimmed().isEmpty() || utf8Size(field.label) > 80 ||
        utf8Size(field.unit) > 20 || containsControlCharacter(field.label) || containsControlCharacter(field.unit) ||
        !isValidPointer(field.path) || !withinMagnitude(field.minimum) || !withinMagnitude(field.maximum) ||
        !(field.minimum < field.maximum))
      return explorerError(fieldMessage);
  }
  if (auto error = validateRecords(records)) return error;
  // Values are matched to fields by position alone, so a record needs exactly one entry per field,
  // with null standing for a gap.
  for (const auto& record : records)
    if (record.values.size() != fields.size()) return explorerError(matchMessage);
  return std::nullopt;
}

// Looks at key names and collection sizes, not at the types of single members; those are left to
// the decoder. A key added to the encoders must be added to these sets and to the decoders as
// well, or an encoded explorer no longer passes.
std::optional<ModuleCreatorError> ModuleDataExplorer::checkStructure(const nlohmann::json& section) {
  static const std::set<std::string> explorerKeys{"labelPath", "idPath",      "updatedAtPath",  "fields",
                                                  "visual",    "visualField", "refreshMinutes", "records"};
  static const std::set<std::string> fieldKeys{"id", "label", "unit", "path", "minimum", "maximum"};
  static const std::set<std::string> recordKeys{"id", "label", "updatedAt", "values"};
  // Must come before the lookups below: on a const JSON object, operator[] with a missing key is
  // undefined behaviour.
  if (!hasExactKeySet(section, explorerKeys)) return explorerError(unsupportedMessage);
  const auto& fields = section["fields"];
  const auto& records = section["records"];
  // The sizes are checked before the loops, so an oversized collection is refused without visiting
  // its elements.
  if (!fields.is_array() || fields.size() > static_cast<std::size_t>(fieldLimit) || !records.is_array() ||
      records.size() > static_cast<std::size_t>(recordLimit))
    return explorerError(collectionMessage);
  for (const auto& field : fields)
    if (!hasExactKeySet(field, fieldKeys)) return explorerError(unsupportedMessage);
  for (const auto& record : records)
    if (!hasExactKeySet(record, recordKeys)) return explorerError(unsupportedMessage);
  return std::nullopt;
}

// Built as a platform failure, not an invalid one, which keeps it apart from the module's own
// rules.
ModuleConnectionFailure notJSONResponseFailure() {
  const auto refused = KestrelwoodCore::dataCorrupted({}, "The given data was not valid JSON.").message();
  return ModuleConnectionFailure::platform(QString::fromStdString(refused));
}

// The size is checked before parsing, so an oversized body costs no parse. Broken rules become
// failures through ModuleConnectionFailure::from and keep their wording, whereas a body that is
// not JSON takes the separate failure above.
std::expected<QList<ModuleDataRecord>, ModuleConnectionFailure> ModuleDataExplorer::liveRecords(
    const QByteArray& body, QStringView pointer) const {
  if (body.size() > liveBodyLimit) return std::unexpected(ModuleConnectionFailure::from(explorerError(arrayMessage)));
  const auto document = KestrelwoodCore::parseJSON(std::string_view(body.constData(), std::size_t(body.size())));
  // The parser's own error: not a rule of the module, so the run words it generically.
  if (!document) return std::unexpected(notJSONResponseFailure());
  auto records = recordsIn(*document, pointer);
  if (!records) return std::unexpected(ModuleConnectionFailure::from(records.error()));
  return std::move(*records);
}

// Builds one record per array element, in the array's order, with one value per entry of `fields`.
// One bad element fails the whole read, so no partial list is returned. An empty array gives an
// empty list.
std::expected<QList<ModuleDataRecord>, ModuleCreatorError> ModuleDataExplorer::recordsIn(const nlohmann::json& document,
                                                                                         QStringView pointer) const {
  const auto selected = jsonValueAt(pointer, document);
  if (!selected) return std::unexpected(selected.error());
  const auto& array = **selected;
  if (!array.is_array() || array.size() > static_cast<std::size_t>(recordLimit))
    return std::unexpected(explorerError(arrayMessage));
  QList<ModuleDataRecord> result;
  for (const auto& element : array) {
    ModuleDataRecord record;
    for (const auto& field : fields) {
      const auto value = jsonValueAt(field.path, element);
      // A path that does not resolve counts as null. With the fields "/depth" and "/fresh", the
      // element {"depth": 180} gives the values 180 and null, still two entries.
      if (!value || (*value)->is_null()) {
        record.values.append(std::nullopt);
        continue;
      }
      // The type test must precede get<double>, which throws on a string. The field's own minimum
      // and maximum are not applied: a depth of 400 passes against a range of 0 to 300.
      if (!(*value)->is_number() || !withinMagnitude((*value)->get<double>()))
        return std::unexpected(explorerError(numberMessage));
      record.values.append((*value)->get<double>());
    }
    auto id = recordText(idPath, false, element);
    if (!id) return std::unexpected(id.error());
    auto label = recordText(labelPath, false, element);
    if (!label) return std::unexpected(label.error());
    auto updatedAt = recordText(updatedAtPath, true, element);
    if (!updatedAt) return std::unexpected(updatedAt.error());
    record.id = std::move(*id);
    record.label = std::move(*label);
    record.updatedAt = std::move(*updatedAt);
    result.append(std::move(record));
  }
  // Empty or repeated ids, blank labels and the total size are caught here, once the list is
  // complete.
  if (auto error = validateRecords(result)) return std::unexpected(*error);
  return result;
}

// Each record lists its values in the order of `fields`, depth before fresh, so "north" reads 180
// cm deep with 25 cm new. "peak" has no second reading, which shows the null case. Because it
// carries records, this explorer suits validate(false); validate(true) would refuse it.
ModuleRecipe ModuleDataExplorer::sampleRecipe() {
  ModuleDataExplorer explorer;
  explorer.labelPath = QStringLiteral("/name");
  explorer.idPath = QStringLiteral("/id");
  explorer.updatedAtPath = QStringLiteral("/reported");
  explorer.visual = QStringLiteral("snow");
  explorer.visualField = QStringLiteral("depth");
  explorer.refreshMinutes = 60;
  explorer.fields = {
      {QStringLiteral("depth"), QStringLiteral("Snow depth"), QStringLiteral("cm"), QStringLiteral("/depth"), 0, 300},
      {QStringLiteral("fresh"), QStringLiteral("New snow"), QStringLiteral("cm"), QStringLiteral("/fresh"), 0, 100},
  };
  explorer.records = {
      {QStringLiteral("north"), QStringLiteral("North ridge · sample"), QString(), {180.0, 25.0}},
      {QStringLiteral("lake"), QStringLiteral("Lake slope · sample"), QString(), {75.0, 8.0}},
      {QStringLiteral("peak"), QStringLiteral("High peak · sample"), QString(), {240.0, std::nullopt}},
  };
  ModuleRecipe::Component component(u"dataExplorer", 100);
  component.id = QStringLiteral("reports");
  component.title = QStringLiteral("Snow reports");
  // The component holds the explorer as encoded JSON, so the sample has the same shape that
  // checkStructure and the decoder expect.
  component.explorer = encodeJSON(explorer);
  ModuleRecipe recipe;
  recipe.schemaVersion = 8;
  recipe.name = QStringLiteral("Snow report explorer");
  recipe.summary = QStringLiteral(
      "Offline sample data. Search and select a resort; readings drive the chart and snow graphic. Connect a verified "
      "JSON feed for live reports.");
  recipe.components = {component};
  return recipe;
}

// Besides storing a record, this form is what validateRecords measures against the byte budget, so
// longer keys here would leave less room for data.
nlohmann::json encodeJSON(const ModuleDataRecord& record) {
  nlohmann::json values = nlohmann::json::array();
  for (const auto& value : record.values) values.push_back(optionalNumber(value));
  return {{"id", record.id.toStdString()},
          {"label", record.label.toStdString()},
          {"updatedAt", record.updatedAt.toStdString()},
          {"values", values}};
}

nlohmann::json encodeJSON(const ModuleDataExplorer& explorer) {
  nlohmann::json fields = nlohmann::json::array();
  for (const auto& field : explorer.fields) {
    // The list of key and value pairs becomes one JSON object, because each inner pair starts with
    // a string.
    fields.push_back({{"id", field.id.toStdString()},
                      {"label", field.label.toStdString()},
                      {"unit", field.unit.toStdString()},
                      {"path", field.path.toStdString()},
                      {"minimum", field.minimum},
                      {"maximum", field.maximum}});
  }
  nlohmann::json records = nlohmann::json::array();
  for (const auto& record : explorer.records) records.push_back(encodeJSON(record));
  return {{"labelPath", explorer.labelPath.toStdString()},
          {"idPath", explorer.idPath.toStdString()},
          {"updatedAtPath", explorer.updatedAtPath.toStdString()},
          {"fields", fields},
          {"visual", explorer.visual.toStdString()},
          {"visualField", explorer.visualField.toStdString()},
          {"refreshMinutes", explorer.refreshMinutes},
          {"records", records}};
}

// Checks types alone; sizes, control characters and magnitudes are left to validateRecords. One
// entry that is neither a number nor null rejects the whole record, since dropping it would shift
// the later values to the wrong fields. Unknown keys are ignored here and refused by
// checkStructure.
std::optional<ModuleDataRecord> decodeModuleDataRecord(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = stringMember(value, "id");
  auto label = stringMember(value, "label");
  auto updatedAt = stringMember(value, "updatedAt");
  const auto values = value.find("values");
  if (!id || !label || !updatedAt || values == value.end() || !values->is_array()) return std::nullopt;
  ModuleDataRecord record{std::move(*id), std::move(*label), std::move(*updatedAt), {}};
  for (const auto& entry : *values) {
    if (entry.is_null()) {
      record.values.append(std::nullopt);
    } else if (entry.is_number()) {
      record.values.append(entry.get<double>());
    } else {
      return std::nullopt;
    }
  }
  return record;
}

// Gives nullopt on the first missing or mistyped member, without saying which. The result has the
// right types but may still break the rules, so it needs validate before use.
std::optional<ModuleDataExplorer> decodeModuleDataExplorer(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  ModuleDataExplorer explorer;
  auto labelPath = stringMember(value, "labelPath");
  auto idPath = stringMember(value, "idPath");
  auto updatedAtPath = stringMember(value, "updatedAtPath");
  auto visual = stringMember(value, "visual");
  auto visualField = stringMember(value, "visualField");
  const auto refresh = value.find("refreshMinutes");
  const auto fields = value.find("fields");
  const auto records = value.find("records");
  // The refresh interval must be written as an integer: 60 is accepted, 60.0 is not. Each iterator
  // is compared with end() before it is dereferenced.
  if (!labelPath || !idPath || !updatedAtPath || !visual || !visualField || refresh == value.end() ||
      !refresh->is_number_integer() || fields == value.end() || !fields->is_array() || records == value.end() ||
      !records->is_array())
    return std::nullopt;
  explorer.labelPath = std::move(*labelPath);
  explorer.idPath = std::move(*idPath);
  explorer.updatedAtPath = std::move(*updatedAtPath);
  explorer.visual = std::move(*visual);
  explorer.visualField = std::move(*visualField);
  explorer.refreshMinutes = refresh->get<std::int64_t>();
  for (const auto& entry : *fields) {
    if (!entry.is_object()) return std::nullopt;
    auto id = stringMember(entry, "id");
    auto label = stringMember(entry, "label");
    auto unit = stringMember(entry, "unit");
    auto path = stringMember(entry, "path");
    const auto minimum = numberMember(entry, "minimum");
    const auto maximum = numberMember(entry, "maximum");
    if (!id || !label || !unit || !path || !minimum || !maximum) return std::nullopt;
    explorer.fields.append({std::move(*id), std::move(*label), std::move(*unit), std::move(*path), *minimum, *maximum});
  }
  for (const auto& entry : *records) {
    auto record = decodeModuleDataRecord(entry);
    if (!record) return std::nullopt;
    explorer.records.append(std::move(*record));
  }
  return explorer;
}

// Pairs the two stages of checking a section; in both, nullopt means it is accepted. Neither stage
// uses the integer argument.
ModuleRecipeSectionCheck moduleDataExplorerSectionCheck() {
  return {
      [](const nlohmann::json& section, std::int64_t) { return ModuleDataExplorer::checkStructure(section); },
      [](const nlohmann::json& section, std::int64_t, bool hasConnection) -> std::optional<ModuleCreatorError> {
        // A member of the wrong type, such as a numeric label, passes checkStructure and is caught
        // by this decode. `hasConnection` then becomes `live`, so a connected explorer may not
        // also carry stored records.
        const auto explorer = decodeModuleDataExplorer(section);
        if (!explorer) return explorerError(unsupportedMessage);
        return explorer->validate(hasConnection);
      },
  };
}

}  // namespace Orvanta
