#pragma once
// A model whose arena and rally sessions run on one manual clock with an
// in-process relay room, a lander game on the same clock shown on a
// surface, and the three game handlers installed; commands run through
// module control as MCP and the chat reach them, the clock moved by hand
// while a pulse waits.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/commands/audio-game-control/AIDivaderaArenaControl.h"
#include "app/commands/audio-game-control/AIGameTextSources.h"
#include "app/commands/audio-game-control/AILunarLanderControl.h"
#include "app/commands/audio-game-control/AIRadaRozevControl.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/rally-session/RallySession.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/ModelFixture.h"

namespace OrvantaTest {

class GameCommandFixture : public ModelFixture {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RallyRoom room;
  std::shared_ptr<Orvanta::LanderGameSession> lander = std::make_shared<Orvanta::LanderGameSession>(clock);

  void SetUp() override {
    Orvanta::installGameControl();
    lander->setAudioFactory({});
    lander->setSurfaceShown(true);
  }
  void TearDown() override {
    for (auto module : {Orvanta::DesktopModule::divaderaArena, Orvanta::DesktopModule::radaRozev,
                        Orvanta::DesktopModule::moonLander}) {
      Orvanta::installModuleCommandHandler(module, nullptr);
    }
    ModelFixture::TearDown();
  }

  std::unique_ptr<Orvanta::AppModel> makeModel() override {
    Orvanta::AppModelServices services;
    services.makeDivaderaArena = [this]() -> std::unique_ptr<Orvanta::DivaderaSessionControlling> {
      return std::make_unique<Orvanta::DivaderaSession>(clock, room.link("host", true));
    };
    services.makeRadaRozev = [this](Orvanta::UserDefaults& defaults, Orvanta::RallySessionOptions options)
        -> std::unique_ptr<Orvanta::RallySessionControlling> {
      options.persistsSettings = false;
      auto session = std::make_unique<Orvanta::RallySession>(defaults, options, clock, room.link("rally", true),
                                                             [] { return std::int64_t{7}; });
      session->setAudioFactory({});
      return session;
    };
    auto made = std::make_unique<Orvanta::AppModel>(store(), std::move(services));
    made->installClock(clock);
    made->moonLander = lander;
    return made;
  }

  Orvanta::DivaderaSession& arena() { return *Orvanta::divaderaArenaSession(model()); }
  Orvanta::RallySession& rally() { return *Orvanta::radaRozevSession(model()); }

  // The command started, cancelled by `stop`; `during` runs once, two steps
  // into its wait; the clock moves in steps of `step` until it answers (at
  // most 400 s of game time or a minute of real time).
  Orvanta::AIControlReply run(const char* module, const char* command,
                              const Orvanta::AIJSONValue& arguments = Orvanta::AIJSONValue::object(),
                              const std::function<void()>& during = {}, double step = 0.011,
                              std::stop_token stop = {}) {
    auto task = Orvanta::performModuleControl(QString::fromLatin1(module), QString::fromLatin1(command), arguments,
                                              model(), {}, std::move(stop));
    bool ran = false;
    // Planning runs on the thread pool in real time; the game's time moves by hand.
    QElapsedTimer real;
    real.start();
    double played = 0;
    for (int turn = 0; !task.isReady() && real.elapsed() < 60'000 && played < 400; ++turn) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (task.isReady()) break;
      if (!ran && during && turn == 2) {
        ran = true;
        during();
      }
      // While the lander's plan is made on the thread pool, game time stands.
      const auto planning = [&] { return lander->isPaused() && lander->aiControlID(); };
      if (planning()) {
        if (!waitUntil([&] { return task.isReady() || !planning(); })) break;
        continue;
      }
      clock->advance(step);
      played += step;
    }
    EXPECT_TRUE(task.isReady()) << command << " never answered";
    if (!task.isReady()) return std::unexpected(Orvanta::AIAppControlError::unavailable(QStringLiteral("no answer")));
    return QCoro::waitFor(task);
  }

  // The answer's text, or the error as the assistant reads it.
  static QString text(const Orvanta::AIControlReply& reply) {
    return reply ? *reply : Orvanta::message(reply.error());
  }
};

}  // namespace OrvantaTest
