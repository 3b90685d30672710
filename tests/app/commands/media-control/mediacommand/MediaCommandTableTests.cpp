// The media editor's assistant commands as tables: each fixture file holds
// the cases of one family (commands run first, the command, its reply or
// error text, and the project afterwards as a part of its digest), run
// through module control as MCP and chat reach it.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "tests/app/support/QtPrinters.h"
#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "tests/app/commands/media-control/mediacommand/MediaCommandFixture.h"

namespace {

using namespace Orvanta;

// Turns each entry of the JSON arrays in the fixtures folder into a parameterized test. The folder
// is read while googletest registers the suite, and each entry travels as the test's parameter. A
// test prepares the project, takes its digest, runs one command through module control, checks the
// answer, then takes a second digest. Comparing the two digests shows that nothing moved, and
// matching the second against the entry shows what did.
const QString fixtureFolder = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/commands/media-control/mediacommand/fixtures");

// One entry with the place it came from; file and index only make the test's name, while spec
// drives the run.
struct TableCase {
  std::string file;
  std::size_t index = 0;
  AIJSONValue spec;
};

// Files come in name order and the index restarts at 0 in each, so inserting an entry in the
// middle of a file renumbers the tests after it.
std::vector<TableCase> tableCases() {
  std::vector<TableCase> cases;
  const auto files = QDir(fixtureFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    QFile file(QDir(fixtureFolder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    // With exceptions off, broken JSON parses to a discarded value, which is not an array and so
    // takes the same branch as a wrong top-level type.
    const auto table = AIJSONValue::parse(file.readAll().toStdString(), nullptr, false);
    if (!table.is_array()) {
      cases.push_back({name.toStdString(), 0, AIJSONValue{{"name", "unreadable fixture file"}}});
      continue;
    }
    for (std::size_t index = 0; index < table.size(); ++index) cases.push_back({name.toStdString(), index, table[index]});
  }
  return cases;
}

// Every key `expected` names holds the same value in `actual`; numbers to
// the digest's millisecond.
void expectSubset(const AIJSONValue& expected, const AIJSONValue& actual, const std::string& path) {
  // Only objects are matched loosely. An array falls through to plain equality, so its length, its
  // order and every key of its elements must agree, and numbers inside it get no tolerance.
  if (expected.is_object()) {
    ASSERT_TRUE(actual.is_object()) << path << " is " << actual.dump();
    for (const auto& [key, value] : expected.items()) {
      // Checked before the lookup because indexing a const object by a missing key is undefined.
      // The assertion leaves only this call, so a caller one level up goes on with its next key.
      ASSERT_TRUE(actual.contains(key)) << path << "." << key << " missing in " << actual.dump();
      expectSubset(value, actual[key], path + "." + key);
    }
  } else if (expected.is_number() && actual.is_number()) {
    EXPECT_NEAR(expected.get<double>(), actual.get<double>(), 1e-3) << path;
  } else {
    EXPECT_EQ(expected, actual) << path;
  }
}

class MediaCommandTable : public OrvantaTest::MediaCommandFixture,
                          public ::testing::WithParamInterface<TableCase> {};

TEST_P(MediaCommandTable, AnswersAndLeavesTheProjectAsTheFixtureSays) {
  const AIJSONValue& spec = GetParam().spec;
  ASSERT_TRUE(spec.contains("command")) << spec.dump();
  model();
  if (spec.contains("built")) build(spec["built"].get<double>());
  // Setup steps always go to the videoEditor module, even when the entry names another for the
  // command under test, and one that fails ends the test.
  for (const auto& step : spec.value("before", AIJSONValue::array())) {
    const auto reply = run(QString::fromStdString(step["command"].get<std::string>()).toLatin1().constData(),
                           substitutedJSON(step.value("arguments", AIJSONValue::object())));
    ASSERT_TRUE(reply) << step.dump() << ": " << message(reply.error()).toStdString();
  }
  // Taken after the setup steps, so "unchanged" judges the tested command alone.
  const AIJSONValue before = digest();
  QStringList progress;
  const auto reply = run(QString::fromStdString(spec.value("module", std::string("videoEditor"))),
                         QString::fromStdString(spec["command"].get<std::string>()),
                         substitutedJSON(spec.value("arguments", AIJSONValue::object())),
                         [&](const QString& text) { progress.append(text); });
  const auto text = [&](const char* key) { return QString::fromStdString(substituted(spec[key].get<std::string>(), true)); };
  // An entry with "error" must be refused, and its reply keys are then not looked at; one without
  // it must succeed even when it states no reply.
  if (spec.contains("error")) {
    ASSERT_FALSE(reply) << reply->toStdString();
    EXPECT_EQ(message(reply.error()), text("error"));
  } else {
    ASSERT_TRUE(reply) << message(reply.error()).toStdString();
    if (spec.contains("reply")) EXPECT_EQ(*reply, text("reply"));
    if (spec.contains("replyStarts")) EXPECT_TRUE(reply->startsWith(text("replyStarts"))) << reply->toStdString();
    // Only an inspection's own result is searched for a picture to hand on;
    // other replies carry the user's texts with their line breaks.
    const QString command = QString::fromStdString(spec["command"].get<std::string>());
    if (command.startsWith(QLatin1String("inspect")) || command == QLatin1String("preview_and_inspect")) {
      for (const QString& line : reply->split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.startsWith(QLatin1String(visualAttachmentMarker))) << reply->toStdString();
      }
    }
  }
  // The whole sequence must match in order: two messages a and b are written "a|b" in the fixture.
  if (spec.contains("progress")) EXPECT_EQ(progress.join(QLatin1Char('|')), text("progress"));
  const AIJSONValue after = digest();
  if (spec.value("unchanged", false)) EXPECT_EQ(after, before) << "before " << before.dump() << "\nafter " << after.dump();
  if (spec.contains("after")) expectSubset(spec["after"], after, "project");
}

INSTANTIATE_TEST_SUITE_P(Families, MediaCommandTable, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                           // Test names may hold only letters, digits and underscores: entry 2 of
                           // trim-clip.json becomes trim_clip_2. File names differing only in '-'
                           // and '_' would collide.
                           std::string name = info.param.file.substr(0, info.param.file.find('.'));
                           std::ranges::replace(name, '-', '_');
                           return name + "_" + std::to_string(info.param.index);
                         });

}  // namespace
