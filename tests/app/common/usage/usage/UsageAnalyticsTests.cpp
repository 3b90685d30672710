// The recorder's consent, crash flag, minute tick and clicks, and the upload
// against a loopback HTTP server of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAccessible>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QTimeZone>
#include <QVBoxLayout>

#include "app/platform/settings/UserDefaults.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/common/usage/UsageUpload.h"
#include "app/support/EventWait.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Answers every request with `status`; keeps what it was sent.
class LoopbackAnalyticsServer {
 public:
  // Listens on a port the system picks, and gathers bytes per socket until a whole request is
  // there. Only then is the request recorded and, depending on the flags, answered, held or
  // trickled.
  LoopbackAnalyticsServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        // The socket is also the context object, so the handler goes away with it.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // One request may arrive in several pieces, so the bytes add up across readyRead signals
          // and are examined again from the start.
          buffer_[socket] += socket->readAll();
          const QByteArray& data = buffer_[socket];
          const auto headerEnd = data.indexOf("\r\n\r\n");
          if (headerEnd < 0) return;
          const QByteArray head = data.left(headerEnd);
          qsizetype length = 0;
          for (const auto& line : head.split('\n')) {
            // 15 is the length of "content-length:", and trimmed drops the carriage return that
            // splitting at the newline leaves. Without such a line the length stays 0 and the
            // headers alone complete the request.
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
          }
          // The 4 is the blank line's two CRLF pairs. With headers ending at 120 and a length of
          // 300, the request is complete at 424 bytes.
          if (data.size() < headerEnd + 4 + length) return;
          requests.push_back({head, data.mid(headerEnd + 4, length)});
          // The request is already recorded, so a test can see it arrive while the client still
          // waits for its answer.
          if (holdAnswers) return;
          if (trickles) {
            // A body that keeps coming, a byte at a time, and never ends.
            socket->write("HTTP/1.1 200 X\r\nContent-Length: 1000000\r\n\r\n");
            // At 50 ms a byte the promised million would take almost fourteen hours, yet the line
            // is never silent for long. The timer belongs to the socket and stops when that is
            // deleted.
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(50);
            return;
          }
          QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\n";
          // A redirect points back at this server, so a client that followed it would show up as a
          // second request.
          if (status / 100 == 3) answer += "Location: " + url().toEncoded() + "\r\n";
          socket->write(answer + "Connection: close\r\n\r\n");
          // Closes only after the bytes already written have gone out.
          socket->disconnectFromHost();
        });
      }
    });
  }

  // The port is known only once the constructor has listened, so the address is asked of the
  // running server.
  QUrl url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/tessarine/analytics").arg(server_.serverPort()));
  }

  struct Request {
    QByteArray head;
    QByteArray body;
  };
  std::vector<Request> requests;
  // Tests set these before the recorder launches, since they are read when a request completes.
  int status = 204;
  bool holdAnswers = false;
  bool trickles = false;

 private:
  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffer_;
};

// The outcome is dropped: running out of time is no failure here, so callers must check the
// condition again afterwards.
void spinUntil(const std::function<bool()>& done,
               int timeoutMs = static_cast<int>(OrvantaTest::eventWaitDeadline.count())) {
  (void)OrvantaTest::waitUntil(done, std::chrono::milliseconds(timeoutMs));
}

// The condition is never met, so the event loop runs for the full time. Tests use this to give
// something unwanted the chance to happen.
void spinFor(int ms) {
  spinUntil([] { return false; }, ms);
}

