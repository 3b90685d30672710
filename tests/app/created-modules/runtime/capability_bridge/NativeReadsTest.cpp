/*
 * Sends capability requests straight to the native handler over a test model and compares the JSON
 * that comes back. Reads also go through the result schema for their capability, and revisions are
 * compared before and after an edit.
 */
#include <gtest/gtest.h>

#include "app/created-modules/runtime/OrvanCapabilities.h"
#include "app/created-modules/runtime/OrvanNativeCapabilityReads.h"
#include "app/shell/model/AppModel.h"
#include "tests/app/support/ModelFixture.h"

namespace Orvanta {
namespace {

class NativeReadsTest : public OrvantaTest::ModelFixture {
 protected:
  // Uses EXPECT because gtest's ASSERT macros need a void function. A failed read gives a null
  // value.
  AIJSONValue read(const std::string& capability) {
    const auto output =
        OrvanNativeCapabilities::perform({UUID::random(), "s", capability, AIJSONValue::object(), "local"}, model());
    EXPECT_TRUE(output) << (output ? "" : describe(output.error()));
    if (output) {
      EXPECT_TRUE(OrvanCapabilities::validateResult(*output, capability)) << output->dump();
    }
    return output ? *output : AIJSONValue();
  }
};

TEST_F(NativeReadsTest, ReadsMatchTheirSchemasAndRevisionsFollowTheContent) {
  model().setDesktopNote(QStringLiteral("Buy milk"));
  const auto note = read("state.note.v1");
  EXPECT_EQ(note["text"], "Buy milk");
  EXPECT_EQ(note["revision"].get<std::string>().size(), 64u);
  // Reading again without an edit must give the same revision, since it is derived from the
  // content and not from the time of the read.
  EXPECT_EQ(read("state.note.v1")["revision"], note["revision"]);
  model().setDesktopNote(QStringLiteral("Buy bread"));
  EXPECT_NE(read("state.note.v1")["revision"], note["revision"]);

  DesktopTodoItem item{QUuid::createUuid(), QStringLiteral("Call"), true,
                       QDateTime::fromSecsSinceEpoch(1767323045, QTimeZone::utc())};
  model().setTodoItems({item});
  const auto todos = read("state.todos.v1");
  EXPECT_EQ(todos["items"][0]["reminder_at"], "2026-01-02T03:04:05Z");
  EXPECT_EQ(todos["items"][0]["completed"], true);
  // Ids leave in upper case without braces, while QUuid prints lower case, so the expected text is
  // converted.
  EXPECT_EQ(todos["items"][0]["id"].get<std::string>(), item.id.toString(QUuid::WithoutBraces).toUpper().toStdString());

  EXPECT_TRUE(read("state.settings.v1").contains("font_size"));
  EXPECT_TRUE(read("state.clocks.v1").contains("zones"));
  const auto system = read("state.system.v1");
  EXPECT_FALSE(system.contains("revision"));
}

TEST_F(NativeReadsTest, CapabilitiesWithoutTheirCommandsYetSaySo) {
  // The inputs are filled in, so the refusal comes from the capability and not from a missing
  // field.
  const auto refused = OrvanNativeCapabilities::perform(
      {UUID::random(), "s", "note.set.v1", AIJSONValue{{"text", "t"}, {"expected_revision", "r"}}, "local"}, model());
  ASSERT_FALSE(refused);
  EXPECT_EQ(failureOf(refused.error())->code, "unavailable");
}

}  // namespace
}  // namespace Orvanta
