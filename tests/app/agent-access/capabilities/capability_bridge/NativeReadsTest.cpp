#include <gtest/gtest.h>

#include <limits>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanImageCapabilities.h"
#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"
#include "app/model/AppModel.h"
#include "tests/app/support/ModelFixture.h"

namespace Orvanta {
namespace {

class NativeReadsTest : public OrvantaTest::ModelFixture {
 protected:
  // Reads one state and checks it against the schema of the same capability name. On failure it
  // records a test failure with the reason and returns a null value, because a helper that returns
  // a value can't use the ASSERT macros.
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
  // Reading again without a change gives the same revision, so it depends on the content and not
  // on the time of the read.
  EXPECT_EQ(read("state.note.v1")["revision"], note["revision"]);
  model().setDesktopNote(QStringLiteral("Buy bread"));
  EXPECT_NE(read("state.note.v1")["revision"], note["revision"]);

  // 1767323045 seconds after the epoch is 2026-01-02 03:04:05 UTC, the reminder text expected
  // below.
  DesktopTodoItem item{QUuid::createUuid(), QStringLiteral("Call"), true,
                       QDateTime::fromSecsSinceEpoch(1767323045, QTimeZone::utc())};
  model().setTodoItems({item});
  const auto todos = read("state.todos.v1");
  EXPECT_EQ(todos["items"][0]["reminder_at"], "2026-01-02T03:04:05Z");
  EXPECT_EQ(todos["items"][0]["completed"], true);
  // Ids go out in upper case and without braces, unlike Qt's default form.
  EXPECT_EQ(todos["items"][0]["id"].get<std::string>(), item.id.toString(QUuid::WithoutBraces).toUpper().toStdString());

  EXPECT_TRUE(read("state.settings.v1").contains("font_size"));
  EXPECT_TRUE(read("state.clocks.v1").contains("zones"));
  const auto system = read("state.system.v1");
  // The system state carries no revision, unlike the note above.
  EXPECT_FALSE(system.contains("revision"));
}

// A state the encoder cannot write fails with the encoder's error, which the
// runtime records as an operation failure, not with an empty revision.
// An image editor whose recipe holds a number the encoder cannot write.
class UnwritableRecipeEditor final : public ImageEditorCapabilityControlling {
 public:
  ImageEditorCapabilityState capabilityState() const override {
    ImageEditorCapabilityState state;
    state.loaded = true;
    // Marked as loaded, so the only thing wrong with this state is the recipe error, which the
    // image read has to pass on.
    state.recipeError = KestrelwoodCore::JSONWriteError::nonFiniteNumber;
    return state;
  }
  // The overrides from here on do the least the interface asks for; the test uses only the state
  // above.
  bool didRestore() const override { return true; }
  QCoro::Task<ImageEditorCapabilityResult<void>> restoreForCapability() override { co_return {}; }
  QCoro::Task<ImageEditorCapabilityResult<void>> saveSessionForCapability() override { co_return {}; }
  bool holdForCapabilityExport() override { return false; }
  void releaseCapabilityExport() override {}
  QCoro::Task<ImageEditorCapabilityResult<void>> exportForCapability(std::filesystem::path, int, bool,
                                                                     double) override {
    co_return {};
  }
};

TEST_F(NativeReadsTest, AValueThatCannotBeEncodedFailsWithTheEncodersError) {
  // JSON has no form for NaN, so a state that holds it can't be turned into the text a revision
  // needs.
  const double notFinite = std::numeric_limits<double>::quiet_NaN();
  const auto revised = OrvanNativeCapabilities::stateWithRevision(AIJSONValue{{"level", notFinite}});
  ASSERT_FALSE(revised);
  EXPECT_TRUE(std::holds_alternative<OrvanSystemError>(revised.error())) << describe(revised.error());
  const auto image = OrvanImageCapabilities::imageState(UnwritableRecipeEditor{});
  ASSERT_FALSE(image);
  const OrvanCapabilityError encoding = capabilityEncodingError(KestrelwoodCore::JSONWriteError::nonFiniteNumber);
  // The whole error is compared, so the image read must report the same error as the shared
  // conversion, not one of its own.
  EXPECT_EQ(image.error(), encoding);
}

TEST_F(NativeReadsTest, WritesCheckTheRevisionFirstAndReturnTheNewState) {
  // Returns the raw result, unlike read(), because several of these calls are meant to fail.
  const auto write = [&](const std::string& capability, AIJSONValue inputs) {
    return OrvanNativeCapabilities::perform({UUID::random(), "s", capability, std::move(inputs), "local"}, model());
  };
  model().setDesktopNote(QStringLiteral("old"));
  const auto before = read("state.note.v1");
  // "0000" can't be the revision of the current note. The check comes before the change, so the
  // note must still say "old" afterwards.
  const auto stale = write("note.set.v1", {{"text", "new"}, {"expected_revision", "0000"}});
  ASSERT_FALSE(stale);
  EXPECT_EQ(failureOf(stale.error())->code, "revision_conflict");
  EXPECT_EQ(model().desktopNote(), QStringLiteral("old"));
  // The text is trimmed before it is stored: "  new  " comes back as "new".
  const auto set = write("note.set.v1", {{"text", "  new  "}, {"expected_revision", before["revision"]}});
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)["text"], "new");
  EXPECT_NE((*set)["revision"], before["revision"]);

