// A calendar source registry that takes its name on the session bus and
// never answers: the GUI thread goes on dispatching while the mirror
// connects, every call that does not wait answers as without access at
// once, the connection fails by its own deadline before the assistant's, and
// once it has failed the next request answers at once as well instead of
// waiting for the bus again.
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include "app/support/GUIStalls.h"
#include "app/support/PrivateBus.h"
#include "app/system/evolution/EvolutionCalendarSyncService.h"

// The source registry's own threads keep GLib allocations until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libedataserver-1.2.so\nleak:libglib-2.0.so\nleak:libgio-2.0.so\n";
}

namespace {

using Orvanta::CalendarSyncError;
using Orvanta::EvolutionCalendarSyncService;

QCoro::Task<void> askForAccess(EvolutionCalendarSyncService* service, std::optional<bool>* granted) {
  auto asking = service->requestAccess();
  const auto answer = co_await asking;
  *granted = answer.has_value() && *answer;
}

TEST(SilentCalendarService, ARegistryThatNeverAnswersHoldsNoWindowAndIsNotAwaitedTwice) {
  ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
  OrvantaTest::PrivateBus bus;
  ASSERT_FALSE(bus.start().isEmpty()) << bus.failure();
  bus.makeSessionBus();
  ASSERT_TRUE(bus.startSilentService(QStringLiteral("org.gnome.evolution.dataserver.Sources5")));

  // Fails at its end for any stall of the GUI thread over half a second.
  OrvantaTest::LongStallCheck stalls;
  EvolutionCalendarSyncService service;
  std::optional<bool> granted;
  std::optional<QCoro::Task<void>> asking;
  int answersWithoutAccess = 0;
  // From events, as the calendar card, Settings and the model ask.
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(service.hasFullAccess());
    asking.emplace(askForAccess(&service, &granted));
  });
  QTimer polling;
  QObject::connect(&polling, &QTimer::timeout, [&] {
    if (!service.hasFullAccess() && service.writableCalendars().isEmpty() && !service.defaultCalendarIdentifier()) {
      ++answersWithoutAccess;
    }
  });
  polling.start(100);
  // Settled by the connection's own deadline, not the bus's 25 s: within
  // the assistant's 20 s for the calendar.
  ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, 20'000));
  polling.stop();
  EXPECT_FALSE(*granted);
  EXPECT_GE(answersWithoutAccess, 10);

  // Remembered: the next request and a save answer at once.
  auto again = service.requestAccess();
  ASSERT_TRUE(again.isReady());
  const auto answer = QCoro::waitFor(again);
  EXPECT_TRUE(answer.has_value() && !*answer);
  auto saving = service.sync({QStringLiteral("2030-03-14"), QDate(2030, 3, 14), QStringLiteral("Dentist"), {}, {}, {}});
  ASSERT_TRUE(saving.isReady());
  const auto saved = QCoro::waitFor(saving);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().error, CalendarSyncError::accessDenied);
}

}  // namespace
