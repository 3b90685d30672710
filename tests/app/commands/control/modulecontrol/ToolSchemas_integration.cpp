// The control tool's argument schema and the provider tools, checked by a
// JSON Schema validator (Debian's python3-jsonschema): every tool's
// parameters are a valid schema, and the control calls the dedicated tools
// are translated into are instances the control tool accepts.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// Validates each case: {"schema", "instance"?}; prints one line per case:
// "schema-ok"/"schema-bad: why", then "valid" or "invalid: why".
const char* const validator = R"(
import json, sys
import jsonschema
cases = json.load(open(sys.argv[1]))
for case in cases:
    cls = jsonschema.validators.validator_for(case["schema"], default=jsonschema.Draft202012Validator)
    try:
        cls.check_schema(case["schema"])
    except jsonschema.SchemaError as e:
        print("schema-bad: " + e.message); continue
    if "instance" not in case:
        print("schema-ok"); continue
    errors = sorted(cls(case["schema"]).iter_errors(case["instance"]), key=lambda e: e.path)
    print("valid" if not errors else "invalid: " + errors[0].message)
)";

// The tests collect schemas and instances into one JSON array, run the Python validator once over
// it and compare its output line by line, so the order of cases is what ties a result to its tool
// or row.
class ToolSchemas : public ::testing::Test {
 protected:
  // Probes for the Python package first. A missing package fails the test in CI, where it is
  // expected to be installed, and skips it elsewhere.
  void SetUp() override {
    QProcess probe;
    probe.start("/usr/bin/python3", {"-c", "import jsonschema"});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0) {
      if (OrvantaTest::runsInCI()) FAIL() << "python3-jsonschema is missing: scripts/setup installs it";
      GTEST_SKIP() << "python3-jsonschema is missing";
    }
  }

  // Returns one line per case, in the order of the cases. The array travels through a file in a
  // temporary folder, which is removed when the function returns, so the process has to finish
  // before that.
  QStringList validate(const AIJSONValue& cases) {
    QTemporaryDir folder;
    const QString casesPath = folder.filePath("cases.json");
    QFile file(casesPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(cases.dump()));
    // Closing flushes the buffered bytes; the validator would otherwise read an incomplete file.
    file.close();
    QProcess python;
    python.start("/usr/bin/python3", {"-c", validator, casesPath});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }
};

// Looks the tool up in the catalogue, so the schema tested is the one offered to providers. The
// empty object returned when it is missing would accept any instance as a schema, hence the
// recorded failure.
AIJSONValue controlToolParameters() {
  for (const auto& tool : toolCatalogue()) {
    if (tool.function.name == u"control_tessarine_module") return tool.function.parameters;
  }
  ADD_FAILURE() << "no control tool in the catalogue";
  return AIJSONValue::object();
}

// Puts a translated call into the shape the control tool takes. An absent module or command
// becomes an empty string and absent arguments an empty object, so all three members are present
// in every instance.
AIJSONValue asControlToolArguments(const AIWorkspaceToolCall& call) {
  return {{"module", utf8(call.module.value_or(""))},
          {"command", utf8(call.command.value_or(""))},
          {"arguments", call.arguments.value_or(AIJSONValue::object())}};
}

TEST_F(ToolSchemas, EveryToolsParametersAreAValidSchema) {
  AIJSONValue cases = AIJSONValue::array();
  QStringList names;
  for (const auto& tool : toolCatalogue()) {
    // No instance is given, so the validator checks the schema alone and prints "schema-ok".
    cases.push_back({{"schema", tool.function.parameters}});
    names.append(tool.function.name);
  }
  cases.push_back({{"schema", controlToolArgumentsSchema()}});
  names.append("control arguments");
  const QStringList results = validate(cases);
  // The names are read by the same index as the results, so the counts must agree before the loop.
  ASSERT_EQ(results.size(), names.size());
  for (qsizetype index = 0; index < names.size(); ++index) {
    EXPECT_EQ(results[index], "schema-ok") << names[index].toStdString();
  }
}

TEST_F(ToolSchemas, TranslatedCallsAreInstancesOfTheControlTool) {
  const AIJSONValue control = controlToolParameters();
  const AIJSONValue arguments = controlToolArgumentsSchema();
  struct Case {
    const char* name;
    AIJSONValue schema;
    AIJSONValue instance;
    bool valid;
  };
  // The rejected rows each break one rule: a missing command, an additional member, a side outside
  // the allowed values, text in place of a list, and a number in place of text. They show that the
  // schemas really constrain a call and do not simply accept everything.
  const Case cases[] = {
      {"podcast", control, asControlToolArguments(playPodcastAction({{"show", "Daily"}, {"latest", true}})), true},
      {"timeline", control, asControlToolArguments(inspectVideoTimelineAction({{"preview_seconds", 5}, {"count", 6}})),
       true},
      {"beats", control, asControlToolArguments(alignVideoToBeatsAction({{"bpm", 120}})), true},
      {"plain call", control, asControlToolArguments(controlCall("clock", "status", AIJSONValue::object())), true},
      {"move", arguments, {{"side", "left"}, {"before", "clock"}}, true},
      {"zones", arguments, {{"timezones", {"UTC", "Asia/Tokyo"}}}, true},
      {"no command", control, {{"module", "clock"}, {"arguments", AIJSONValue::object()}}, false},
      {"extra member", control, {{"module", "clock"}, {"command", "status"}, {"arguments", AIJSONValue::object()}, {"x", 1}},
       false},
      {"side", arguments, {{"side", "middle"}}, false},
      {"zones as text", arguments, {{"timezones", "UTC"}}, false},
      {"text as number", arguments, {{"text", 5}}, false},
  };
  AIJSONValue json = AIJSONValue::array();
  for (const auto& c : cases) json.push_back({{"schema", c.schema}, {"instance", c.instance}});
  const QStringList results = validate(json);
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    // Anything other than "valid" counts as a rejection, including a bad schema; that the schemas
    // themselves are well formed is checked by the test above.
    EXPECT_EQ(results[index] == "valid", cases[index].valid)
        << cases[index].name << ": " << results[index].toStdString();
  }
}

}  // namespace