// Gives each test a settings store in its own temporary folder and a clock that stands still until
// the test moves it.
class UsageAnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override { openDefaults(); }

  void openDefaults() {
    // The old store is let go before the same folder is opened again.
    defaults.reset();
    auto opened = UserDefaults::open(QStringLiteral("usage-test"), folder.path().toStdString());
    ASSERT_TRUE(opened);
    defaults = std::move(*opened);
  }

  // The recorder reads the time through the fixture, so moving now moves its clock, and it must
  // not outlive the fixture. It takes up the stored journal when built, so storeDays has to come
  // first. Without an endpoint there is nowhere to upload to.
  std::unique_ptr<UsageAnalytics> makeRecorder(std::optional<QUrl> endpoint = std::nullopt) {
    return std::make_unique<UsageAnalytics>(*defaults, std::move(endpoint), QStringLiteral("1.4.2"), 6,
                                            [this] { return now; });
  }

  // Reads what reached the settings, not the recorder's memory. A missing or undecodable journal
  // comes back as an empty one.
  UsageJournal storedJournal() const {
    const auto data = defaults->data(UsageAnalytics::journalKey);
    if (!data) return {};
    return decodeUsageJournal(*data).value_or(UsageJournal{});
  }

  // Stores finished reports for the given days, sharing on.
  void storeDays(const std::vector<QString>& days) {
    UsageJournal journal;
    for (const auto& day : days) {
      // One launch is enough to make the report valid, as a report without counters is not.
      journal.reports.push_back(
          {1, QUuid::createUuid(), day, QStringLiteral("1.4.2"), 6, {{QStringLiteral("app.launch"), 1}}});
    }
    // Both keys are written past the recorder, replacing what was stored; a recorder that already
    // exists is not told.
    defaults->set(UsageAnalytics::sharingKey, DefaultsValue(true));
    defaults->set(UsageAnalytics::journalKey, DefaultsValue(*encodeUsageJournal(journal)));
  }

  // Looks only at the last report, where the current day's is kept. If that one belongs to another
  // day, the count is 0 and older days are not searched.
  std::int64_t todayCount(const UsageAnalytics& recorder, const char* key) const {
    const auto& reports = recorder.journal().reports;
    if (reports.empty() || reports.back().day != UsageReport::dayString(now)) return 0;
    return reports.back().counters.value(QString::fromLatin1(key), 0);
  }

  QTemporaryDir folder;
  std::unique_ptr<UserDefaults> defaults;
  // Noon UTC leaves room for the steps of up to an hour that the tests take without changing the
  // day.
  QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(12, 0), QTimeZone::utc());
};

TEST_F(UsageAnalyticsTest, SharingOffStoresAndSendsNothing) {
  LoopbackAnalyticsServer server;
  storeDays({QStringLiteral("2025-03-05")});
  // Overrides the sharing that storeDays switched on, so a finished report and an endpoint are
  // both there and only consent is lacking.
  defaults->set(UsageAnalytics::sharingKey, DefaultsValue(false));
  auto recorder = makeRecorder(server.url());
  recorder->applicationDidLaunch();
  recorder->record(UsageEvent::appError(), now);
  // A full minute has passed, so the tick has no other reason to count nothing.
  now = now.addSecs(60);
  recorder->tick();
  spinFor(200);
  EXPECT_TRUE(server.requests.empty());
  EXPECT_TRUE(recorder->journal().reports.empty());
  EXPECT_FALSE(defaults->hasStoredValue(UsageAnalytics::runningKey));

  // Switching on during the run counts a launch at once.
  recorder->setEnabled(true);
  EXPECT_EQ(todayCount(*recorder, "app.launch"), 1);
  EXPECT_TRUE(defaults->boolValue(UsageAnalytics::runningKey));
}

// Reports carry the application's version only in its three-part form.
TEST_F(UsageAnalyticsTest, ReportsCarryAThreePartVersionOrZeros) {
  defaults->set(UsageAnalytics::sharingKey, DefaultsValue(true));
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("1.4.2"), QStringLiteral("1.4.2")},
      {QStringLiteral("10.200.3"), QStringLiteral("10.200.3")},
      {QStringLiteral("1.4.2\n"), QStringLiteral("1.4.2\n")},
      {QStringLiteral("1.4"), QStringLiteral("0.0.0")},
      {QStringLiteral("1.4.2.7"), QStringLiteral("0.0.0")},
      {QStringLiteral("1000.4.2"), QStringLiteral("0.0.0")},
      {QStringLiteral("1..2"), QStringLiteral("0.0.0")},
      {QStringLiteral(".1.2"), QStringLiteral("0.0.0")},
      {QStringLiteral("1.4.2-beta"), QStringLiteral("0.0.0")},
      {QStringLiteral(" 1.4.2"), QStringLiteral("0.0.0")},
      {QStringLiteral("1.4.2\n\n"), QStringLiteral("0.0.0")},
      {QStringLiteral("\u0661.4.2"), QStringLiteral("0.0.0")},
      {QString(), QStringLiteral("0.0.0")},
  };
  for (const auto& [given, reported] : cases) {
    // Clears the previous case's report, so the one checked below was made with this case's
    // version.
    defaults->removeObject(UsageAnalytics::journalKey);
    UsageAnalytics recorder(*defaults, std::nullopt, given, 6, [this] { return now; });
    recorder.applicationDidLaunch();
    ASSERT_EQ(recorder.journal().reports.size(), 1u) << given.toStdString();
    EXPECT_EQ(recorder.journal().reports.back().version, reported) << given.toStdString();
    // Takes the running flag down, so the next case does not count an unexpected exit.
    recorder.applicationWillTerminate();
  }
}

TEST_F(UsageAnalyticsTest, CrashFlagCountsOneUnexpectedExit) {
  defaults->set(UsageAnalytics::sharingKey, DefaultsValue(true));
  // A flag still set at launch is what a run leaves behind when it ends without
  // applicationWillTerminate.
  defaults->set(UsageAnalytics::runningKey, DefaultsValue(true));
  {
    auto recorder = makeRecorder();
    recorder->applicationDidLaunch();
    // A second launch call on the same recorder must change neither count.
    recorder->applicationDidLaunch();
    EXPECT_EQ(todayCount(*recorder, "app.unexpected_exit"), 1);
    EXPECT_EQ(todayCount(*recorder, "app.launch"), 1);
    recorder->applicationWillTerminate();
    EXPECT_FALSE(defaults->hasStoredValue(UsageAnalytics::runningKey));
  }
  // The new recorder reads one launch from the store before launching itself. Its own launch makes
  // two, and the unexpected exits stay at one because the first run took its flag down.
  auto recorder = makeRecorder();
  EXPECT_EQ(todayCount(*recorder, "app.launch"), 1);
  recorder->applicationDidLaunch();
  EXPECT_EQ(todayCount(*recorder, "app.launch"), 2);
  EXPECT_EQ(todayCount(*recorder, "app.unexpected_exit"), 1);

  // Off clears the journal and the flag; on again starts afresh.
  recorder->setEnabled(false);
  EXPECT_FALSE(defaults->hasStoredValue(UsageAnalytics::journalKey));
  EXPECT_FALSE(defaults->hasStoredValue(UsageAnalytics::runningKey));
  recorder->setEnabled(true);
  ASSERT_EQ(recorder->journal().reports.size(), 1u);
  // The whole map is compared, so a leftover unexpected exit would fail here as well.
  EXPECT_EQ(recorder->journal().reports[0].counters,
            (QMap<QString, std::int64_t>{{QStringLiteral("app.launch"), 1}}));
}

