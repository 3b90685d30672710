// The store's actions against the loopback store and a real library: the
// sign-in round, install and update rules, edit into the draft, and the
// publish guards in their order.
#include "app/created-modules/store/ModuleStoreSignIn.h"
#include "tests/app/created-modules/store/modulestore/StoreFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Adds to the shared fixture a library whose local check is a counter with a switchable result, so
// a test can tell whether a publication ran the check or reused an earlier pass. GoogleTest builds
// a fresh fixture object for each test, so the count starts at zero.
class StoreActions : public StoreFixture {
 protected:
  void TearDown() override {
    // The application version is process-wide, and the publish test sets it to 41 and then 42.
    // Clearing it here, which also happens after a failed ASSERT, keeps one test's build number
    // out of the next.
    QCoreApplication::setApplicationVersion(QString());
    StoreFixture::TearDown();
  }

  // A library whose local check passes and counts its runs.
  std::unique_ptr<ModuleCreatorModel> library(std::optional<ModuleCreatorDocument> stored = std::nullopt) {
    // The document must be on disk before the model is built, because the model takes its
    // installed modules and draft from there.
    if (stored) storeLibrary(*stored);
    return loadedModel([this](ModuleCreatorModel::Dependencies& d) {
      // This is a coroutine lambda, so the captured `this` lives in the stored callable and not in
      // the coroutine frame; the callable and the fixture must both outlive a running check. The
      // tests keep the model as a local, which is destroyed before the fixture.
      d.requests.runLocalCheck = [this](ModuleCreatorModel&, ModuleRecipe, ModuleLocalTestReport&,
                                        std::stop_token) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
        // Counted before the failure branch, so a failing check still shows as one run.
        ++localChecks;
        if (checksFail) co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("The preview did not render.")));
        co_return std::expected<void, ModuleCreatorError>{};
      };
    });
  }

  // The revision given here is the installed one, which install compares with the revision on
  // offer.
  static CreatedModule fromStore(int sample, std::int64_t revision, const QUuid& listing = storeListingID) {
    CreatedModule module = installedSample(sample);
    module.storeOrigin = ModuleStoreOrigin{listing, revision, false};
    return module;
  }

  // Reads library.json through a second storage object, so a comparison sees what was written and
  // not the model's memory. The result is dereferenced unchecked, so call it only once a library
  // has been saved.
  ModuleCreatorDocument stored() {
    const ModuleCreatorStorage store(folder(), permissiveChecks());
    return *store.loadDocument("library.json");
  }

  int localChecks = 0;
  // Read when the check runs, not when the model is built, so a test may set it after calling
  // library().
  bool checksFail = false;
};

TEST_F(StoreActions, SignInSendsTheFieldsAsPassedAndReloadsOnlyWithACode) {
  reply(200, "{}");
  auto store = storeModel();
  // The trimming and lower-casing happen here, not in signIn, which sends what it is given.
  const auto email = normalizedEmail(QStringLiteral(" Ada@Example.org "));
  finish(store->signIn(*email, std::nullopt));
  EXPECT_EQ(store->notice(), QStringLiteral("Check your email for a sign-in code."));
  ASSERT_EQ(server.requests.size(), 1) << "sending a code does not reload";
  EXPECT_EQ(input(0), (Json{{"action", "sendCode"}, {"email", "ada@example.org"}}));

  // A sign-in with a code uses up two replies: the acknowledgment, then the catalogue for the
  // reload. The acknowledgment is an array here and a bare string for the sign-out below, so it
  // need not be an object.
  reply(200, "[]");
  reply(200, catalogBody(Json::array(), true, "Ada"));
  // Six Arabic-Indic digits; the request must carry them as typed, not converted to ASCII.
  const auto code = QString::fromUtf8("\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8");
  finish(store->signIn(*email, code));
  ASSERT_EQ(server.requests.size(), 3);
  EXPECT_EQ(input(1), (Json{{"action", "signIn"}, {"email", "ada@example.org"}, {"code", code.toStdString()}}));
  EXPECT_EQ(input(2)["action"], "catalog");
  EXPECT_EQ(store->notice(), QStringLiteral("Signed in.")) << "the refresh keeps the action's notice";
  EXPECT_TRUE(store->isSignedIn());

  reply(200, "\"ok\"");
  reply(200, catalogBody(Json::array()));
  finish(store->signOut());
  EXPECT_FALSE(store->isSignedIn());
  EXPECT_FALSE(store->notice());

  // Status 200 alone is not success. The unreadable reply also stops the reload, so the total is 1
  // for the code, 2 for the sign-in, 2 for the first sign-out and 1 here: 6.
  reply(200, "not json");
  finish(store->signOut());
  EXPECT_TRUE(store->error()) << "an acknowledgment must still be JSON";
  EXPECT_EQ(server.requests.size(), 6);
}

