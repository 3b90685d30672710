// The keyring's first job while another thread holds the dynamic loader (as
// the OpenGL driver's load does for seconds on a busy machine): qtkeychain
// opens the Secret Service library as that job starts, and the caller's
// event loop must keep turning meanwhile. (One test per process: the library
// is opened once.)
#include <QElapsedTimer>
#include <QTimer>

#include <link.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/platform/keychain/KeychainStore.h"
#include "app/support/PrivateKeyring.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
using namespace std::chrono_literals;

// Holds the loader's list lock (which every new library's load takes) from
// the first call of its iteration until released or two seconds have passed.
struct LoaderHold {
  std::atomic<bool> holding{false};
  std::atomic<bool> released{false};
  std::thread thread{[this] {
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* data) {
          auto* hold = static_cast<LoaderHold*>(data);
          if (hold->holding.exchange(true)) return 1;
          const auto deadline = std::chrono::steady_clock::now() + 2s;
          while (!hold->released && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
          return 1;
        },
        this);
  }};
  ~LoaderHold() {
    released = true;
    thread.join();
  }
};

using KeychainThread = PrivateKeyringTest;

TEST_F(KeychainThread, TheFirstJobLeavesTheEventLoopFreeWhileTheLoaderIsHeld) {
  ASSERT_TRUE(startKeyring());
  auto keychain = makeSecretServiceKeychainStore();
  const KeychainItem item{QStringLiteral("com.kestrelwood.Tessarine.test"), QStringLiteral("openAI")};

  // The loop's longest pause while the read is under way.
  QElapsedTimer sinceTick;
  qint64 longestPause = 0;
  QTimer ticks;
  ticks.setInterval(10);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    longestPause = std::max(longestPause, sinceTick.restart());
  });

  QElapsedTimer took;
  took.start();
  std::optional<LoaderHold> hold;
  hold.emplace();
  while (!hold->holding) std::this_thread::sleep_for(1ms);
  sinceTick.start();
  ticks.start();
  auto reading = keychain->readSecretAsync(item);
  // The loader stays held well past the pause allowed below.
  QTimer::singleShot(1500, [&] { hold.reset(); });
  const auto read = QCoro::waitFor(std::move(reading));
  ticks.stop();
  hold.reset();
  ASSERT_TRUE(read.has_value()) << message(read.error());
  EXPECT_EQ(*read, std::nullopt);
  EXPECT_GE(took.elapsed(), 1400) << "the read finished while the loader was held: the test shows nothing";
  EXPECT_LT(longestPause, 500) << "the event loop waited " << longestPause << " ms for the keyring's job";

  // Later jobs on the same thread still answer.
  ASSERT_TRUE(QCoro::waitFor(keychain->saveSecretAsync(item, QStringLiteral("sk-held"))).has_value());
  EXPECT_EQ(QCoro::waitFor(keychain->readSecretAsync(item)).value_or(std::nullopt), QStringLiteral("sk-held"));
}

}  // namespace