TEST_F(UsageAnalyticsTest, AProbeBehindContentFollowsItAndCountsItsMinutes) {
  defaults->set(UsageAnalytics::sharingKey, DefaultsValue(true));
  auto recorder = makeRecorder();
  recorder->applicationDidLaunch();
  QWidget panel;
  auto* layout = new QVBoxLayout(&panel);
  auto* content = new QLabel(QStringLiteral("content"));
  // The label paints an opaque background over the probe, which must not keep the minutes from
  // counting.
  content->setAutoFillBackground(true);
  layout->addWidget(content);
  auto* probe = attachUsageProbe(recorder.get(), DesktopModule::clock, &panel);
  ASSERT_NE(probe, nullptr);
  panel.resize(240, 160);
  panel.show();
  // Lets the show, resize and layout events run before the geometry is read.
  spinFor(50);
  // The panel got its size of 240 by 160 after the probe was attached, so equality means the probe
  // followed the resize.
  EXPECT_EQ(probe->geometry(), panel.rect());
  // A reader meets the content alone: the probe is no element of its own.
  QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(probe);
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(seen->state().invisible);
  EXPECT_EQ(seen->childCount(), 0);
  QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(&panel);
  // The label passes by its name, which Qt takes from its text, and the probe by being invisible.
  for (int index = 0; index < whole->childCount(); ++index) {
    QAccessibleInterface* child = whole->child(index);
    EXPECT_TRUE(child->state().invisible || !child->text(QAccessible::Name).isEmpty())
        << "an unnamed element: " << child->object()->metaObject()->className();
  }
  now = now.addSecs(60);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 1);
  // Another recorder (or none) gets no probe.
  EXPECT_EQ(attachUsageProbe(nullptr, DesktopModule::clock, &panel), nullptr);
}

TEST_F(UsageAnalyticsTest, TickCountsVisibleAndActiveMinutesAndClicks) {
  defaults->set(UsageAnalytics::sharingKey, DefaultsValue(true));
  auto recorder = makeRecorder();
  recorder->applicationDidLaunch();
  QWidget window;
  window.resize(200, 200);
  auto* layout = new QVBoxLayout(&window);
  auto* probe = new UsageProbeView(DesktopModule::clock, recorder.get());
  auto* hidden = new UsageProbeView(DesktopModule::weather, recorder.get());
  layout->addWidget(probe);
  layout->addWidget(hidden);
  // Hidden on its own inside a shown window, so the weather count must stay 0 while the clock's
  // rises.
  hidden->hide();
  window.show();
  spinFor(50);

  // Ten ticks exactly 60 seconds apart give ten visible minutes. No click has come yet, so none of
  // them is active.
  for (int i = 0; i < 10; ++i) {
    now = now.addSecs(60);
    recorder->tick();
  }
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 10);
  EXPECT_EQ(todayCount(*recorder, "module.clock.active_minutes"), 0);
  EXPECT_EQ(todayCount(*recorder, "module.weather.visible_minutes"), 0);

  const QPoint inside = probe->mapToGlobal(probe->rect().center());
  // The clicks fall at 0, 5 and 10 seconds, and the first and third count. The pause therefore
  // runs from the last counted click: measured from the ignored one, the third would be only 5
  // seconds on.
  recorder->handleMouseDown(&window, inside);
  now = now.addSecs(5);
  recorder->handleMouseDown(&window, inside);
  EXPECT_EQ(todayCount(*recorder, "module.clock.interaction"), 1);
  now = now.addSecs(5);
  recorder->handleMouseDown(&window, inside);
  EXPECT_EQ(todayCount(*recorder, "module.clock.interaction"), 2);
  // Outside the window there is no probe under the point, so the click belongs to no module.
  recorder->handleMouseDown(&window, window.mapToGlobal(QPoint(-50, -50)));
  EXPECT_EQ(todayCount(*recorder, "module.clock.interaction"), 2);

  // With the two steps of 5 seconds this makes 60 since the last tick. The minute counts as
  // visible, the eleventh, and as active because of the clicks.
  now = now.addSecs(50);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.active_minutes"), 1);

  // A gap of two minutes counts nothing; suspension counts nothing.
  now = now.addSecs(120);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 11);
  recorder->suspend(QStringLiteral("sleep"));
  now = now.addSecs(60);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 11);
  // The next tick counts although the last unsuspended one lies 120 seconds back, so the time
  // spent suspended must not be part of the gap it measures.
  recorder->resume(QStringLiteral("sleep"));
  now = now.addSecs(60);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 12);
}