TEST_F(StoreActions, ABusyStoreStartsNothing) {
  CannedResponse slow{200, "application/json", "{}"};
  // The pause holds the first request open while the other three calls are tried.
  slow.pause = std::chrono::milliseconds(300);
  server.responses = {slow};
  auto lib = library();
  auto store = storeModel();
  // The task is kept, not awaited: signIn marks the store busy before it first suspends, which the
  // next assertion relies on.
  auto sending = store->signIn(QStringLiteral("a@b.example"), std::nullopt);
  ASSERT_TRUE(store->busy());
  // Each of these returns without a request while the store is busy, so the server sees one
  // request and the first action's notice stands.
  finish(store->signOut());
  finish(store->install(storeListing(), *lib));
  finish(store->refresh());
  finish(std::move(sending));
  EXPECT_EQ(server.requests.size(), 1);
  EXPECT_EQ(store->notice(), QStringLiteral("Check your email for a sign-in code."));
}

TEST_F(StoreActions, InstallAddsUpdatesAndRefusesByTheLibraryRules) {
  ModuleCreatorDocument document;
  // Four modules fill the library from the start, and only the first comes from the store, at
  // revision 2. A new listing therefore hits the limit while an update of the first does not.
  document.installed = {fromStore(0, 2), installedSample(1), installedSample(2), installedSample(3)};
  auto lib = library(document);
  auto store = storeModel();
  const QUuid installedID = document.installed[0].id;

  struct Case {
    const char* name;
    ModuleStoreListing listing;
    QByteArray download;
    std::optional<QString> error;
  };
  const QUuid fresh = QUuid::createUuid();
  // The cases share one library, so the successful update comes last: it raises the installed
  // revision to 3, and the checks after the loop read its result. In the first case the listing
  // says 3 but the download says 4, and that mismatch alone refuses the install.
  const std::vector<Case> cases = {
      {"the listing moved on", storeListing(3), downloadBody(sampleRecipe(1), 4),
       QStringLiteral("The listing changed. Refresh before installing.")},
      {"same revision", storeListing(2), downloadBody(sampleRecipe(1), 2),
       QStringLiteral("This revision is already installed.")},
      {"a fifth module", storeListing(1, fresh), downloadBody(sampleRecipe(1), 1, fresh),
       QStringLiteral("Remove a local module before installing another. The current limit is four.")},
      {"an update of one of the four", storeListing(3), downloadBody(sampleRecipe(1), 3), std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A copy of the whole document, so a refusal that altered any part of it would show.
    const auto before = lib->document();
    reply(200, test.download);
    finish(store->install(test.listing, *lib));
    EXPECT_EQ(store->error(), test.error) << text(store->error());
    if (test.error) {
      EXPECT_FALSE(store->notice());
      EXPECT_EQ(lib->document(), before);
    }
  }
  EXPECT_EQ(store->notice(), QStringLiteral("Installed. Start the module from your desktop."));
  const CreatedModule& updated = lib->document().installed[0];
  EXPECT_EQ(updated.id, installedID) << "updated in place";
  EXPECT_EQ(updated.recipe.name, sampleRecipe(1).name);
  // The update moves the old recipe and its origin at revision 2 into the previous fields before
  // the new ones take their place.
  ASSERT_TRUE(updated.previous);
  EXPECT_EQ(updated.previous->name, sampleRecipe(0).name);
  EXPECT_EQ(updated.storeOrigin, (ModuleStoreOrigin{storeListingID, 3, false}));
  EXPECT_EQ(updated.previousStoreOrigin, (ModuleStoreOrigin{storeListingID, 2, false}));
  EXPECT_EQ(stored().installed[0], updated) << "the library on disk holds the update";
  // One download for each of the four cases: the refusals are decided after the reply arrives, and
  // an install does not reload the catalogue.
  EXPECT_EQ(server.requests.size(), 4);
  EXPECT_EQ(input(0), (Json{{"action", "download"}, {"listingID", "6B1D2C3E-4F50-4A6B-9C7D-8E9FA0B1C2D3"}}));
}

TEST_F(StoreActions, EditOpensTheListingAsANewDraft) {
  ModuleCreatorDocument document = sampleLibrary(1);
  auto lib = library(document);
  auto store = storeModel();
  reply(200, downloadBody(sampleRecipe(1), 3));
  finish(store->edit(storeListing(3), *lib));
  ASSERT_FALSE(store->error()) << text(store->error());
  EXPECT_EQ(store->notice(), QStringLiteral("Draft ready. Open AI Chat to enter Module Creator and refine it."));
  EXPECT_EQ(lib->document().draft, sampleRecipe(1));
  // No editing ID means the draft stands for a new module, not for changes to the installed one.
  EXPECT_FALSE(lib->document().editingID);
  // Any one of these states shows that edit asked for the creator, however far the entry has got.
  EXPECT_TRUE(lib->creatorModeRequested() || lib->isCreatorMode() || lib->showsBetaWarning());

  ModuleRecipe broken = sampleRecipe(1);
  broken.components.clear();
  // The recipe is JSON text inside a JSON string, so the download itself decodes and the refusal
  // comes from the recipe, whose component list is empty.
  const Json download{{"listingID", storeListingID.toString(QUuid::WithoutBraces).toStdString()},
                      {"revision", 3},
                      {"recipe", R"({"schemaVersion":1,"name":"x","summary":"y","components":[]})"}};
  reply(200, QByteArray::fromStdString(download.dump()));
  finish(store->edit(storeListing(3), *lib));
  EXPECT_TRUE(store->error());
  EXPECT_EQ(lib->document().draft, sampleRecipe(1)) << "a broken recipe opens nothing";
}

TEST_F(StoreActions, PublishGuardsRunInOrderAndTheBuildIsCheckedAgain) {
  QCoreApplication::setApplicationVersion(QStringLiteral("41"));
  ModuleCreatorDocument document;
  document.draft = sampleRecipe(0);
  auto lib = library(document);
  auto store = storeModel();
  const auto listing = storeListing(3);

  ModuleRecipe version3 = sampleRecipe(0);
  version3.schemaVersion = 3;
  // Breaks two rules at once, validation and version. Getting the validation text proves which
  // guard runs first; version3 likewise differs from the draft too, yet must report its version.
  ModuleRecipe invalid3 = version3;
  invalid3.components.clear();
  ModuleRecipe changed = sampleRecipe(0);
  changed.name = QStringLiteral("Renamed");
  struct Case {
    const char* name;
    ModuleRecipe recipe;
    QString error;
  };
  const std::vector<Case> refusals = {
      {"validation first", invalid3, QStringLiteral("Unsupported version, duplicate IDs, or excessive components.")},
      {"version 3", version3,
       QStringLiteral("Recipes v3–4 work locally, but Store publication currently supports versions 1–2 only. Your "
                      "draft is preserved.")},
      {"a changed draft", changed, QStringLiteral("The draft changed or is unavailable. Try again when it is ready.")},
  };
  for (const auto& test : refusals) {
    SCOPED_TRACE(test.name);
    finish(store->publishUpdate(listing, test.recipe, QStringLiteral("Notes"), *lib));
    EXPECT_EQ(store->error(), test.error);
  }
  // The refusals above end before the local check and before any request.
  EXPECT_EQ(localChecks, 0);
  EXPECT_TRUE(server.requests.isEmpty());

  QStringList notices;
  // The progress notices are replaced before finish returns, so they are collected as they change;
  // the signal also fires when a notice is cleared, which is skipped.
  QObject::connect(store.get(), &ModuleStoreModel::noticeChanged, [&] {
    if (store->notice()) notices << *store->notice();
  });
  reply(200, "{}");
  reply(200, catalogBody(Json::array({listingJSON(storeListingID, 4)}), true));
  finish(store->publishUpdate(listing, sampleRecipe(0), QStringLiteral("Faster."), *lib));
  ASSERT_FALSE(store->error()) << text(store->error());
  EXPECT_EQ(localChecks, 1);
  EXPECT_EQ(notices, (QStringList{QStringLiteral("Checking locally…"), QStringLiteral("Validating and publishing…"),
                                   QStringLiteral("Update published. Existing owners can choose when to install it.")}));
  ASSERT_EQ(server.requests.size(), 2) << "a publication reloads the catalogue";
  const Json sent = input(0);
  EXPECT_EQ(sent["action"], "publish");
  EXPECT_EQ(sent["expectedRevision"], 3);
  EXPECT_EQ(sent["notes"], "Faster.");
  EXPECT_EQ(sent["testHostBuild"], "41");
  EXPECT_EQ(sent["recipe"], sent["locallyTestedRecipe"]);
  EXPECT_EQ(lib->document().draft, sampleRecipe(0)) << "publishing keeps the draft";

  // The same draft publishes without a check on this build; another build
  // checks it again.
  reply(403, R"({"error":"Revision 4 is newer."})");
  // The listing still says revision 3. The model sends it regardless and shows the server's own
  // text when that is refused.
  finish(store->publishUpdate(listing, sampleRecipe(0), QString(), *lib));
  EXPECT_EQ(localChecks, 1);
  EXPECT_EQ(store->error(), QStringLiteral("Revision 4 is newer."));
  EXPECT_EQ(server.requests.size(), 3) << "a refused publication does not reload";
  QCoreApplication::setApplicationVersion(QStringLiteral("42"));
  reply(200, "{}");
  reply(200, catalogBody(Json::array()));
  finish(store->publishUpdate(storeListing(4), sampleRecipe(0), QString(), *lib));
  EXPECT_EQ(localChecks, 2);
  // Index 3 is the last publication: 0 was the first, 1 its reload and 2 the refused one.
  EXPECT_EQ(input(3)["testHostBuild"], "42");
}

TEST_F(StoreActions, ADraftWhoseLocalCheckFailsIsNotPublished) {
  ModuleCreatorDocument document;
  document.draft = sampleRecipe(0);
  auto lib = library(document);
  auto store = storeModel();
  checksFail = true;
  finish(store->publishUpdate(storeListing(3), sampleRecipe(0), QStringLiteral("Notes"), *lib));
  EXPECT_EQ(localChecks, 1);
  // Publication reports its own sentence, not the check's "The preview did not render.", and the
  // "Checking locally…" notice is gone by then.
  EXPECT_EQ(store->error(), QStringLiteral("The local check must pass before publication. Your draft is preserved."));
  EXPECT_FALSE(store->notice());
  EXPECT_TRUE(server.requests.isEmpty());
  EXPECT_EQ(lib->document().draft, sampleRecipe(0));
}

}  // namespace
}  // namespace OrvantaTest
