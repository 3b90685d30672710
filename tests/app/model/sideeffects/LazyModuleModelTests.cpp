// The module models made on their first read: once, through the factory
// their area installs, and none without one.
#include <gtest/gtest.h>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/model/AppModel.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// An empty body is enough because the tests compare the object's address and ask whether it
// exists.
class FakeArena final : public DivaderaSessionControlling {};
class FakeRally final : public RallySessionControlling {};

// Stands in for the documents model and keeps two things to check: the defaults it was built on
// and, in order, the stop calls made on it.
class FakeDocuments final : public DocumentsControlling {
 public:
  explicit FakeDocuments(UserDefaults& defaults) : defaults(defaults) {}
  // A reference, so the defaults must outlive the fake; the fixture's store does.
  UserDefaults& defaults;
  std::vector<std::string> calls;
  bool isBusy() const override { return false; }
  void setError(const QString&) override {}
  void fileOriginals(const QList<QUrl>&, const QString&) override {}
  void cancelTask() override { calls.push_back("cancel"); }
  void clearRequestReview() override { calls.push_back("clear review"); }
};

// Its answers never change, since the tests ask just which viewer object the model returns.
class FakeViewer final : public ModelViewerControlling {
 public:
  bool isLoading() const override { return false; }
  bool hasContent() const override { return false; }
  void presentOpenPanel() override {}
  void clear() override {}
  void resetView() override {}
  void load(const QUrl&) override {}
};

// Both sides of a module creator, as the application's is.
class FakeCreator final : public ModuleCreatorControlling, public ModuleCreatorDesktopControlling {
 public:
  bool isBusy() const override { return false; }
  QCoro::Task<void> resetConversation() override { co_return; }
  QCoro::Task<void> prepareForTermination() override { co_return; }
  QCoro::Task<void> loadLibraryIfNeeded(bool) override { co_return; }
  QList<CreatedModule> desktopModules() const override { return {}; }
  const ModuleCreatorDocument& document() const override { return document_; }
  bool loaded() const override { return false; }
  bool isAvailable() const override { return false; }
  QCoro::Task<void> saveDocument(std::function<void(ModuleCreatorDocument&)>) override { co_return; }

 private:
  // A member because document() returns a reference, which has to stay valid after the call ends.
  ModuleCreatorDocument document_;
};

class LazyModuleModelTest : public ::testing::Test {
 protected:
  // The suite is opened inside the fixture's own temporary directory, so one test's settings don't
  // reach the next.
  LazyModuleModelTest() {
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home_.path());
    store_ = std::move(*suite);
  }
  // The model gets the store by reference and takes over the services. Tests keep the model in a
  // local variable, which is destroyed before the fixture's store.
  std::unique_ptr<AppModel> makeModel(AppModelServices services) {
    return std::make_unique<AppModel>(*store_, std::move(services));
  }

  // Declared before store_ so that it is destroyed after it: the store must be gone before its
  // directory is.
  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
};

// Each factory adds to a count under its own name, and the counts are compared once at the end,
// after repeated reads.
TEST_F(LazyModuleModelTest, EachModelIsMadeOnceOnItsFirstReadAndTheGamesRememberIt) {
  std::map<std::string, int> made;
  std::optional<RallySessionOptions> rallyOptions;
  UserDefaults* documentsDefaults = nullptr;
  AppModelServices services;
  services.makeDivaderaArena = [&] {
    ++made["arena"];
    return std::make_unique<FakeArena>();
  };
  services.makeRadaRozev = [&](UserDefaults&, RallySessionOptions options) {
    ++made["rally"];
    rallyOptions = options;
    return std::make_unique<FakeRally>();
  };
  services.makeDocuments = [&](UserDefaults& defaults) {
    ++made["documents"];
    documentsDefaults = &defaults;
    return std::make_unique<FakeDocuments>(defaults);
  };
  services.makeModelViewer = [&] {
    ++made["viewer"];
    return std::make_unique<FakeViewer>();
  };
  auto model = makeModel(std::move(services));
  // operator[] adds a key when a factory runs, so an empty map shows that building the model ran
  // none of the four.
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(model->divaderaArenaHasLoaded());
  EXPECT_FALSE(model->radaRozevHasLoaded());

  auto* arena = model->divaderaArena();
  ASSERT_NE(arena, nullptr);
  EXPECT_TRUE(model->divaderaArenaHasLoaded());
  // The loaded state is kept per game: reading the arena leaves the rally unloaded.
  EXPECT_FALSE(model->radaRozevHasLoaded());
  EXPECT_EQ(model->divaderaArena(), arena);

  auto* rally = model->radaRozev();
  ASSERT_NE(rally, nullptr);
  EXPECT_EQ(model->radaRozev(), rally);
  EXPECT_TRUE(model->radaRozevHasLoaded());
  // Stops the test before the options are dereferenced if the factory never stored them.
  ASSERT_TRUE(rallyOptions);
  EXPECT_TRUE(rallyOptions->persistsSettings);
  EXPECT_TRUE(rallyOptions->allowsNetworking);

  auto* documents = model->documents();
  EXPECT_EQ(model->documents(), documents);
  // Comparing addresses shows that the factory was handed the model's own store and not another
  // one.
  EXPECT_EQ(documentsDefaults, store_.get());
  // The order of the two reads is unspecified, but it doesn't matter: whichever comes first makes
  // the viewer and the other must return it.
  EXPECT_EQ(model->modelViewer(), model->modelViewer());

  // Comparing the whole map checks both that every factory ran once and that no other name was
  // counted.
  EXPECT_EQ(made, (std::map<std::string, int>{{"arena", 1}, {"documents", 1}, {"rally", 1}, {"viewer", 1}}));
}

