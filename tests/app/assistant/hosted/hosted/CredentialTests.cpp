// The hosted environment's resolution and the device credential: made once
// per environment, adopted from another writer, refused when malformed.
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/assistant/hosted/TessarineBillingConfiguration.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::HostedFixture;
using Environment = TessarineBillingEnvironment;

// One row of the table. For the two variables, nullopt means not set while an empty string means
// set to nothing, and the two resolve differently.
struct ResolutionCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only characters GoogleTest accepts there.
  const char* name;
  std::optional<QString> mode;
  std::optional<QString> sandbox;
  TessarineBillingBuildDefaults build;
  Environment expected;
};

class EnvironmentResolution : public ::testing::TestWithParam<ResolutionCase> {};

// The order the rows establish is mode variable, build mode, sandbox variable, build sandbox flag.
// A mode variable that is set decides even when its value is not recognised: Live with a capital
// gives disabled although the build says live. A sandbox variable other than 0 or 1, such as the
// word true, decides nothing and leaves it to the build flag.
TEST_P(EnvironmentResolution, FirstDecidingSourceWins) {
  const auto& c = GetParam();
  EXPECT_EQ(resolveTessarineBillingEnvironment(c.mode, c.sandbox, c.build), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EnvironmentResolution,
    ::testing::Values(
        ResolutionCase{"nothing", {}, {}, {}, Environment::disabled},
        ResolutionCase{"capitalisedModeDisables", "Live", "1", {QString("live"), true}, Environment::disabled},
        ResolutionCase{"emptyModeDisables", "", "1", {}, Environment::disabled},
        ResolutionCase{"variableOverBuildMode", "sandbox", {}, {QString("live"), {}}, Environment::sandbox},
        ResolutionCase{"buildModeLive", {}, "1", {QString("live"), {}}, Environment::live},
        ResolutionCase{"sandboxVariableOn", {}, "1", {}, Environment::sandbox},
        ResolutionCase{"sandboxVariableOff", {}, "0", {{}, true}, Environment::disabled},
        ResolutionCase{"sandboxWordFallsToBuild", {}, "true", {{}, true}, Environment::sandbox},
        ResolutionCase{"sandboxWordWithoutBuild", {}, "true", {}, Environment::disabled},
        ResolutionCase{"buildSandboxOff", {}, {}, {{}, false}, Environment::disabled}),
    [](const auto& info) { return std::string(info.param.name); });

// The scheme alone is not enough: an https address without a host is refused, and so is one
// carrying a user name and password.
TEST(HostedAddress, OnlyAnHTTPSAddressWithAHostIsUsable) {
  EXPECT_TRUE(usableTessarineBaseURL(QUrl("https://hosted.example/base")));
  for (const char* address : {"", "http://hosted.example", "https://", "file:///tmp/x", "https://user:pw@hosted.example"}) {
    EXPECT_FALSE(usableTessarineBaseURL(QUrl(address))) << address;
  }
  // The base's own path is kept and exactly one slash joins the two parts, whichever side brings
  // it. Ordinary URL resolution would drop /base for a path that starts with a slash.
  EXPECT_EQ(tessarineRequestURL(QUrl("https://h.example/base/"), "/api/x").toString(), "https://h.example/base/api/x");
  EXPECT_EQ(tessarineRequestURL(QUrl("https://h.example"), "api/tessarine/vocabulary").toString(),
            "https://h.example/api/tessarine/vocabulary");
}

TEST_F(HostedFixture, FirstUseStoresOneWellFormedCredentialPerEnvironment) {
  auto sandbox = run(store(Environment::sandbox)->loadOrCreateDeviceIdentityAsync());
  ASSERT_TRUE(sandbox) << message(sandbox.error()).toStdString();
  const auto stored = keychain->stored("sandbox-device-credential-v1");
  ASSERT_TRUE(stored);
  const auto json = nlohmann::ordered_json::parse(stored->toStdString());
  const QString id = QString::fromStdString(json.at("installationID").get<std::string>());
  // The stored id is upper case without braces, whereas QUuid::toString() gives lower case with
  // braces by default. Storing that default form would fail here.
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch())
      << id.toStdString();
  const QString secret = QString::fromStdString(json.at("deviceSecret").get<std::string>());
  // 32 bytes are 256 bits, and at 6 bits a character they need 43 characters once the padding is
  // left off.
  EXPECT_EQ(secret.size(), 43);
  EXPECT_TRUE(isWellFormedDeviceSecret(secret));
  EXPECT_EQ(sandbox->deviceSecret, secret);

  // Read back, not made again; live has an identity of its own.
  auto again = run(store(Environment::sandbox)->loadOrCreateDeviceIdentityAsync());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *sandbox);
  auto live = run(store(Environment::live)->loadOrCreateDeviceIdentityAsync());
  ASSERT_TRUE(live);
  EXPECT_NE(live->installationID, sandbox->installationID);
  // One save for sandbox and one for live; the repeated sandbox load adds none.
  EXPECT_EQ(keychain->saves, 2);
}

