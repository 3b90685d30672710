// JSON nested far past the bound, from every place the creator reads it: the
// library and its stored recipes, the checkpoint, the diagnostic, a creator
// reply, a personal-key completion and a store download. Each is refused
// with its reader's message, a damaged file stays where the library keeps
// damaged files, and the model goes on working.
#include "app/created-modules/creator/ModuleCreatorPersonalKey.h"
#include "app/created-modules/creator/ModuleCreatorRequests.h"
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::ModuleCreatorError;
using Orvanta::ModuleCreatorModel;
using Orvanta::ModuleCreatorReply;
using ReplyResult = std::expected<ModuleCreatorReply, ModuleCreatorError>;

const QString unreadable = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
const QString notLoaded = QStringLiteral("Saved modules could not be loaded. The library has been preserved: ");
const QString notJSONRecipe = QStringLiteral("The recipe is not valid JSON.");

// `prefix`, arrays nested as deep as `budget` bytes allow (100,000 at most),
// then `suffix`: made here, never committed.
std::string deepText(const std::string& prefix, const std::string& suffix, std::size_t budget) {
  const std::size_t depth = std::min<std::size_t>(100'000, (budget - prefix.size() - suffix.size()) / 2);
  return prefix + std::string(depth, '[') + std::string(depth, ']') + suffix;
}

const std::string deepRecipe = deepText(R"({"schemaVersion":9,"name":"N","summary":"","components":)", "}", 128 * 1024);

class CreatorHostileJSON : public CreatorModelFixture {
 protected:
  std::unique_ptr<ModuleCreatorModel> requestModel() {
    return makeModel([this](ModuleCreatorModel::Dependencies& d) {
      d.requests = Orvanta::moduleCreatorRequestBodies();
      d.generateDraft = [this](QString, std::optional<Orvanta::ModuleRecipe>, std::stop_token) -> QCoro::Task<ReplyResult> {
        co_return nextReply;
      };
    });
  }
  // The model still stores a change.
  void expectWorking(ModuleCreatorModel& model) {
    ASSERT_TRUE(model.isAvailable());
    finish(model.loadDailyHabitsExample());
    EXPECT_EQ(model.document().draft, Orvanta::sampleRecipe(0));
    EXPECT_FALSE(model.error());
  }
  void askForDraft(ModuleCreatorModel& model, ReplyResult reply) {
    nextReply = std::move(reply);
    model.setPrompt(QStringLiteral("habits"));
    model.submitPrompt();
    spin();
    EXPECT_FALSE(model.isBusy());
  }

  ReplyResult nextReply = std::unexpected(ModuleCreatorError::cancelled());
};

TEST_F(CreatorHostileJSON, DeepNestingIsRefusedEverywhereAndNothingIsLost) {
  const std::string deepLibrary = deepText("", "", Orvanta::ModuleCreatorStorage::libraryBudget);
  const std::string deepDraft = deepText(R"({"version":1,"installed":[],"draft":{"components":)", "}}",
                                         Orvanta::ModuleCreatorStorage::libraryBudget);
  struct Row {
    const char* name;
    std::function<void()> probe;
  };
  const std::vector<Row> rows = {
      // Refused at load: safe mode, the file as it was; starting without
      // modules keeps it aside and the library works again.
      {"library.json", [&] {
         for (const auto& text : {deepLibrary, deepDraft}) {
           fs::remove_all(folder());
           write("library.json", text);
           auto model = loadedModel();
           EXPECT_TRUE(model->loadFailed() && model->isSafeMode());
           EXPECT_EQ(model->error(), notLoaded + unreadable);
           EXPECT_EQ(read("library.json"), text);
           finish(model->restoreLibrary(true));
           EXPECT_EQ(read("quarantined-library.json"), text);
           expectWorking(*model);
         }
       }},
      // A checkpoint that cannot be read restores nothing and stays.
      {"known-good.json", [&] {
         write("session.active", "active");
         write("known-good.json", deepLibrary);
         auto model = loadedModel();
         ASSERT_TRUE(model->isSafeMode());
         finish(model->restoreLibrary(false));
         EXPECT_EQ(model->error(), unreadable);
         EXPECT_TRUE(model->isSafeMode());
         EXPECT_EQ(read("known-good.json"), deepLibrary);
         finish(model->restoreLibrary(true));
         expectWorking(*model);
       }},
      // An unreadable diagnostic counts as none and is kept aside.
      {"local-test.json", [&] {
         const auto text = deepText(R"({"recipe":)", "}", Orvanta::ModuleCreatorStorage::localTestBudget);
         write("local-test.json", text);
         auto model = loadedModel();
         EXPECT_FALSE(model->localTest());
         EXPECT_FALSE(exists("local-test.json"));
         EXPECT_EQ(read("quarantined-local-test.json"), text);
         expectWorking(*model);
       }},
      // A creator reply: the draft stays as it was.
      {"creator reply", [&] {
         auto model = requestModel();
         finish(model->loadLibraryIfNeeded(true));
         finish(model->loadTripCountdownExample());
         askForDraft(*model, ModuleCreatorReply{QStringLiteral("gpt-6-astra"), QString::fromStdString(deepRecipe), {}});
         EXPECT_EQ(model->error(), notJSONRecipe);
         EXPECT_EQ(model->notice(), QStringLiteral("Draft was not changed."));
         EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(1));
         expectWorking(*model);
       }},
      // A completion of the user's own provider, read on the main thread.
      {"personal-key completion", [&] {
         const auto completion = QString::fromStdString(deepText(R"({"recipe":{"components":)", R"(},"message":""})",
                                                                 Orvanta::ModuleCreatorPersonalKey::maximumResponseBytes));
         auto model = requestModel();
         finish(model->loadLibraryIfNeeded(true));
         Orvanta::PersonalAIConnection connection;
         connection.provider = Orvanta::AIProvider::anthropic;
         askForDraft(*model, Orvanta::ModuleCreatorPersonalKey::reply(completion, connection, model->recipeChecks()));
         EXPECT_EQ(model->error(), QStringLiteral("The creator completion is not valid JSON."));
         EXPECT_FALSE(model->document().draft);
         expectWorking(*model);
       }},
      // A store download installs nothing.
      {"store download", [&] {
         auto model = loadedModel();
         const auto installed = finish(model->installStoreDownload({QUuid::createUuid(), 1, QString::fromStdString(deepRecipe)}));
         ASSERT_FALSE(installed);
         EXPECT_EQ(installed.error().message, notJSONRecipe);
         EXPECT_TRUE(model->document().installed.isEmpty());
         expectWorking(*model);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder());
    row.probe();
    spin();
  }
}

}  // namespace
}  // namespace OrvantaTest