// The desktop's estimate says which windows others cover completely: a
// probe there counts no minutes until its window is uncovered.
TEST_F(UsageAnalyticsTest, AProbeInACoveredWindowCountsNoVisibleMinutes) {
  defaults->set(UsageAnalytics::sharingKey, DefaultsValue(true));
  auto recorder = makeRecorder();
  recorder->applicationDidLaunch();
  QWidget covered;
  QWidget open;
  for (QWidget* window : {&covered, &open}) window->resize(200, 200);
  new UsageProbeView(DesktopModule::clock, recorder.get(), &covered);
  new UsageProbeView(DesktopModule::weather, recorder.get(), &open);
  covered.show();
  open.show();
  // The coverage check compares window handles, and a widget has one only after its native window
  // is made.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&open));
  bool coveredNow = true;
  // The coverage function is shared by the whole process and captures this test's locals by
  // reference.
  setUsageWindowCoverage(
      [&](QWindow* window) { return coveredNow && window == covered.windowHandle(); });
  // Made after the windows, the guard runs before they are destroyed, so no later call reaches
  // dead locals.
  const auto removeCoverage = qScopeGuard([] { setUsageWindowCoverage({}); });

  now = now.addSecs(60);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 0);
  EXPECT_EQ(todayCount(*recorder, "module.weather.visible_minutes"), 1);
  // Only the answer changes, not the window, so the next tick has to ask again.
  coveredNow = false;
  now = now.addSecs(60);
  recorder->tick();
  EXPECT_EQ(todayCount(*recorder, "module.clock.visible_minutes"), 1);
}

TEST_F(UsageAnalyticsTest, UploadSendsOldestFinishedDayOncePerHour) {
  struct Case {
    int status;
    bool removed;
  };
  // Only 204 counts as accepted. A 200 is a success in HTTP but leaves the report in place, as
  // does a redirect.
  for (const Case c : {Case{204, true}, Case{200, false}, Case{302, false}}) {
    SCOPED_TRACE(c.status);
    LoopbackAnalyticsServer server;
    server.status = c.status;
    // The previous case moved the clock on by an hour, and the cases share one fixture.
    now = QDateTime(QDate(2025, 3, 7), QTime(12, 0), QTimeZone::utc());
    storeDays({QStringLiteral("2025-03-04"), QStringLiteral("2025-03-05"), QStringLiteral("2025-03-06")});
    auto recorder = makeRecorder(server.url());
    // Taken before the launch, which starts the upload that may remove this report.
    const QUuid oldest = recorder->journal().reports.front().id;
    recorder->applicationDidLaunch();
    spinUntil([&] { return !recorder->isUploading(); });
    // Leaves time for a second request, from a followed redirect or the next waiting day, to show
    // itself.
    spinFor(100);
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& request = server.requests[0];
    EXPECT_TRUE(request.head.startsWith("POST /api/tessarine/analytics "));
    EXPECT_TRUE(request.head.contains("Content-Type: application/json"));
    EXPECT_TRUE(request.head.contains("User-Agent: Tessarine-Usage/1"));
    EXPECT_FALSE(request.head.toLower().contains("cookie"));
    // The body is a single report, so it is wrapped in a reports list to be read by the journal
    // decoder.
    EXPECT_EQ(decodeUsageJournal("{\"reports\":[" + request.body + "]}")->reports.front().id, oldest);

    const bool stillThere = std::ranges::any_of(recorder->journal().reports, [&](auto& r) { return r.id == oldest; });
    EXPECT_EQ(stillThere, !c.removed);
    // The store is checked apart from memory: an accepted report left there would be sent again by
    // the next run.
    const bool stored = std::ranges::any_of(storedJournal().reports, [&](auto& r) { return r.id == oldest; });
    EXPECT_EQ(stored, !c.removed);

    // Within the hour nothing more goes out, however many days wait.
    now = now.addSecs(1800);
    recorder->tick();
    spinFor(100);
    EXPECT_EQ(server.requests.size(), 1u);
    // The two halves make 3600 seconds since the launch, so a full hour is enough and need not be
    // exceeded.
    now = now.addSecs(1800);
    recorder->tick();
    spinUntil([&] { return server.requests.size() == 2u && !recorder->isUploading(); });
    EXPECT_EQ(server.requests.size(), 2u);
    recorder->applicationWillTerminate();
  }
}

