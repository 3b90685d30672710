// An online duel between two processes through the loopback relay: this
// process hosts and walks its fox off the stage three times; a child process
// of this same test program joins as the guest, readies with the moth and
// draws the host's states. Both must agree on the winner and the final state,
// and the guest must have drawn its fighters between the states it held.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/relay/GameRelaySession.h"
#include "app/platform/clocks/Clock.h"
#include "tests/app/games/GameTestApplication.h"
#include "tests/app/games/relay/gamerelay/LoopbackRelay.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;

// The host passes the relay's address, the certificate's path and the invitation link to its child
// through these variables. An empty relay variable makes the guest test skip itself.
constexpr char relayVariable[] = "ORVANTA_ARENA_DUEL_RELAY";
constexpr char certificateVariable[] = "ORVANTA_ARENA_DUEL_CERTIFICATE";
constexpr char linkVariable[] = "ORVANTA_ARENA_DUEL_LINK";
// Marks the guest's result within the test framework's own output on the same stream.
constexpr char resultMark[] = "ARENA-DUEL-RESULT ";

// Flattens what both sides must agree on into one line: notice, match id, elapsed time and the
// first fighter's stocks. Seventeen significant digits reproduce a double exactly, so equal text
// means equal elapsed time, not merely a close one. Without fighters the stocks read -1.
QString resultLine(const DivaderaSession& session) {
  const auto& engine = session.engine();
  char elapsed[40];
  std::snprintf(elapsed, sizeof elapsed, "%.17g", engine.elapsed);
  return session.notice() + QLatin1Char('|') + QString::fromStdString(engine.match.uuidString()) +
         QLatin1Char('|') + QString::fromLatin1(elapsed) + QLatin1Char('|') +
         QString::number(engine.fighters.empty() ? -1 : engine.fighters[0].stocks);
}

TEST(ArenaDuel, TwoProcessesPlayToTheSameWinner) {
  OrvantaTest::LoopbackRelay relay;
  if (!relay.start()) GTEST_SKIP() << "openssl could not make a certificate";
  auto clock = std::make_shared<SystemClock>();
  DivaderaSession host(clock, std::make_unique<GameRelaySession>(clock, relay.base()));
  host.host();
  // The link is dereferenced for the child's environment below, so it must exist before the
  // process is started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.team().invitationLink().has_value() && host.team().isConnected(); },
                              20'000))
      << host.team().statusText();

  QProcess guest;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(relayVariable, relay.base().toString());
  environment.insert(certificateVariable, relay.certificatePath());
  environment.insert(linkVariable, QString::fromStdString(*host.team().invitationLink()));
  guest.setProcessEnvironment(environment);
  // Errors of the guest show up directly in this run, while its standard output stays readable for
  // the result line.
  guest.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The guest test is disabled by name so that an ordinary run passes it by; the first flag lifts
  // that. The filter does not match ArenaDuel.*, so the child cannot start a child of its own.
  guest.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ArenaDuelGuest.*")});
  ASSERT_TRUE(guest.waitForStarted(20'000));

  // Waiting through qWaitFor keeps the event loop turning, which the relay and the host session in
  // this process need while the guest connects.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.peerReady(); }, 60'000)) << host.team().statusText();
  EXPECT_EQ(host.engine().fighters[1].hero, DivaderaHero::moth);
  host.start();
  ASSERT_TRUE(host.running());
  QString hostResult;
  QTimer ticker;
  ticker.setInterval(16);
  QObject::connect(&ticker, &QTimer::timeout, &host, [&] {
    host.tick({2}, clock->uptime());
    // Taken once, on the first tick that finds the match finished, so later ticks cannot alter the
    // result.
    if (host.engine().finished && hostResult.isEmpty()) hostResult = resultLine(host);
  });
  ticker.start();
  // Also ends when the host stops running without a result, and the check after it then fails with
  // the notice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hostResult.isEmpty() || !host.running(); }, 180'000)) << host.notice().toStdString();
  ticker.stop();
  ASSERT_FALSE(hostResult.isEmpty()) << host.notice().toStdString();
  EXPECT_TRUE(hostResult.startsWith(QStringLiteral("Luma wins!|")));

  // Polls the state instead of blocking on the process, so events for the relay and the host are
  // still handled while the guest finishes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.state() == QProcess::NotRunning; }, 60'000));
  EXPECT_EQ(guest.exitCode(), 0);
  const QString output = QString::fromUtf8(guest.readAllStandardOutput());
  const auto at = output.indexOf(QLatin1String(resultMark));
  ASSERT_GE(at, 0) << output.toStdString();
  // sizeof counts the terminating zero, so the mark's length is 19 - 1 = 18. Cutting at the
  // newline drops what the framework prints afterwards.
  const QString guestResult = output.mid(at + qsizetype(sizeof resultMark) - 1).section(QLatin1Char('\n'), 0, 0);
  EXPECT_EQ(guestResult, hostResult);
}

// The guest's half, run only as the child of the test above.
TEST(ArenaDuelGuest, DISABLED_JoinsReadiesAndDrawsTheHostsMatch) {
  const QString base = qEnvironmentVariable(relayVariable);
  if (base.isEmpty()) GTEST_SKIP() << "the guest runs as the duel's child process";
  QFile pem(qEnvironmentVariable(certificateVariable));
  ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
  QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
  trusted.addCaCertificates(QSslCertificate::fromData(pem.readAll()));
  // Has to come before the session is made, so that its connections start out with the relay's
  // certificate among the accepted ones.
  QSslConfiguration::setDefaultConfiguration(trusted);

  auto clock = std::make_shared<SystemClock>();
  DivaderaSession guest(clock, std::make_unique<GameRelaySession>(clock, QUrl(base)));
  // Chosen before joining; the host checks for the moth once the guest is ready.
  guest.setHero(DivaderaHero::moth);
  guest.join(qEnvironmentVariable(linkVariable));
  ASSERT_EQ(guest.mode(), DivaderaMode::online);
  // A held frame shows that a state from the host has arrived, so the guest readies only after
  // that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.heldFrames() > 0; }, 60'000)) << guest.team().statusText();
  guest.toggleReady();
  ASSERT_TRUE(guest.ready());
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.running(); }, 60'000));

  // Drawn 0.1 s late: the fox seen between two received states, not at the newest.
  int blended = 0, frames = 0;
  QTimer ticker;
  ticker.setInterval(16);
  QObject::connect(&ticker, &QTimer::timeout, &guest, [&] {
    guest.tick({}, clock->uptime());
    const auto& drawn = guest.presentedEngine();
    ++frames;
    // presentedEngine() is what gets drawn, engine() the newest state. Their x differs only while
    // the fox moves, so frames in which it stands still do not count.
    if (drawn.fighters[0].x != guest.engine().fighters[0].x) ++blended;
  });
  ticker.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return guest.engine().finished && !guest.running(); }, 180'000))
      << guest.notice().toStdString();
  ticker.stop();
  // Asks for more than a tenth of the frames, which leaves room for those still stretches.
  EXPECT_GT(blended, frames / 10) << blended << " of " << frames;
  // Exactly one line, ended by a newline, because the host reads from the mark to the line's end.
  std::printf("%s%s\n", resultMark, resultLine(guest).toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace
