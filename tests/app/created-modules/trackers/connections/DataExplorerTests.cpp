// A data explorer's definition: the raw section's structure, every rule of
// a decoded definition, the record budget, live records from a response,
// and the sample, also through the recipe reader with the check installed.
#include <gtest/gtest.h>

#include <functional>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "app/support/QtPrinters.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;

// Follows a data explorer through its stages: the raw section's structure, the decoded definition,
// the record budget, and the records read from a response. Most tests begin with the sample recipe
// and change one thing, so the message they get belongs to that change. Structure is checked
// before decoding, and the definition's rules after it, with a flag that says whether the
// component has a connection. The last test runs writer and reader together with the check
// installed. The messages are spelled out here so that a change of wording shows.
const QString explorerRule = QStringLiteral("Invalid data explorer fields, source or refresh interval.");
const QString fieldRule = QStringLiteral("Invalid numeric field or visual range.");
const QString recordBudget =
    QStringLiteral("Data must fit 128 unique records, eight numeric fields and 16 KiB. Use a smaller source query.");

// Decodes afresh on each call, so a case can alter its copy without touching the next one. The
// result is used unchecked: if the sample stopped decoding, every test built on it would be
// affected.
ModuleDataExplorer sampleExplorer() {
  return *decodeModuleDataExplorer(*ModuleDataExplorer::sampleRecipe().components[0].explorer);
}

// No error gives an empty string, so valid cases compare equal to an empty expected message.
QString messageOf(const std::optional<ModuleCreatorError>& error) { return error ? error->message : QString(); }

