// A stall's stack: a stall still going at the monitor's stackAfter carries
// the GUI thread's frames, taken there by the watcher's signal, both in the
// report of the stall still going and in the one at its end; a shorter stall
// carries none. The symbol-table names a build without debug information
// uses: a file-local function, an exported one, and data that no function
// covers.
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform/stall/CodeSymbols.h"
#include "app/platform/stall/StallMonitor.h"

namespace {

using namespace std::chrono_literals;
using Orvanta::GUIStall;
using Orvanta::StallMonitor;

std::atomic<bool> stallMayEnd{false};

// The forced stall: the GUI thread waits here until the test lets it go.
[[gnu::noinline]] void holdTheGUIThreadUntilReleased() {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!stallMayEnd.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  asm volatile("");
}

TEST(StallStackTest, AStallPastStackAfterCarriesTheGUIThreadsStackAndAShorterOneNone) {
  std::mutex mutex;
  std::vector<GUIStall> seen;
  const auto reports = [&] {
    const std::lock_guard lock(mutex);
    return seen;
  };
  StallMonitor monitor(
      [&](const GUIStall& stall) {
        const std::lock_guard lock(mutex);
        seen.push_back(stall);
        // The report of the stall still going ends it.
        if (!stall.ended) stallMayEnd = true;
      },
      StallMonitor::defaultThreshold, 2000ms);

  QTimer::singleShot(10, [] { std::this_thread::sleep_for(300ms); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports().size() == 1; }, 10'000));
  EXPECT_TRUE(reports().front().stack.isEmpty()) << Orvanta::stallLogLine(reports().front()).toStdString();

  stallMayEnd = false;
  QTimer::singleShot(10, [] { holdTheGUIThreadUntilReleased(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports().size() == 3; }, 40'000));
  const auto all = reports();
  const GUIStall& ongoing = all[1];
  const GUIStall& ended = all[2];
  ASSERT_FALSE(ongoing.ended);
  ASSERT_TRUE(ended.ended);
  for (const GUIStall* stall : {&ongoing, &ended}) {
    const QString line = Orvanta::stallLogLine(*stall);
    EXPECT_TRUE(line.contains(QStringLiteral("holdTheGUIThreadUntilReleased"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("QTimer"))) << line.toStdString();
  }
  EXPECT_GE(ended.duration, StallMonitor::ongoingReportAfter);
}

[[gnu::noinline]] int fileLocalFunctionForTheSymbolTable(int value) {
  asm volatile("");
  return value * 3 + 1;
}

int dataThatNoFunctionCovers = 7;

TEST(StallStackTest, CodeAddressesAreNamedFromTheFilesSymbolTables) {
  ASSERT_EQ(fileLocalFunctionForTheSymbolTable(2), 7);
  struct Case {
    const void* address;
    QString expected;
    QString file;
  };
  const Case cases[] = {
      {reinterpret_cast<const char*>(&fileLocalFunctionForTheSymbolTable) + 1,
       QStringLiteral("fileLocalFunctionForTheSymbolTable(int)+0x1 "), QStringLiteral("app_stallmonitor_unit_tests+0x")},
      {reinterpret_cast<const char*>(&qVersion) + 2, QStringLiteral("qVersion+0x2 "), QStringLiteral("libQt6Core.so")},
      {&dataThatNoFunctionCovers, QStringLiteral("? ("), QStringLiteral("app_stallmonitor_unit_tests+0x")},
  };
  for (const Case& c : cases) {
    const QString text = Orvanta::codeSymbol(c.address);
    EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
    EXPECT_TRUE(text.contains(c.file)) << text.toStdString();
  }
}

}  // namespace
