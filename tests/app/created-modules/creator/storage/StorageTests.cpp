// The library storage against a real folder: refusals of links and odd
// files, budgets, the raw checks before decoding, the atomic write, the
// session marker, the checkpoint, the diagnostic and both recovery writes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "app/created-modules/creator/storage/StorageFixture.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/ModuleWorld.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {
namespace {

using Orvanta::ModuleCreatorDocument;
using Orvanta::ModuleCreatorStorage;
using Orvanta::ModuleLocalTestReport;
using Orvanta::ModuleStorageError;
using Json = nlohmann::json;

const QString regularFile = QStringLiteral("Module library must be a regular file.");
const QString budget = QStringLiteral("Module library exceeds its storage budget.");
const QString invalidLibrary = QStringLiteral("Invalid module library.");
const QString invalidDiagnostic = QStringLiteral("Invalid local diagnostic.");
const QString noCheckpoint =
    QStringLiteral("No healthy checkpoint is available yet. Start with optional modules disabled instead.");

std::string encoded(const ModuleCreatorDocument& document) { return *KestrelwoodCore::writeJSON(Orvanta::encodeJSON(document)); }

ModuleLocalTestReport report(QString stage = QStringLiteral("validation"), QString build = QStringLiteral("development")) {
  return {Orvanta::sampleRecipe(1), ModuleLocalTestReport::Status::running, std::move(stage), std::move(build)};
}

using StorageTests = StorageFixture;

TEST_F(StorageTests, AMissingLibraryIsTheNewDocumentAndCreatesNothing) {
  const auto document = storage().loadDocument("library.json");
  ASSERT_TRUE(document) << failureOf(document).toStdString();
  EXPECT_EQ(*document, ModuleCreatorDocument{});
  // Loading must not create the storage folder as a side effect.
  EXPECT_FALSE(fs::exists(folder()));
  const auto diagnostic = storage().loadLocalTest();
  ASSERT_TRUE(diagnostic);
  // The outer result says that the load succeeded, and the inner optional says that there was no
  // report to find. A missing diagnostic is not an error.
  EXPECT_FALSE(diagnostic->has_value());
}

TEST_F(StorageTests, SavedLibraryReadsBackWithOwnerOnlyPermissions) {
  const auto library = sampleLibrary(3);
  ASSERT_TRUE(storage().saveLibrary(library));
  const auto loaded = storage().loadDocument("library.json");
  ASSERT_TRUE(loaded) << failureOf(loaded).toStdString();
  EXPECT_EQ(*loaded, library);
  struct stat status {};
  ASSERT_EQ(::stat(file("library.json").c_str(), &status), 0);
  // The mask keeps the permission bits and drops the file type, leaving read and write for the
  // owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(exists("library.json.pending"));
}

// A world's keys are stored in declaration order, and stay so through a
// read and the next write.
TEST_F(StorageTests, AWorldIsStoredWithItsKeysInDeclarationOrder) {
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::worldSampleRecipe();
  ModuleCreatorDocument library;
  library.installed = {module};
  Orvanta::ModuleRecipeSectionChecks checks;
  // The world section is checked by the module programs' own checks, so this test builds a
  // separate storage with them instead of using the fixture's.
  Orvanta::installModuleProgramChecks(checks);
  const ModuleCreatorStorage storage(folder(), checks);
  const auto saved = storage.saveLibrary(library);
  ASSERT_TRUE(saved) << failureOf(saved).toStdString();
  const std::string written = read("library.json");
  // ordered_json keeps the keys as they stand in the file. Plain nlohmann::json sorts them by
  // name, which would hide the very order under test.
  const auto stored = nlohmann::ordered_json::parse(written)["installed"][0]["recipe"]["components"][0]["world"];
  // Every object's keys, depth first (the file's numbers are written in their own form).
  const std::function<void(const nlohmann::ordered_json&, std::vector<std::string>&)> keys =
      [&keys](const nlohmann::ordered_json& value, std::vector<std::string>& found) {
        // A key is recorded before its value is entered, so {"a":{"b":1},"c":2} gives a, b, c.
        // Naming the function as a std::function lets the lambda call itself.
        if (value.is_object())
          for (const auto& [key, item] : value.items()) found.push_back(key), keys(item, found);
        if (value.is_array())
          for (const auto& item : value) keys(item, found);
      };
  std::vector<std::string> storedKeys, declared;
  keys(stored, storedKeys);
  // Decoding into the typed world and encoding it again gives the declared order, whatever order
  // the recipe's own JSON value holds its keys in.
  keys(Orvanta::encodeJSON(*Orvanta::decodeModuleWorld(*module.recipe.components[0].world)), declared);
  EXPECT_EQ(storedKeys, declared);

  const auto loaded = storage.loadDocument("library.json");
  ASSERT_TRUE(loaded) << failureOf(loaded).toStdString();
  EXPECT_EQ(*loaded, library);
  ASSERT_TRUE(storage.saveLibrary(*loaded));
  // The comparison is byte for byte, so a read followed by a write may not change key order,
  // number form or spacing.
  EXPECT_EQ(read("library.json"), written);
}

TEST_F(StorageTests, LinksFoldersAndSocketsAreNotLibraries) {
  fs::create_directories(folder());
  const fs::path elsewhere = fs::path(root_.path().toStdString()) / "elsewhere.json";
  // The link's target holds a good library, so the refusal can only come from the link and not
  // from the contents.
  std::ofstream(elsewhere) << encoded(sampleLibrary());
  fs::create_symlink(elsewhere, file("library.json"));
  EXPECT_EQ(failureOf(storage().loadDocument("library.json")), regularFile);
  // Saving refuses as well, rather than replacing the link or writing through it.
  EXPECT_EQ(failureOf(storage().saveLibrary({})), regularFile);
  fs::remove(file("library.json"));

  fs::create_directory(file("library.json"));
  EXPECT_EQ(failureOf(storage().loadDocument("library.json")), regularFile);
  fs::remove(file("library.json"));

  // Binding a Unix socket to the path creates a socket file there, a third kind of entry that is
  // neither a link nor a folder.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto path = file("library.json").string();
  // sun_path is a short fixed array, so a long temporary path would not fit. The copy below leaves
  // the last byte alone, and the zeroed address keeps it as the terminator.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(failureOf(storage().loadDocument("library.json")), regularFile);
  ::close(listener);
}

TEST_F(StorageTests, AFolderReachedThroughALinkIsRefusedByEveryOperation) {
  const fs::path real = fs::path(root_.path().toStdString()) / "real";
  fs::create_directories(real);
  const fs::path linked = fs::path(root_.path().toStdString()) / "linked";
  fs::create_symlink(real, linked);
  // The link is the storage folder itself here, not a file inside it, and the message differs
  // accordingly.
  const ModuleCreatorStorage throughLink(linked);
  const QString message = QStringLiteral("Module storage cannot use symbolic links.");
  EXPECT_EQ(failureOf(throughLink.loadDocument("library.json")), message);
  EXPECT_EQ(failureOf(throughLink.saveLibrary({})), message);
  EXPECT_EQ(failureOf(throughLink.beginSession()), message);
  EXPECT_EQ(failureOf(throughLink.saveCheckpoint({})), message);
  EXPECT_EQ(failureOf(throughLink.saveLocalTest(report())), message);
  EXPECT_EQ(failureOf(throughLink.loadLocalTest()), message);
  EXPECT_EQ(failureOf(throughLink.endSession()), message);
  EXPECT_EQ(failureOf(throughLink.turnOffModules()), message);
  EXPECT_EQ(failureOf(throughLink.restoreLibrary(true)), message);
  // The target stays empty, so no operation left a marker, a pending file or a quarantined copy
  // behind before it refused.
  EXPECT_TRUE(fs::is_empty(real));
}

TEST_F(StorageTests, ReadsStopAtTheBudget) {
  const std::string empty = R"({"version":1,"installed":[]})";
  // Trailing spaces are legal JSON, so the padded file is still a good library of exactly
  // libraryBudget bytes. The second write is one byte longer and is refused for its size alone.
  write("library.json", empty + std::string(ModuleCreatorStorage::libraryBudget - empty.size(), ' '));
  EXPECT_TRUE(storage().loadDocument("library.json"));
  write("library.json", empty + std::string(ModuleCreatorStorage::libraryBudget + 1 - empty.size(), ' '));
  EXPECT_EQ(failureOf(storage().loadDocument("library.json")), budget);
}

TEST_F(StorageTests, RecoveryNeverReadsAnOversizedLibraryWhole) {
  // 64 GiB of holes: a whole read could not end.
  constexpr off_t huge = off_t(64) << 30;
  write("library.json", "{");
  // Truncating to a larger size extends the file with a hole that reads as zeros and takes almost
  // no disk space.
  ASSERT_EQ(::truncate(file("library.json").c_str(), huge), 0);
  // Turning modules off has to read the library to hide its modules, so the budget stops it, and
  // nothing is set aside.
  EXPECT_EQ(failureOf(storage().turnOffModules()), budget);
  EXPECT_FALSE(exists("quarantined-library.json"));
  // Starting with an empty library does not need the old contents, so this recovery works where
  // the other cannot. The quarantined file keeps its full size, which shows that it was neither
  // cut nor dropped.
  ASSERT_TRUE(storage().restoreLibrary(true));
  EXPECT_EQ(fs::file_size(file("quarantined-library.json")), std::uintmax_t(huge));
  EXPECT_EQ(*storage().loadDocument("library.json"), ModuleCreatorDocument{});
}

TEST_F(StorageTests, TheFolderIsOwnerOnlyWhateverTheUmask) {
  const auto folderMode = [&] {
    // The mask 07777 also covers the set-id and sticky bits, so a stray one would show. A failed
    // stat gives 0, which cannot be mistaken for 0700.
    struct stat status {};
    return ::stat(folder().c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
  };
  // A umask only takes bits away. With 0 a folder may come out too open, while 0277 removes the
  // owner's write bit and would turn a requested 0700 into 0500. The storage therefore has to
  // reach 0700 without relying on the mode given at creation.
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
    fs::remove_all(folder());
    const mode_t previous = ::umask(mask);
    // The outcome is kept until the umask is restored. An assertion placed before that would leave
    // the test early and pass the changed umask on to later tests.
    const bool saved = storage().saveLibrary(sampleLibrary(1)).has_value();
    ::umask(previous);
    ASSERT_TRUE(saved) << mask;
    EXPECT_EQ(folderMode(), 0700u) << mask;
  }
  // A folder an earlier version left open is closed by the next write.
  fs::permissions(folder(), fs::perms(0755));
  // Beginning a session writes only the marker, yet it must tighten the folder just as saving a
  // library does.
  ASSERT_TRUE(storage().beginSession());
  EXPECT_EQ(folderMode(), 0700u);
}

TEST_F(StorageTests, AnOversizedSaveLeavesTheFileAsItWas) {
  // Engine states are the one part of a library without a cap of its own.
  Orvanta::ModuleRecipeSectionChecks permissive;
  // These checks accept the native section and its saved state as they stand, so the size is the
  // only thing left for the save to refuse.
  permissive.native.decodeFields = [](const Json&, std::int64_t) { return std::optional<Orvanta::ModuleCreatorError>{}; };
  permissive.native.validate = [](const Json&, std::int64_t, bool) { return std::optional<Orvanta::ModuleCreatorError>{}; };
  permissive.nativeSavedState = [](const Json&, const Json&) { return std::optional<Orvanta::ModuleCreatorError>{}; };
  const ModuleCreatorStorage store(folder(), permissive);
  ASSERT_TRUE(store.saveLibrary(sampleLibrary(1)));
  // The bytes of a successful save are kept, to prove later that the refused one did not touch
  // them.
  const auto before = read("library.json");

  auto library = sampleLibrary(1);
  auto& module = library.installed.first();
  module.recipe.schemaVersion = 9;
  Orvanta::ModuleRecipe::Component engine(u"nativeEngine", 100);
  engine.id = QStringLiteral("engine");
  engine.title = QStringLiteral("Engine");
  engine.native = Json::object();
  module.recipe.components.first() = engine;
  // The blob alone is libraryBudget bytes long, so the JSON around it pushes the encoded library
  // over the limit. The state is keyed by the id of the component it belongs to.
  module.engineStates = std::map<QString, Json>{
      {module.recipe.components.first().id, Json{{"blob", std::string(ModuleCreatorStorage::libraryBudget, 'x')}}}};
  EXPECT_EQ(failureOf(store.saveLibrary(library)), budget);
  EXPECT_EQ(read("library.json"), before);
  // The refusal must not leave a half-finished pending file either.
  EXPECT_FALSE(exists("library.json.pending"));
}

TEST_F(StorageTests, RawChecksComeBeforeDecoding) {
  struct Case {
    const char* text;
    QString failure;
  };
  // This entry would fail decoding by itself. Getting the message about too many modules for five
  // of them shows that the count is checked first.
  const Json garbageModule = {{"id", "x"}, {"recipe", "not a recipe"}};
  const std::vector<Case> cases = {
      {"[]", invalidLibrary},
      {"\"library\"", invalidLibrary},
      {"{\"version\":1,", QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")},
      // Five entries are refused before any of their recipes is read.
      {nullptr, QStringLiteral("Too many installed modules.")},
      {R"({"version":1,"installed":[],"draft":"text"})", invalidLibrary},
      {R"({"version":1,"installed":[],"draft":{"schemaVersion":1}})", QStringLiteral("Missing or unsupported module fields.")},
      {R"({"version":1,"installed":[{"id":"x","recipe":7,"visible":true}]})", invalidLibrary},
      {R"({"installed":[]})", QString()},  // decoding error: the decoder's own text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "five modules");
    // A null text stands for the five-module case, which is built here instead of being spelled
    // out in the table.
    write("library.json", c.text ? std::string(c.text)
                                 : Json{{"version", 1}, {"installed", Json::array({garbageModule, garbageModule, garbageModule,
                                                                                    garbageModule, garbageModule})}}
                                       .dump());
    const auto loaded = storage().loadDocument("library.json");
    ASSERT_FALSE(loaded);
    // An empty expected message means that only the kind of error is checked, since the wording
    // belongs to the decoder.
    if (c.failure.isEmpty()) {
      EXPECT_EQ(loaded.error().kind, ModuleStorageError::Kind::decoding);
    } else {
      EXPECT_EQ(loaded.error().message, c.failure);
    }
  }
  // An explicit null draft means no draft and loads, unlike the text draft in the table above,
  // which is refused.
  write("library.json", R"({"version":1,"installed":[],"draft":null})");
  const auto nullDraft = storage().loadDocument("library.json");
  ASSERT_TRUE(nullDraft);
  EXPECT_FALSE(nullDraft->draft);
}

TEST_F(StorageTests, AStalePendingFileGoesWithTheNextWriteAndAFolderInItsPlaceFails) {
  // The leftover is not valid JSON. A save must replace it without trying to use it.
  write("library.json.pending", "half a libr");
  ASSERT_TRUE(storage().saveLibrary(sampleLibrary()));
  EXPECT_FALSE(exists("library.json.pending"));
  EXPECT_TRUE(storage().loadDocument("library.json"));

  const auto before = read("library.json");
  // A folder under the pending name cannot be cleared like a leftover file. The save has to fail
  // there, before library.json is touched.
  fs::create_directory(file("library.json.pending"));
  EXPECT_EQ(failureOf(storage().saveLibrary({})), regularFile);
  EXPECT_EQ(read("library.json"), before);
}

TEST_F(StorageTests, SessionMarker) {
  auto first = storage().beginSession();
  ASSERT_TRUE(first);
  // The value tells whether a marker was already there. The first call finds none and gives false;
  // the second gives true because no endSession came between them, which is how a session that
  // never ended is noticed.
  EXPECT_FALSE(*first);
  EXPECT_EQ(read("session.active"), "active");
  auto second = storage().beginSession();
  ASSERT_TRUE(second);
  EXPECT_TRUE(*second);
  EXPECT_TRUE(storage().endSession());
  EXPECT_FALSE(exists("session.active"));
  // Ending a session that has no marker succeeds, so callers may end it twice.
  EXPECT_TRUE(storage().endSession());
}

TEST_F(StorageTests, ACancelledCheckpointWritesNothing) {
  fs::create_directories(folder());
  std::stop_source stop;
  // The stop is requested before the call, so the outcome does not depend on timing.
  stop.request_stop();
  const auto saved = storage().saveCheckpoint(sampleLibrary(), stop.get_token());
  ASSERT_FALSE(saved);
  // Cancelling has an error kind of its own, so a caller can tell it from a failed write.
  EXPECT_EQ(saved.error().kind, ModuleStorageError::Kind::cancelled);
  EXPECT_FALSE(exists("known-good.json"));
  EXPECT_TRUE(storage().saveCheckpoint(sampleLibrary()));
  EXPECT_TRUE(storage().loadDocument("known-good.json"));
}

TEST_F(StorageTests, DiagnosticBoundsOnBothSides) {
  ASSERT_TRUE(storage().saveLocalTest(report()));
  auto loaded = storage().loadLocalTest();
  ASSERT_TRUE(loaded);
  // The first star opens the result and the second the optional inside it.
  EXPECT_EQ(**loaded, report());

  auto broken = report();
  // An empty name makes the recipe invalid, so the save is refused and the report saved earlier
  // must survive.
  broken.recipe.name.clear();
  EXPECT_FALSE(storage().saveLocalTest(broken));
  EXPECT_EQ(**storage().loadLocalTest(), report());

  // Writes the report straight to the file, past the checks made on saving, so that loading has to
  // find the fault by itself.
  const auto stored = [&](const ModuleLocalTestReport& r) {
    write("local-test.json", *KestrelwoodCore::writeJSON(Orvanta::encodeJSON(r)));
    return storage().loadLocalTest();
  };
  EXPECT_EQ(failureOf(stored(report(QStringLiteral("warming up")))), invalidDiagnostic);
  // The build text may have up to 100 characters: 101 are refused here and 100 pass on the next
  // line.
  EXPECT_EQ(failureOf(stored(report(QStringLiteral("validation"), QString(101, QLatin1Char('b'))))), invalidDiagnostic);
  EXPECT_TRUE(stored(report(QStringLiteral("runtime session"), QString(100, QLatin1Char('b')))));
  write("local-test.json", R"({"recipe":"text","status":"running","stage":"validation","hostBuild":"x"})");
  EXPECT_EQ(failureOf(storage().loadLocalTest()), invalidDiagnostic);
  // An oversized diagnostic gives the general diagnostic message, not the budget message that the
  // library uses.
  write("local-test.json", std::string(ModuleCreatorStorage::localTestBudget + 1, ' '));
  EXPECT_EQ(failureOf(storage().loadLocalTest()), invalidDiagnostic);
  // Status texts are exact.
  auto json = Orvanta::encodeJSON(report());
  // Only the capital letter differs from a status that loads, so matching must not ignore case.
  json["status"] = "Running";
  write("local-test.json", *KestrelwoodCore::writeJSON(json));
  EXPECT_FALSE(storage().loadLocalTest());
  // Set aside, never over an earlier copy.
  const auto damaged = read("local-test.json");
  ASSERT_TRUE(storage().setLocalTestAside());
  // The second damaged file has different contents, so the checks below can tell which copy went
  // under which name.
  write("local-test.json", "{");
  ASSERT_TRUE(storage().setLocalTestAside());
  EXPECT_FALSE(exists("local-test.json"));
  EXPECT_EQ(read("quarantined-local-test.json"), damaged);
  EXPECT_EQ(read("quarantined-local-test-2.json"), "{");
  // With no report left to move, setting aside still succeeds.
  EXPECT_TRUE(storage().setLocalTestAside());
  write("local-test.json", "{}");
  EXPECT_TRUE(storage().removeLocalTest());
  EXPECT_FALSE(exists("local-test.json"));
}

TEST_F(StorageTests, RestoreNeedsACheckpointAndKeepsEveryFormerLibrary) {
  const auto crashed = sampleLibrary(2);
  ASSERT_TRUE(storage().saveLibrary(crashed));
  const auto crashedBytes = read("library.json");
  // The missing checkpoint must be noticed before anything moves, so the library stays in place
  // and no quarantined copy appears.
  EXPECT_EQ(failureOf(storage().restoreLibrary(false)), noCheckpoint);
  EXPECT_EQ(read("library.json"), crashedBytes);
  EXPECT_FALSE(exists("quarantined-library.json"));

  const auto healthy = sampleLibrary(1);
  ASSERT_TRUE(storage().saveCheckpoint(healthy));
  const auto restored = storage().restoreLibrary(false);
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, healthy);
  // The former library is kept byte for byte, not decoded and written again, so even details that
  // decoding would drop survive.
  EXPECT_EQ(read("quarantined-library.json"), crashedBytes);
  EXPECT_EQ(*storage().loadDocument("library.json"), healthy);

  // Each later recovery keeps its former library under a name of its own,
  // passing over names already taken, even by a folder.
  const auto firstRestoreBytes = read("library.json");
  // A folder occupies the second name, so the next copy must go to quarantined-library-3.json.
  // Treating only regular files as taken would make the move collide with it.
  fs::create_directory(file("quarantined-library-2.json"));
  const auto empty = storage().restoreLibrary(true);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, ModuleCreatorDocument{});
  EXPECT_EQ(read("quarantined-library.json"), crashedBytes);
  EXPECT_EQ(read("quarantined-library-3.json"), firstRestoreBytes);
  // Starting empty leaves the checkpoint alone, so it can still be restored afterwards.
  EXPECT_EQ(*storage().loadDocument("known-good.json"), healthy);
  const auto emptyBytes = read("library.json");
  // Turning modules off also replaces library.json, so it sets the former file aside too, under
  // the next free number.
  ASSERT_TRUE(storage().turnOffModules());
  EXPECT_EQ(read("quarantined-library-4.json"), emptyBytes);