TEST_F(HostedFixture, RequestStartedWhileTheKeyringWaitsSharesTheIdentity) {
  // The delay holds the first read open long enough for the event loop to run the timer below in
  // the middle of it.
  keychain->readDelay = std::chrono::milliseconds(60);
  // The second request starts from inside the first one's keyring wait; two
  // clients with stores of their own, as two features would build them.
  std::optional<QCoro::Task<TessarineHostedResult<TessarineBillingDeviceIdentity>>> second;
  QTimer::singleShot(0, [&] { second.emplace(hostedDeviceIdentity(client())); });
  auto first = hostedDeviceIdentity(client());
  const auto a = run(std::move(first));
  // Empty if the first request finished before the timer fired. In that case the two never
  // overlapped and the test would prove nothing.
  ASSERT_TRUE(second);
  const auto b = run(std::move(*second));
  ASSERT_TRUE(a) << OrvantaTest::failureText(a);
  ASSERT_TRUE(b) << OrvantaTest::failureText(b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(keychain->saves, 1);
}

// Two first uses at once, straight at two stores (no transport in between):
// the second awaits its turn and reads what the first one stored.
TEST_F(HostedFixture, FirstUsesStartedTogetherShareOneIdentity) {
  // A QCoro task starts running when it is called, so both loads below are under way before run()
  // waits for either. The delay keeps the first from finishing before the second begins.
  keychain->readDelay = std::chrono::milliseconds(40);
  auto one = store(Environment::live)->loadOrCreateDeviceIdentityAsync();
  auto two = store(Environment::live)->loadOrCreateDeviceIdentityAsync();
  const auto a = run(std::move(one));
  const auto b = run(std::move(two));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(keychain->saves, 1);
}

// Another process holding the credential lock (across its keyring await) never stops the event loop: the
// lock is asked for again from the loop until it is free. A helper thread stands in for the other process
// and lets go only once the loop has run with the lock still held (or, should the loop never run, after a
// deadline, so that the failure shows instead of a hang).
TEST_F(HostedFixture, AHeldCredentialLockIsAwaitedWithoutStoppingTheLoop) {
  const std::string path = folder.filePath("credential.lock").toStdString();
  // A flock lock belongs to the open file description, not to the process. This separate open
  // therefore conflicts with the store's own, and a thread can play the other process.
  const int other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::atomic<bool> loopRan = false;
  std::atomic<bool> releasedByDeadline = false;
  // The lock goes when this thread closes the only descriptor holding it. The wait is limited to 5
  // seconds, so a load that blocks the loop ends as a failed check.
  std::thread holder([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!loopRan && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    releasedByDeadline = !loopRan;
    ::close(other);
  });
  // Queued before the load starts. If the load blocked its thread on the lock, this could not run,
  // and the holder would let go only at its deadline.
  QTimer::singleShot(0, [&] { loopRan = true; });
  auto loading = store(Environment::sandbox)->loadOrCreateDeviceIdentityAsync();
  const auto identity = run(std::move(loading));
  // Joined before any ASSERT below can return early, since destroying a thread that is still
  // joinable ends the whole program. It also ensures that releasedByDeadline has its final value.
  holder.join();
  EXPECT_FALSE(releasedByDeadline) << "the event loop stood still while the lock was held";
  ASSERT_TRUE(identity) << message(identity.error()).toStdString();
  EXPECT_EQ(keychain->saves, 1);
}

TEST_F(HostedFixture, AnotherWritersCredentialIsAdoptedAfterStoring) {
  keychain->otherWriter = OrvantaTest::storedCredentialJSON;
  auto identity = run(store(Environment::sandbox)->loadOrCreateDeviceIdentityAsync());
  ASSERT_TRUE(identity) << message(identity.error()).toStdString();
  // A freshly made identity would be random, so matching these fixed values shows that the one
  // returned is the other writer's.
  EXPECT_EQ(identity->installationID, QUuid("9F2C1E0A-3B4D-4C5E-8F60-718293A4B5C6"));
  EXPECT_EQ(identity->deviceSecret, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO_-");
}

TEST_F(HostedFixture, MalformedStoredCredentialsAreRefusedAndKept) {
  const QString id = QStringLiteral("9F2C1E0A-3B4D-4C5E-8F60-718293A4B5C6");
  // In order: a secret with padding, 44 characters long; one of the right length with a plus sign,
  // which is not in the URL-safe alphabet; no secret at all; an id that is not a UUID; and text
  // that is not JSON.
  const QStringList items = {
      QStringLiteral(R"({"installationID":"%1","deviceSecret":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ="})").arg(id),
      QStringLiteral(R"({"installationID":"%1","deviceSecret":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO+-"})").arg(id),
      QStringLiteral(R"({"installationID":"%1"})").arg(id),
      QStringLiteral(R"({"installationID":"not-a-uuid","deviceSecret":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO_-"})"),
      QStringLiteral("not json"),
  };
  for (const QString& item : items) {
    keychain->store("live-device-credential-v1", item);
    auto identity = run(store(Environment::live)->loadOrCreateDeviceIdentityAsync());
    ASSERT_FALSE(identity) << item.toStdString();
    EXPECT_EQ(identity.error().kind, TessarineBillingClientError::Kind::invalidStoredCredential) << item.toStdString();
    EXPECT_EQ(message(identity.error()),
              "Orvanta's saved billing credential is invalid. Contact support before replacing it.");
    // The item must be left exactly as it was. Replacing it would give the device a new identity
    // and lose what the message asks the user to contact support about.
    EXPECT_EQ(keychain->stored("live-device-credential-v1"), item);
  }
  // The test's own store() calls are not counted as saves, so zero means the code under test wrote
  // nothing for any of the five items.
  EXPECT_EQ(keychain->saves, 0);
}

