// Tracker cache files on a real folder: a state saved and read back, the
// fingerprint it counts for, the size budget, the bounds of a stored state,
// and the refusals of a link in the path, a link or FIFO in the file's
// place.
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/created-modules/trackers/ModuleTrackerCacheStore.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

const QString cacheName = QStringLiteral("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_price");

class TrackerCacheStore : public ::testing::Test {
 protected:
  fs::path base() const { return fs::path(root_.path().toStdString()); }
  fs::path folder() const { return base() / "Tracker Cache"; }
  // The path the store uses for cacheName, so that tests can check its mode or put something else
  // in its place.
  fs::path file() const { return folder() / (cacheName.toStdString() + ".json"); }

  // A state that passes the store's checks. Tests change one part of it at a time, so a refusal
  // can be traced to that part.
  static ModuleTrackerCacheState state() {
    ModuleTrackerCacheState state;
    state.fingerprint = QString(64, u'a');
    ModuleTrackerResult result;
    result.value = QStringLiteral("42");
    result.sources = {{QStringLiteral("Source"), QStringLiteral("https://example.com/")}};
    state.result = result;
    // A quarter of a second is exact in binary, so the comparison after reading back can be
    // strict, and it fails if the fraction is dropped on the way.
    state.updatedAt = KestrelwoodCore::dateFromReferenceSeconds(800'000'000.25);
    state.searchAttempts = {KestrelwoodCore::dateFromReferenceSeconds(799'999'000)};
    state.failures = 1;
    state.failure = QStringLiteral("Search could not update.");
    return state;
  }

  // The error message of a load, or an empty string if it succeeds. A load that finds nothing for
  // the fingerprint is also a success.
  QString loadFailure(const QString& name = cacheName) {
    const auto loaded = QCoro::waitFor(store.load(name, QString(64, u'a')));
    return loaded ? QString() : loaded.error().message;
  }

  // Made before the store that lives in it.
  QTemporaryDir root_;
  ModuleTrackerCacheStore store{folder()};
};

TEST_F(TrackerCacheStore, AStateReadsBackForItsFingerprintOnly) {
  // Nothing has created the folder yet, so save has to make it as well as the file.
  ASSERT_TRUE(QCoro::waitFor(store.save(state(), cacheName)));
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The mask drops the file type bits. Only the owner may read the cached answers or enter the
  // folder.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);
  const auto loaded = QCoro::waitFor(store.load(cacheName, QString(64, u'a')));
  // Two layers: the outer one tells whether the load failed, the inner one whether there was a
  // state to return.
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, state());
  const auto other = QCoro::waitFor(store.load(cacheName, QString(64, u'b')));
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other) << "another component's cache does not count";
  // A file that doesn't exist also loads as "no state" and not as an error.
  EXPECT_EQ(QCoro::waitFor(store.load(QStringLiteral("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B_none"), QString())),
            (std::expected<std::optional<ModuleTrackerCacheState>, ModuleCreatorError>(std::nullopt)));
  // Components that differ in a single number get different fingerprints, so a cache stops
  // counting once its component changes.
  EXPECT_NE(trackerFingerprint(ModuleRecipe::Component(u"tracker", 100)),
            trackerFingerprint(ModuleRecipe::Component(u"tracker", 99)));
  EXPECT_EQ(trackerFingerprint(ModuleRecipe::Component(u"tracker", 100)).size(), 64);
}

TEST_F(TrackerCacheStore, BudgetsAndBounds) {
  fs::create_directories(folder());
  // One byte more than 32 KiB. Spaces alone are not valid JSON either, so the budget message shows
  // that the size is checked before the content.
  std::ofstream(file()) << std::string(32'769, ' ');
  EXPECT_EQ(loadFailure(), QStringLiteral("Tracker cache exceeds its budget."));

  auto busy = state();
  busy.failures = 4;
  // Written straight to the file, since save might refuse the state first. The temporary stream
  // closes at the end of the statement, so the text is on disk before the load.
  std::ofstream(file(), std::ios::trunc) << encodeJSON(busy).dump();
  EXPECT_EQ(loadFailure(), QStringLiteral("Invalid tracker cache."));
  auto bad = state();
  bad.result->sources.clear();
  std::ofstream(file(), std::ios::trunc) << encodeJSON(bad).dump();
  EXPECT_EQ(loadFailure(), QStringLiteral("The lookup did not return a bounded answer with valid sources."));

  auto huge = state();
  huge.result->value = QString(4000, u'v');
  huge.failure = QString(1000, u'f');
  // Each source has 200 + 6,020 characters, so five make 31,100. With 4,000 for the value and
  // 1,000 for the failure that is 36,100, over the budget even before the JSON around it.
  huge.result->sources = QList<ModuleTrackerSource>(5, {QString(200, u't'), QStringLiteral("https://example.com/") + QString(6000, u'p')});
  const auto refused = QCoro::waitFor(store.save(huge, cacheName));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, QStringLiteral("Tracker cache exceeds its budget."));
  EXPECT_EQ(loadFailure(QStringLiteral("bad name")), QStringLiteral("Invalid tracker storage."));
}

TEST_F(TrackerCacheStore, LinksAndFIFOsAreRefused) {
  fs::create_directories(folder());
  // Opening a FIFO for reading normally blocks until a writer comes, so a store that simply opened
  // the path would hang here instead of failing.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(loadFailure(), QStringLiteral("Invalid tracker cache file."));
  EXPECT_FALSE(QCoro::waitFor(store.save(state(), cacheName)));
  fs::remove(file());

  // The target holds a valid state, so only the link can be the reason for the refusal.
  std::ofstream(base() / "elsewhere.json") << encodeJSON(state()).dump();
  fs::create_symlink(base() / "elsewhere.json", file());
  EXPECT_EQ(loadFailure(), QStringLiteral("Invalid tracker cache file."));
  // Removes the link, not its target, and leaves the path free for the last check, which needs no
  // file there.
  fs::remove(file());

  fs::create_directory_symlink(folder(), base() / "linked");
  ModuleTrackerCacheStore linked(base() / "linked");
  const auto saved = QCoro::waitFor(linked.save(state(), cacheName));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, QStringLiteral("Invalid tracker storage."));
  // The refusal has to come before anything is written through the link into the real folder.
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
