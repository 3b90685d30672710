// The application's services of the module creator: the local check run
// with the desktop card drawn offscreen, and the request that refuses once
// the application model is gone.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/created-modules/creator/ModuleCreatorPersonalKey.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/ModuleWorld.h"
#include "app/created-modules/worlds/ModuleWorldEngine.h"
#include "app/shell/lifecycle/CreatedModuleInstallDialog.h"
#include "app/shell/lifecycle/CreatedModulePlacement.h"
#include "app/shell/lifecycle/ModuleCreatorServices.h"
#include "app/shell/lifecycle/wallpaper/WallpaperFakes.h"
#include "app/model/AppModel.h"
#include "app/support/MemoryModuleLibrary.h"
#include "app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

using Reply = std::expected<ModuleCreatorReply, ModuleCreatorError>;

// Marks when a task has ended, so that a test can wait for it with a bound.
QCoro::Task<void> markEnded(QCoro::Task<void> task, bool* ended) {
  // The task is taken by value and so lives in this coroutine's frame until it ends. `ended` is
  // only a pointer, so the bool has to outlive the frame.
  co_await task;
  *ended = true;
}

// Finds the question by its object name among the visible top-level widgets, and gives null when
// there is none. The QPointer turns null once the box is deleted, which is how the quit test sees
// it go.
QPointer<QMessageBox> shownInstallQuestion() {
  for (auto* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("createdModuleInstallConsent") && widget->isVisible())
      return qobject_cast<QMessageBox*>(widget);
  }
  return nullptr;
}

// Fills one set of dependencies through the install functions. Tests either build a
// ModuleCreatorModel from it or call its functions directly.
class CreatorServices : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    // Sets dependencies.checks, which creatorAnswering passes on to the reading of its canned
    // completion.
    installModuleProgramChecks(dependencies.checks);
    *application = &model();
    installModuleCreatorServices(dependencies, application);
  }
  // The creator's model as the application makes it, over a fresh folder,
  // whose creator answers with `completion` as the user's own provider would.
  std::unique_ptr<ModuleCreatorModel> creatorAnswering(QString completion) {
    // A copy, so the canned answer stays with this one creator and the fixture's own generateDraft
    // remains the one the services installed.
    auto made = dependencies;
    // A coroutine lambda reads its captures from the closure, not from its own frame. This one
    // does not suspend, so it has finished with them by the time the call returns.
    made.generateDraft = [completion, checks = made.checks](QString, std::optional<ModuleRecipe>,
                                                            std::stop_token) -> QCoro::Task<Reply> {
      PersonalAIConnection connection;
      connection.provider = AIProvider::anthropic;
      // The completion is read as text, with the checks applied, instead of being handed over as a
      // finished reply. A recipe therefore has to survive the encoding in completionOf and the
      // decoding here.
      co_return ModuleCreatorPersonalKey::reply(completion, connection, checks);
    };
    return std::make_unique<ModuleCreatorModel>(libraryFolder(), std::move(made));
  }
  // The nested braces are pairs that start with a string, so nlohmann builds an object with the
  // keys recipe and message, not an array.
  static QString completionOf(const ModuleRecipe& recipe) {
    const nlohmann::json completion{{"recipe", encodeJSON(recipe)}, {"message", ""}};
    return QString::fromStdString(completion.dump());
  }
  // Only names the folder and does not create it. It lies under `root`, which is new for each test
  // and removed with the fixture.
  std::filesystem::path libraryFolder() const { return std::filesystem::path(root.path().toStdString()) / "Module Creator Prototype"; }

  // The services are handed the same shared holder the fixture keeps, so a test that assigns null
  // to *application changes what they find in it.
  std::shared_ptr<QPointer<AppModel>> application = std::make_shared<QPointer<AppModel>>();
  ModuleCreatorModel::Dependencies dependencies;
  QTemporaryDir root;
};

TEST_F(CreatorServices, TheLocalCheckDrawsEveryRecipeOffscreen) {
  QStringList stages;
  // Answers success at each stage, so the reporter itself gives the check no reason to stop. It
  // writes to `stages` by reference, which is why the check is waited for inside the loop.
  ModuleCreatorModel::StageReporter report = [&stages](QString stage) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
    stages.append(stage);
    co_return std::expected<void, ModuleCreatorError>{};
  };
  // Two samples are drawn, numbers 0 and 6, and each must report three stages. Without the clear,
  // the second pass would count 3 + 3 = 6.
  for (int sample : {0, 6}) {
    stages.clear();
    auto checking = dependencies.checkRecipe(sampleRecipe(sample), report, {});
    const auto checked = QCoro::waitFor(checking);
    EXPECT_TRUE(checked) << checked.error().message.toStdString();
    EXPECT_EQ(stages.size(), 3);
  }
  // Looks only at whether the two request functions were installed; neither is run here.
  ASSERT_TRUE(dependencies.requests.runCreationRequest);
  ASSERT_TRUE(dependencies.requests.runDraftRequest);
}