  // Without a library.json nothing is set aside.
  fs::remove(file("library.json"));
  // Having nothing to set aside is not a failure: the empty library is written all the same.
  ASSERT_TRUE(storage().restoreLibrary(true));
  EXPECT_FALSE(exists("quarantined-library-5.json"));
  EXPECT_TRUE(exists("library.json"));
}

TEST_F(StorageTests, AnUnreadableLibraryCanOnlyBeSetAside) {
  write("library.json", "{not json");
  // Hiding the modules needs a library that can be decoded. When it cannot be, the file stays
  // where it is, without a quarantined copy.
  EXPECT_FALSE(storage().turnOffModules());
  EXPECT_EQ(read("library.json"), "{not json");
  EXPECT_FALSE(exists("quarantined-library.json"));
  // This recovery does not decode the old file, so it works on text that is not JSON and keeps
  // that text unchanged.
  ASSERT_TRUE(storage().restoreLibrary(true));
  EXPECT_EQ(read("quarantined-library.json"), "{not json");
  EXPECT_EQ(*storage().loadDocument("library.json"), ModuleCreatorDocument{});
}

TEST_F(StorageTests, TurningOffKeepsEveryModuleHiddenAndDropsTheDraft) {
  const auto library = sampleLibrary(3);
  ASSERT_TRUE(storage().saveLibrary(library));
  const auto before = read("library.json");
  const auto off = storage().turnOffModules();
  ASSERT_TRUE(off);
  EXPECT_EQ(off->installed.size(), 3);
  for (qsizetype i = 0; i < off->installed.size(); ++i) {
    // Only the visible flag changes; the recipes stay as they were, so the modules can be shown
    // again later.
    EXPECT_FALSE(off->installed[i].visible);
    EXPECT_EQ(off->installed[i].recipe, library.installed[i].recipe);
  }
  // The draft and the id of the module being edited go together, so the result does not point at
  // an edit whose draft is gone.
  EXPECT_FALSE(off->draft);
  EXPECT_FALSE(off->editingID);
  EXPECT_EQ(read("quarantined-library.json"), before);
  // The returned document must match what is on disk, so a caller can go on with it without
  // loading again.
  EXPECT_EQ(*storage().loadDocument("library.json"), *off);
}

}  // namespace
}  // namespace OrvantaTest