TEST_F(LazyModuleModelTest, TheModuleCreatorIsMadeOnTheFirstReadOfEitherSideAndKept) {
  // Each order needs a model of its own, because a creator already kept from the first order would
  // hide what the second does.
  for (const bool libraryFirst : {true, false}) {
    SCOPED_TRACE(libraryFirst ? "library side first" : "work side first");
    int made = 0;
    AppModelServices services;
    services.workServices.makeModuleCreator = [&]() -> std::unique_ptr<ModuleCreatorControlling> {
      ++made;
      return std::make_unique<FakeCreator>();
    };
    auto model = makeModel(std::move(services));
    // Asking whether there is a creator must not make one, so the count is still zero on the next
    // line.
    EXPECT_FALSE(model->hasModuleCreator());
    EXPECT_EQ(made, 0);

    // With the library first, this read makes the creator. Otherwise the pointer stays null here,
    // and the control read below makes the creator before the library is read.
    ModuleCreatorDesktopControlling* library = libraryFirst ? model->moduleCreator() : nullptr;
    ModuleCreatorControlling* control = model->moduleCreatorControl();
    if (!libraryFirst) library = model->moduleCreator();
    EXPECT_TRUE(model->hasModuleCreator());
    // Needed before the cast: a null control would cast to null and match a null library, and the
    // comparison would prove nothing.
    ASSERT_NE(control, nullptr);
    // The two interfaces are separate bases of one object and may have different addresses, so the
    // control is cast across to the desktop side before comparing.
    EXPECT_EQ(library, dynamic_cast<ModuleCreatorDesktopControlling*>(control));
    EXPECT_EQ(model->moduleCreator(), library);
    EXPECT_EQ(model->moduleCreatorControl(), control);
    EXPECT_EQ(made, 1);
  }
}

// The loaded flags are read after the games, so a read that yields null must not mark a game as
// loaded.
TEST_F(LazyModuleModelTest, WithoutFactoriesEveryReadIsNullAndNoGameCountsAsLoaded) {
  auto model = makeModel({});
  EXPECT_EQ(model->moduleCreator(), nullptr);
  EXPECT_EQ(model->moduleCreatorControl(), nullptr);
  EXPECT_FALSE(model->hasModuleCreator());
  EXPECT_EQ(model->divaderaArena(), nullptr);
  EXPECT_EQ(model->radaRozev(), nullptr);
  EXPECT_EQ(model->documents(), nullptr);
  EXPECT_EQ(model->modelViewer(), nullptr);
  EXPECT_EQ(model->djControllerMIDI(), nullptr);
  EXPECT_FALSE(model->divaderaArenaHasLoaded());
  EXPECT_FALSE(model->radaRozevHasLoaded());
}

// The documents model isn't read before termination here, so prepareForTermination() itself has to
// run the factory.
TEST_F(LazyModuleModelTest, TerminationMakesTheDocumentsModelOnceToStopIt) {
  int made = 0;
  FakeDocuments* documents = nullptr;
  AppModelServices services;
  services.makeDocuments = [&](UserDefaults& defaults) {
    ++made;
    auto fake = std::make_unique<FakeDocuments>(defaults);
    // The raw pointer is taken before ownership passes to the model, which keeps the fake alive
    // for the checks.
    documents = fake.get();
    return fake;
  };
  auto model = makeModel(std::move(services));
  model->prepareForTermination();
  // Must hold before the next line, where documents would still be null if the factory had not
  // run.
  ASSERT_EQ(made, 1);
  // The order counts: the task is cancelled first, then its review request is cleared.
  EXPECT_EQ(documents->calls, (std::vector<std::string>{"cancel", "clear review"}));
  EXPECT_EQ(model->documents(), documents);
}

// Both an installed viewer and a factory are supplied, and the installed one has to win.
TEST_F(LazyModuleModelTest, AnInstalledModelIsUsedAndTheFactoryNeverRuns) {
  AppModelServices services;
  auto viewer = std::make_unique<FakeViewer>();
  auto* installed = viewer.get();
  services.modelViewer = std::move(viewer);
  bool factoryRan = false;
  services.makeModelViewer = [&] {
    factoryRan = true;
    return std::make_unique<FakeViewer>();
  };
  auto model = makeModel(std::move(services));
  EXPECT_EQ(model->modelViewer(), installed);
  EXPECT_FALSE(factoryRan);
}

}  // namespace
}  // namespace OrvantaTest