  const auto todos = read("state.todos.v1");
  const auto added = write("todo.add.v1", {{"text", "Call back"}, {"expected_revision", todos["revision"]}});
  ASSERT_TRUE(added);
  // A new item goes to the end of the list, which is how the test finds its id.
  const auto item = (*added)["items"].back();
  EXPECT_EQ(item["text"], "Call back");
  const auto done =
      write("todo.complete.v1", {{"id", item["id"]}, {"completed", true}, {"expected_revision", (*added)["revision"]}});
  ASSERT_TRUE(done);
  EXPECT_EQ((*done)["items"].back()["completed"], true);
  // The revision is current and only the id is made up, so the refusal must come from the lookup
  // of the item.
  const auto missing =
      write("todo.complete.v1", {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                                 {"completed", true},
                                 {"expected_revision", (*done)["revision"]}});
  EXPECT_EQ(failureOf(missing.error())->code, "unknown_todo");

  const auto settings = read("state.settings.v1");
  const auto configured = write("settings.configure.v1",
                                {{"expected_revision", settings["revision"]}, {"patch", {{"font_size", "large"}}}});
  ASSERT_TRUE(configured) << describe(configured.error());
  EXPECT_EQ((*configured)["font_size"], "large");
}

// A library that loads when asked, or stays unread.
class HeldLibrary : public ModuleCreatorDesktopControlling {
 public:
  // Finishes without suspending. With loadsOnRequest false it counts the request and stays
  // unloaded, like a library that is still being read.
  QCoro::Task<void> loadLibraryIfNeeded(bool) override {
    ++loads;
    isLoaded = loadsOnRequest;
    co_return;
  }
  QList<CreatedModule> desktopModules() const override { return document_.installed; }
  const ModuleCreatorDocument& document() const override { return document_; }
  bool isAvailable() const override { return isLoaded; }
  bool loaded() const override { return isLoaded; }
  // Applies the edit to the document in memory; nothing is written to disk.
  QCoro::Task<void> saveDocument(std::function<void(ModuleCreatorDocument&)> edit) override {
    edit(document_);
    co_return;
  }
  ModuleCreatorDocument document_;
  bool loadsOnRequest = true;
  bool isLoaded = false;
  int loads = 0;
};

TEST_F(NativeReadsTest, ModulesListTheBuiltInKindsThenTheLoadedLibrary) {
  const auto modules = [&] {
    auto reading = OrvanNativeCapabilities::modulesState(model());
    return QCoro::waitFor(reading);
  };
  // No creator has been set on the model yet, and that too is reported as loading rather than as
  // an empty list.
  EXPECT_EQ(failureOf(modules().error())->code, "module_loading");

  HeldLibrary library;
  library.loadsOnRequest = false;
  // The model gets the address of a local object, so the test sets it back to nullptr at the end,
  // before the library is destroyed.
  model().setModuleCreator(&library);
  const auto unread = modules();
  ASSERT_FALSE(unread);
  EXPECT_EQ(failureOf(unread.error())->message, "The module library is loading.");
  // One read asks for the load exactly once, even though the library stays unread.
  EXPECT_EQ(library.loads, 1);

  library.loadsOnRequest = true;
  CreatedModule made;
  made.id = QUuid::createUuid();
  // Markup in a name must come through unchanged, neither escaped nor stripped.
  made.recipe.name = QStringLiteral("Harbor <b>Log</b>");
  ModuleRecipe::Component tide(u"metric", 0);
  tide.id = QStringLiteral("tide");
  tide.title = QStringLiteral("Tide");
  made.recipe.components = {tide};
  library.document_.installed = {made};
  const auto read = modules();
  ASSERT_TRUE(read) << describe(read.error());
  EXPECT_TRUE(OrvanCapabilities::validateResult(read->json, "state.modules.v1")) << read->json.dump();
  const auto& list = read->json["modules"];
  // The built-in kinds come first, in the order of desktopModuleAllCases(), and the one created
  // module is last.
  ASSERT_EQ(list.size(), desktopModuleAllCases().size() + 1);
  EXPECT_EQ(list[0]["id"], rawValueString(desktopModuleAllCases()[0]).toStdString());
  EXPECT_TRUE(list[0]["components"].empty());
  EXPECT_EQ(list.back()["id"], made.id.toString(QUuid::WithoutBraces).toUpper().toStdString());
  EXPECT_EQ(list.back()["name"], "Harbor <b>Log</b>");
  // Compares the whole object, so a component lists exactly these three fields and nothing else
  // from the recipe.
  EXPECT_EQ(list.back()["components"][0], (AIJSONValue{{"id", "tide"}, {"kind", "metric"}, {"title", "Tide"}}));
  EXPECT_FALSE(read->json.contains("revision"));
  model().setModuleCreator(nullptr);
}

TEST_F(NativeReadsTest, CapabilitiesWithoutTheirCommandsYetSaySo) {
  // The revision "r" is made up, yet the answer is "unavailable" and not a revision conflict.
  const auto refused = OrvanNativeCapabilities::perform(
      {UUID::random(), "s", "image.configure.v1",
       AIJSONValue{{"expected_revision", "r"}, {"patch", AIJSONValue::object()}}, "local"},
      model());
  ASSERT_FALSE(refused);
  EXPECT_EQ(failureOf(refused.error())->code, "unavailable");
}

}  // namespace
}  // namespace Orvanta