// The bundled data explorer passes the local check the user starts, with the
// checks the application itself gives the creator.
TEST_F(CreatorServices, TheSnowReportsExamplePassesItsOwnLocalCheck) {
  ModuleCreatorModel creator(libraryFolder(), moduleCreatorDependencies(application, nullptr));
  QCoro::waitFor(creator.loadLibraryIfNeeded(true));
  QCoro::waitFor(creator.loadSnowReportsExample());
  ASSERT_TRUE(creator.document().draft);
  QCoro::waitFor(creator.checkDraftLocally());
  ASSERT_TRUE(creator.localTest());
  EXPECT_EQ(creator.localTest()->status, ModuleLocalTestReport::Status::passed)
      << (creator.error() ? creator.error()->toStdString() : std::string());
  // Ends the creator's session while the model still exists; the quit test below shows the effect
  // on the session.active file.
  QCoro::waitFor(creator.prepareForTermination());
}

// Goes from a prompt to an installed module. The prompt's wording does not matter, since the
// canned generateDraft ignores its arguments.
TEST_F(CreatorServices, AWorldRecipeIsCreatedCheckedAndInstalled) {
  auto creator = creatorAnswering(completionOf(worldSampleRecipe()));
  auto creating = creator->createModule(QStringLiteral("Two players racing over the hills"), std::nullopt, {}, {});
  const auto created = QCoro::waitFor(creating);
  ASSERT_TRUE(created) << created.error().message.toStdString();
  ASSERT_EQ(creator->document().installed.size(), 1);
  const auto& installed = creator->document().installed.first();
  // Compared with a newly made sample, so any field lost or altered on the way through JSON and
  // the library shows up here.
  EXPECT_EQ(installed.recipe, worldSampleRecipe());
  ASSERT_TRUE(creator->localTest());
  EXPECT_EQ(creator->localTest()->status, ModuleLocalTestReport::Status::passed);
  QCoro::waitFor(creator->prepareForTermination());
}

TEST_F(CreatorServices, TheWorldCheckRunsTheEngine) {
  const auto sample = worldSampleRecipe();
  const auto world = std::find_if(sample.components.cbegin(), sample.components.cend(),
                                  [](const auto& component) { return component.world.has_value(); });
  ASSERT_NE(world, sample.components.cend());
  // The check returns an error or nothing, so false is the good result. The empty object below
  // must give the numeric failure.
  EXPECT_FALSE(checkModuleWorld(*world->world));
  EXPECT_EQ(checkModuleWorld(nlohmann::json::object()),
            ModuleCreatorError::invalid(QStringLiteral("Native world simulation failed numeric checks.")));
}

// The quit has to arrive while the creation is waiting for the user's answer. The steps are
// therefore: open the question, start the quit, see the box go, and only then collect the result
// of the creation.
TEST_F(CreatorServices, AQuitClosesTheInstallQuestionAsDeclinedAndEndsTheSession) {
  auto creator = creatorAnswering(completionOf(sampleRecipe(0)));
  QCoro::waitFor(creator->loadLibraryIfNeeded(true));
  // The file has to be there first, or finding it gone at the end would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(libraryFolder() / "session.active"));
  auto creating = creator->createModule(QStringLiteral("habits"), std::nullopt, {}, {}, &askCreatedModuleInstallConsent);
  // Waiting runs the event loop, which carries the creation on to its question. It is an ASSERT
  // because with no box `question` would be null from the start, and the later check that it
  // closed would pass for nothing.
  ASSERT_TRUE(QTest::qWaitFor([] { return !shownInstallQuestion().isNull(); }, 20000));
  const QPointer<QMessageBox> question = shownInstallQuestion();

  bool ended = false;
  auto quitting = markEnded(creator->prepareForTermination(), &ended);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return question.isNull(); }, 5000));
  // Closing the box must let the pending creation run to its own end, with the cancelled error and
  // no module installed.
  const auto created = QCoro::waitFor(creating);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), ModuleCreatorError::cancelled());
  EXPECT_TRUE(creator->document().installed.isEmpty());
  EXPECT_FALSE(creator->isBusy());
  // A clean end: the next start is not taken for a crash.
  EXPECT_FALSE(std::filesystem::exists(libraryFolder() / "session.active"));
  QCoro::waitFor(std::move(quitting));

  // A question asked after the stop is not shown at all.
  std::stop_source stopped;
  stopped.request_stop();
  // False means declined. An empty module is enough here, because a stop requested beforehand must
  // prevent the box from being shown.
  EXPECT_FALSE(QCoro::waitFor(askCreatedModuleInstallConsent(CreatedModule{}, stopped.get_token())));
  EXPECT_TRUE(shownInstallQuestion().isNull());
}

// Emptying the holder stands in for the model's end; the fixture's model itself still exists. The
// request must answer with cancelled, not hang or report another error.
TEST_F(CreatorServices, RequestsEndOnceTheApplicationIsGone) {
  *application = nullptr;
  auto asking = dependencies.generateDraft(QStringLiteral("habits"), std::nullopt, {});
  const auto reply = QCoro::waitFor(asking);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), ModuleCreatorError::cancelled());
}