TEST(DataExplorer, RulesOfADecodedDefinition) {
  struct Case {
    const char* name;
    std::function<void(ModuleDataExplorer&)> change;
    // Handed to validate() as the sign that the records come from a connection. The sample carries
    // records of its own, so setting this alone is enough to have it refused.
    bool live;
    QString message;  // empty: valid
  };
  const QString segments16 = QStringLiteral("/a").repeated(16);
  // Limits are tried from both sides where they matter: 5 and 10,080 minutes pass, 4 and 10,081 do
  // not, and a path may have 16 segments but not 17. In a JSON Pointer "~" may be followed only by
  // 0 or 1, so "/a~2" is refused. Two fields sharing an ID break the explorer's rule, while an ID
  // of the wrong form breaks the field's.
  const Case cases[] = {
      {"the sample", [](auto&) {}, false, {}},
      {"records beside a connection", [](auto&) {}, true, explorerRule},
      {"live without records", [](auto& e) { e.records.clear(); }, true, {}},
      {"refresh 4", [](auto& e) { e.refreshMinutes = 4; }, false, explorerRule},
      {"refresh 5", [](auto& e) { e.refreshMinutes = 5; }, false, {}},
      {"refresh 10080", [](auto& e) { e.refreshMinutes = 10'080; }, false, {}},
      {"refresh 10081", [](auto& e) { e.refreshMinutes = 10'081; }, false, explorerRule},
      {"bars", [](auto& e) { e.visual = QStringLiteral("bars"); }, false, {}},
      {"chart", [](auto& e) { e.visual = QStringLiteral("chart"); }, false, explorerRule},
      {"visual field of none", [](auto& e) { e.visualField = QStringLiteral("wind"); }, false, explorerRule},
      {"duplicate field", [](auto& e) { e.fields[1].id = e.fields[0].id; }, false, explorerRule},
      {"16 segments", [&](auto& e) { e.labelPath = segments16; }, false, {}},
      {"17 segments", [&](auto& e) { e.labelPath = segments16 + QStringLiteral("/b"); }, false, explorerRule},
      {"tilde 2", [](auto& e) { e.idPath = QStringLiteral("/a~2"); }, false, explorerRule},
      {"empty field path", [](auto& e) { e.fields[0].path.clear(); }, false, {}},
      {"no range", [](auto& e) { e.fields[0].maximum = e.fields[0].minimum; }, false, fieldRule},
      {"range past a million", [](auto& e) { e.fields[0].maximum = 1'000'001; }, false, fieldRule},
      {"81-byte label", [](auto& e) { e.fields[0].label = QString(81, u'a'); }, false, fieldRule},
      {"21-byte unit", [](auto& e) { e.fields[0].unit = QString(21, u'a'); }, false, fieldRule},
      {"bad field id", [](auto& e) { e.fields[1].id = QStringLiteral("Fresh"); }, false, fieldRule},
      {"values short", [](auto& e) { e.records[0].values.removeLast(); }, false,
       QStringLiteral("Data fields do not match their records.")},
      {"blank label", [](auto& e) { e.records[0].label = QStringLiteral("   "); }, false, recordBudget},
      {"duplicate record", [](auto& e) { e.records[1].id = e.records[0].id; }, false, recordBudget},
      {"81-byte record label", [](auto& e) { e.records[0].label = QString(81, u'a'); }, false, recordBudget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto explorer = sampleExplorer();
    c.change(explorer);
    EXPECT_EQ(messageOf(explorer.validate(c.live)), c.message);
  }
}

TEST(DataExplorer, RecordBudgetCountsRecordsAndBytes) {
  QList<ModuleDataRecord> records;
  // IDs run from 0 to 127 and are all different, so the list sits exactly at the limit. The record
  // added next has a new ID as well and can fail only on the count.
  for (int i = 0; i < 128; ++i) records.append({QString::number(i), QStringLiteral("r"), {}, {1.0}});
  EXPECT_FALSE(ModuleDataExplorer::validateRecords(records));
  records.append({QStringLiteral("128"), QStringLiteral("r"), {}, {1.0}});
  EXPECT_EQ(messageOf(ModuleDataExplorer::validateRecords(records)), recordBudget);
  // Under the count but past 16 KiB as written ("/" escaped counts twice).
  QList<ModuleDataRecord> wide;
  // Each label is 80 slashes, written as 160 bytes, so the labels alone take 16,000 of the 16,384
  // bytes. The 384 left over cannot hold the IDs, keys and quotes of 100 records. Counted
  // unescaped, the labels would take only 8,000.
  for (int i = 0; i < 100; ++i) wide.append({QString::number(i), QString(80, u'/'), {}, {1.0}});
  EXPECT_EQ(messageOf(ModuleDataExplorer::validateRecords(wide)), recordBudget);
}

TEST(DataExplorer, RawSectionsAreCheckedBeforeDecoding) {
  auto section = *ModuleDataExplorer::sampleRecipe().components[0].explorer;
  EXPECT_FALSE(ModuleDataExplorer::checkStructure(section));
  auto extra = section;
  // Unknown keys are refused, not ignored.
  extra["colour"] = "red";
  EXPECT_EQ(messageOf(ModuleDataExplorer::checkStructure(extra)), QStringLiteral("Unsupported data explorer fields."));
  auto nine = section;
  // The sample has two fields, so seven more make nine, one over the limit of eight.
  for (int i = 0; i < 7; ++i) nine["fields"].push_back(nine["fields"][0]);
  EXPECT_EQ(messageOf(ModuleDataExplorer::checkStructure(nine)),
            QStringLiteral("Data explorer exceeds its collection budget."));
  auto badRecord = section;
  // A missing key gets the same message as an extra one. Stored records must have "updatedAt",
  // while a live record may leave its time out and gets an empty one.
  badRecord["records"][0].erase("updatedAt");
  EXPECT_EQ(messageOf(ModuleDataExplorer::checkStructure(badRecord)), QStringLiteral("Unsupported data explorer fields."));
}

TEST(DataExplorer, LiveRecordsComeFromTheSelectedArray) {
  auto explorer = sampleExplorer();
  // A live definition carries no records, as the rules above demand.
  explorer.records.clear();
  const auto read = [&](const char* body, const char* pointer = "/reports") {
    return explorer.liveRecords(QByteArray(body), QString::fromUtf8(pointer));
  };
  // The two raw strings join into one body. The first record has no "fresh" and the second has a
  // null "depth"; both must come out as no value, not as zero.
  const auto records = read(R"({"reports":[{"id":"a","name":"Alpha","reported":"08:00","depth":120},)"
                            R"({"id":"b","name":"Beta","depth":null,"fresh":3.5}]})");
  ASSERT_TRUE(records) << records.error().message.toStdString();
  ASSERT_EQ(records->size(), 2);
  // Values stand in the order of the definition's fields, depth and then fresh, whatever order the
  // response uses.
  EXPECT_EQ((*records)[0], (ModuleDataRecord{"a", "Alpha", "08:00", {120.0, std::nullopt}}));
  EXPECT_EQ((*records)[1], (ModuleDataRecord{"b", "Beta", "", {std::nullopt, 3.5}}));
  // An empty array is a valid answer with no records, not a failure.
  EXPECT_TRUE(read(R"({"reports":[]})")->isEmpty());

  const QString numbers = QStringLiteral("Live fields must contain finite numbers or null, not formatted strings.");
  const QString strings = QStringLiteral("Record identifiers, labels and source times must be strings.");
  const QString array =
      QStringLiteral("The selected JSON field must be an array of at most 128 records. Use a filtered source.");
  EXPECT_EQ(read(R"({"reports":[{"id":"a","name":"A","depth":"12 cm"}]})").error().message, numbers);
  EXPECT_EQ(read(R"({"reports":[{"id":"a","name":"A","depth":true}]})").error().message, numbers);
  EXPECT_EQ(read(R"({"reports":[{"id":7,"name":"A"}]})").error().message, strings);
  EXPECT_EQ(read(R"({"reports":[{"id":"a","name":"A","reported":5}]})").error().message, strings);
  // A member of the wrong type and a member that is absent get different messages.
  EXPECT_EQ(read(R"({"reports":{}})").error().message, array);
  EXPECT_EQ(read(R"({"other":[]})").error().message, QStringLiteral("The selected JSON field is missing."));
  // A body that is no JSON is no rule of the module: the run words it generically.
  EXPECT_EQ(read("{not json").error().kind, ModuleConnectionFailure::Kind::platform);
  EXPECT_EQ(read(R"({"reports":{}})").error().kind, ModuleConnectionFailure::Kind::invalid);

  std::string many = R"({"reports":[)";
  // Builds 129 records, one over the limit, with a comma before each but the first. The inner
  // parentheses make a std::string first, so that the plus signs join text and do not add to a
  // pointer.
  for (int i = 0; i < 129; ++i) many += (i ? "," : "") + ("{\"id\":\"" + std::to_string(i) + "\",\"name\":\"n\"}");
  EXPECT_EQ(read((many + "]}").c_str()).error().message, array);
  // One byte more than 256 KiB, all spaces. Blanks are no JSON either, yet the answer is the
  // message about the array and not a parse failure, so the size is checked before the body is
  // read.
  EXPECT_EQ(explorer.liveRecords(QByteArray(262'145, ' '), u"").error().message, array);
}

TEST(DataExplorer, TheSampleReadsThroughTheRecipeCheck) {
  ModuleRecipeSectionChecks checks;
  checks.explorer = moduleDataExplorerSectionCheck();
  const auto sample = ModuleDataExplorer::sampleRecipe();
  const auto text = *writeModuleRecipe(sample);
  // What the writer puts out has to come back through the installed check as an equal recipe.
  const auto read = parseModuleRecipe(QByteArray::fromStdString(text), checks);
  ASSERT_TRUE(read) << message(read.error()).toStdString();
  EXPECT_EQ(*read, sample);

  auto live = sample;
  // The sample keeps its stored records and now gains a connection as well. The reader has to pass
  // that on to the section's check, which then applies the same rule as the "records beside a
  // connection" case.
  live.components[0].connection = ModuleRecipe::Connection{QStringLiteral("https://example.com/feed"),
                                                           QStringLiteral("/reports"), {}, false};
  // The writer still writes this recipe, so the refusal comes from reading it back.
  const auto refused = parseModuleRecipe(QByteArray::fromStdString(*writeModuleRecipe(live)), checks);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message(refused.error()), explorerRule);
}

}  // namespace