// A keyring that cannot be read is not the same as one without a credential. Treating the failure
// as absence would make a new identity while the old one may still be stored.
TEST_F(HostedFixture, KeyringFailureIsReportedAndNothingIsMade) {
  keychain->failure = KeychainError::accessDenied;
  auto identity = run(store(Environment::sandbox)->loadOrCreateDeviceIdentityAsync());
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error().kind, TessarineBillingClientError::Kind::keychain);
  EXPECT_EQ(message(identity.error()), "Orvanta could not access its device credential in the desktop's keyring (access was denied).");
  EXPECT_EQ(keychain->saves, 0);
}

TEST(DeviceSecret, IsURLSafeBase64OfThirtyTwoRandomBytes) {
  QSet<QString> seen;
  for (int i = 0; i < 20; ++i) {
    auto secret = TessarineBillingKeychainStore::makeDeviceSecret();
    ASSERT_TRUE(secret);
    EXPECT_TRUE(isWellFormedDeviceSecret(*secret)) << secret->toStdString();
    // Decoding skips invalid characters by default, so the length by itself would not show a bad
    // alphabet; the check above covers that.
    EXPECT_EQ(QByteArray::fromBase64(secret->toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    seen.insert(*secret);
  }
  // A repeated secret would collapse in the set and leave fewer than 20.
  EXPECT_EQ(seen.size(), 20);
}

}  // namespace