TEST_F(CreatorServices, AnInterleavedMoveSavesTheCreatedModulesPlace) {
  OrvantaTest::MemoryModuleLibrary library;
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = sampleRecipe(0);
  library.document_.installed = {module};
  // The model is given a pointer to a local library, so the pointer is cleared at the end of the
  // test, before the library is destroyed and while the fixture's model lives on.
  model().setModuleCreator(&library);
  // Qt writes UUIDs in lower case and the comparison with the returned order is case-sensitive.
  // Only the UUID is put in upper case; the prefix stays as it is.
  const QString id = QStringLiteral("created:") + module.id.toString(QUuid::WithoutBraces).toUpper();
  // No target means the end of the side: the id comes last in the order and desktopBefore stays
  // empty.
  auto moving = moveInterleavedModule(&model(), id, std::nullopt, DesktopSide::left);
  const auto order = QCoro::waitFor(moving);
  ASSERT_TRUE(order) << message(order.error()).toStdString();
  ASSERT_FALSE(order->isEmpty());
  EXPECT_EQ(order->last(), id);
  EXPECT_EQ(library.document_.installed[0].desktopSide, DesktopSide::left);
  EXPECT_FALSE(library.document_.installed[0].desktopBefore);
  // Before itself: nothing to do.
  auto refused = moveInterleavedModule(&model(), id, id, DesktopSide::left);
  const auto refusal = QCoro::waitFor(refused);
  ASSERT_FALSE(refusal);
  EXPECT_EQ(message(refusal.error()), QStringLiteral("Invalid app action: Show both modules first and use a target on the destination side"));
  model().setModuleCreator(nullptr);
}

TEST_F(CreatorServices, RemovingTheCrawlersModuleEndsTheLanderSession) {
  auto creator = std::make_unique<ModuleCreatorModel>(libraryFolder(), dependencies);
  // Ties the creator's library to the model. The removal below goes through the creator alone, yet
  // must reach the lander.
  followModuleCreatorLibrary(*creator, &model());
  const auto lander = std::make_shared<OrvantaTest::FakeLander>();
  model().moonLander = lander;
  model().setModuleCreator(creator.get());
  QCoro::waitFor(creator->loadLibraryIfNeeded(true));

  ModuleRecipe::Component crawler;
  crawler.id = QStringLiteral("rover");
  crawler.kind = ModuleComponentKind::terrainCrawler;
  crawler.title = QStringLiteral("Rover");
  crawler.maximum = 3;
  CreatedModule rover;
  rover.id = QUuid::createUuid();
  rover.recipe = ModuleRecipe{2, QStringLiteral("Rover"), QString(), {crawler}};
  auto document = creator->document();
  document.installed.append(rover);
  // A commit takes a whole document, so the module is added to a copy, which then replaces the
  // current one.
  ASSERT_TRUE(QCoro::waitFor(creator->commit(document)));
  model().showTerrainCrawlerWallpaper(rover.id, 3);
  // Proves that the crawler is running; without that, the dismissal counts below would say nothing
  // about it.
  ASSERT_EQ(lander->crawlerReference, (ModuleTerrainCrawlerReference{rover.id, 3}));
  // Counts the log anew on every call, so the same lambda serves before and after the removal.
  const auto dismissals = [&] { return std::ranges::count(lander->log, std::string("dismiss")); };

  // Another change of the library leaves the crawler driving.
  QCoro::waitFor(creator->loadDailyHabitsExample());
  // Makes sure that the library did change, so that zero dismissals means the change was ignored
  // and not that nothing happened.
  ASSERT_TRUE(creator->document().draft);
  EXPECT_EQ(dismissals(), 0);

  QCoro::waitFor(creator->removeModule(rover.id));
  ASSERT_TRUE(creator->document().installed.isEmpty());
  EXPECT_EQ(dismissals(), 1);
  // The creator is a local and is destroyed before the fixture's model, which must not keep a
  // pointer to it.
  model().setModuleCreator(nullptr);
}

TEST(CreatedModuleInstallDialog, ReturnDeclinesAndRecipeTextsStayPlain) {
  CreatedModule module;
  module.recipe = sampleRecipe(0);
  // The name carries markup on purpose: read as rich text it would turn bold and lose its tags,
  // while as plain text the tags stay visible to the user.
  module.recipe.name = QStringLiteral("<b>Habits</b>");
  std::unique_ptr<QMessageBox> box(makeCreatedModuleInstallDialog(module, nullptr));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_TRUE(box->text().contains(QStringLiteral("<b>Habits</b>")));
  ASSERT_TRUE(box->defaultButton());
  // Return presses the default button and Escape the escape button. Both are the same button here,
  // and not the installing one, so neither key can install a module by reflex.
  EXPECT_NE(box->defaultButton()->objectName(), QStringLiteral("installModule"));
  EXPECT_EQ(box->escapeButton(), box->defaultButton());
  box->adjustSize();
  // Kept in the working folder to look at.
  box->grab().save(QStringLiteral("created-module-install.png"));
}

}  // namespace