// An answer that never ends is cut off by the whole exchange's limit and
// counts as a refusal: the report stays and the next attempt waits its hour.
TEST_F(UsageAnalyticsTest, AnAnswerThatNeverEndsIsAbortedAsARefusal) {
  LoopbackAnalyticsServer server;
  server.trickles = true;
  storeDays({QStringLiteral("2025-03-06")});
  auto recorder = makeRecorder(server.url());
  // Shortened so that the test ends within seconds, and set before the launch that starts the
  // upload. Both limits are far above the 50 ms between bytes, so a silent line is not what ends
  // the exchange.
  recorder->uploadLimits = {std::chrono::milliseconds(2'000), std::chrono::milliseconds(400)};
  const QUuid waiting = recorder->journal().reports.front().id;
  recorder->applicationDidLaunch();
  spinUntil([&] { return !server.requests.empty(); });
  ASSERT_TRUE(recorder->isUploading());
  spinUntil([&] { return !recorder->isUploading(); }, 20'000);
  EXPECT_FALSE(recorder->isUploading());
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_TRUE(std::ranges::any_of(recorder->journal().reports, [&](auto& r) { return r.id == waiting; }));
  EXPECT_GT(recorder->nextUpload(), now);
  recorder->applicationWillTerminate();
}

TEST_F(UsageAnalyticsTest, TodayIsNeverSentAndSwitchingOffDropsALateAnswer) {
  LoopbackAnalyticsServer server;
  // Dated the same day as now, so the report is still being counted and may not go out.
  storeDays({QStringLiteral("2025-03-07")});
  {
    auto recorder = makeRecorder(server.url());
    recorder->applicationDidLaunch();
    spinFor(200);
    EXPECT_TRUE(server.requests.empty());
    recorder->applicationWillTerminate();
  }

  storeDays({QStringLiteral("2025-03-06")});
  // Keeps the upload open, so that sharing is switched off while an answer is still due.
  server.holdAnswers = true;
  auto recorder = makeRecorder(server.url());
  recorder->applicationDidLaunch();
  spinUntil([&] { return !server.requests.empty(); });
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_TRUE(recorder->isUploading());
  // Has to end the upload at once as well as clear the journal, so both are checked without
  // running the event loop.
  recorder->setEnabled(false);
  EXPECT_FALSE(recorder->isUploading());
  EXPECT_TRUE(recorder->journal().reports.empty());
  EXPECT_FALSE(defaults->hasStoredValue(UsageAnalytics::journalKey));
}

// The service's own path and query are dropped, not extended: /base?x=1 gives way to the fixed
// path, and only scheme and host remain. Plain http and an empty address give no endpoint.
TEST(UsageEndpoint, OnlyAnHttpsServiceAddressGivesAnEndpoint) {
  EXPECT_EQ(usageAnalyticsEndpoint(QUrl(QStringLiteral("https://service.example/base?x=1"))),
            QUrl(QStringLiteral("https://service.example/api/tessarine/analytics")));
  EXPECT_FALSE(usageAnalyticsEndpoint(QUrl(QStringLiteral("http://service.example"))));
  EXPECT_FALSE(usageAnalyticsEndpoint(QUrl()));
}

}  // namespace
}  // namespace OrvantaTest
