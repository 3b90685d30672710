// Quitting: the reply to a quit request and the wait for the module
// creator with its deadline, Ctrl+Q, the termination order, and the update
// relaunch preparation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoopLocker>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>

#include <algorithm>
#include <coroutine>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/lifecycle/AppQuit.h"
#include "app/model/AppUpdateRestartState.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/support/Gate.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

class FakeCreator final : public ModuleCreatorControlling {
 public:
  FakeCreator(Log& log, Gate& gate) : log_(log), gate_(gate) {}
  bool isBusy() const override { return false; }
  QCoro::Task<void> resetConversation() override { co_return; }
  QCoro::Task<void> prepareForTermination() override {
    log_.push_back("creator preparing");
    co_await gate_;
    log_.push_back("creator prepared");
  }
  QCoro::Task<void> endSessionAtQuit() override {
    log_.push_back("creator session ended");
    co_return;
  }

 private:
  Log& log_;
  Gate& gate_;
};

class FakeChat final : public AIChatSessionControlling {
 public:
  explicit FakeChat(Log& log) : log_(log) {}
  QString draftText;
  void setLocalHistoryEnabled(bool) override {}
  bool isLoadingHistory() const override { return false; }
  bool isSending() const override { return false; }
  void cancelRequest() override { log_.push_back("model prepares"); }
  QCoro::Task<void> waitForHistoryLoad() override { co_return; }
  QString draft() const override { return draftText; }
  void setDraft(const QString& draft) override { draftText = draft; }
  QUuid activeConversationID() const override { return {}; }
  std::expected<void, QString> saveActiveConversation() override { return {}; }
  void openConversation(const QUuid&) override {}
  QCoro::Task<void> resetLocalHistory() override { co_return; }

 private:
  Log& log_;
};

class FakeOnboarding final : public DesktopOnboardingControlling {
 public:
  explicit FakeOnboarding(Log& log) : log_(log) {}
  void begin(AppModel&, bool) override {}
  void finish() override { log_.push_back("onboarding finish"); }
  void arrangeModules(AppModel&, DesktopDisplayContext) override {}
  void registerSettingsWindow(QWidget*) override {}

 private:
  Log& log_;
};

class FakePower final : public KestrelwoodCore::PowerControlling {
 public:
  FakePower(Log& log, bool fails) : log_(log), fails_(fails) {}
  std::expected<void, KestrelwoodCore::PowerControlError> start(bool, bool) override { return {}; }
  std::expected<void, KestrelwoodCore::PowerControlError> stop() override { return {}; }
  std::expected<void, KestrelwoodCore::PowerControlError> reassertClosedLidSession() override { return {}; }
  std::expected<void, KestrelwoodCore::PowerControlError> restoreClosedLidSleep() override {
    log_.push_back("closed lid restored");
    if (fails_) return std::unexpected(KestrelwoodCore::PowerControlError::rootDomainUnavailable());
    return {};
  }

 private:
  Log& log_;
  bool fails_;
};

// Points XDG_DATA_HOME at a fresh folder, where the recovery file goes.
class TemporaryDataHome {
 public:
  TemporaryDataHome() {
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", folder_.path().toLocal8Bit().constData(), 1);
  }
  ~TemporaryDataHome() {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  std::filesystem::path path() const { return folder_.path().toStdString(); }

 private:
  QTemporaryDir folder_;
  std::optional<std::string> previous_;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& result) {
  result = co_await task;
}

class Quit : public ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.aiChatSession = std::make_unique<FakeChat>(log);
    if (withCreator) services.workServices.moduleCreator = std::make_unique<FakeCreator>(log, gate);
    services.workServices.makeModuleCreator = creatorFactory;
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  AppQuitController makeController(AppModel* connected) {
    return AppQuitController([this] { ++proceeded; }, [connected] { return connected; });
  }

  void TearDown() override {
    // A creator still waiting is let go before the model that owns it.
    gate.open();
    installDesktopOnboardingControllerMaker({});
    ModelFixture::TearDown();
  }

  Log log;
  Gate gate;
  bool withCreator = true;
  std::function<std::unique_ptr<ModuleCreatorControlling>()> creatorFactory;
  int proceeded = 0;
  FakeScreenProvider screens;
};

TEST_F(Quit, WithoutAConnectedModelTerminationProceedsAtOnce) {
  auto controller = makeController(nullptr);
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateNow);
  EXPECT_EQ(proceeded, 1);
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateNow);
  EXPECT_EQ(proceeded, 1);
}

TEST_F(Quit, WaitsForTheModuleCreatorThenProceedsOnceWithoutASecondRequest) {
  auto controller = makeController(&model());
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateLater);
  EXPECT_TRUE(controller.isWaitingForModuleCreator());
  EXPECT_EQ(log, (Log{"creator preparing"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(proceeded, 0);
  // Another Ctrl+Q or signal meanwhile starts no second preparation.
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateLater);
  EXPECT_EQ(log.size(), 1u);

  gate.open();
  EXPECT_EQ(log, (Log{"creator preparing", "creator prepared"}));
  EXPECT_EQ(proceeded, 1);
  EXPECT_FALSE(controller.isWaitingForModuleCreator());
}

TEST_F(Quit, ACreatorThatNeverFinishesHoldsTheQuitOnlyUntilTheDeadlineAndItsSessionStillEnds) {
  auto controller = makeController(&model());
  controller.moduleCreatorDeadline = 50ms;
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateLater);
  EXPECT_TRUE(QTest::qWaitFor([&] { return proceeded > 0; }, 2000));
  // Its session is closed all the same, so the next start sees no crash.
  EXPECT_EQ(log, (Log{"creator preparing", "creator session ended"}));
  // Finishing late changes nothing.
  gate.open();
  EXPECT_EQ(proceeded, 1);
}

TEST_F(Quit, WithoutAModuleCreatorTerminationProceedsFromTheEventLoop) {
  withCreator = false;
  auto controller = makeController(&model());
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateLater);
  EXPECT_EQ(proceeded, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return proceeded > 0; }, 2000));
  EXPECT_EQ(proceeded, 1);
}

TEST_F(Quit, ACreatorNeverUsedIsNotMadeToBeClosed) {
  withCreator = false;
  int made = 0;
  creatorFactory = [&]() -> std::unique_ptr<ModuleCreatorControlling> {
    ++made;
    return std::make_unique<FakeCreator>(log, gate);
  };
  auto controller = makeController(&model());
  EXPECT_EQ(controller.requestQuit(), TerminateReply::terminateLater);
  EXPECT_TRUE(QTest::qWaitFor([&] { return proceeded > 0; }, 2000));
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(model().hasModuleCreator());
  EXPECT_EQ(std::ranges::count(log, std::string("creator preparing")), 0);
}

TEST_F(Quit, CtrlQInAnyWindowAsksToQuit) {
  auto controller = makeController(nullptr);
  installQuitShortcut(controller);
  QLineEdit field;
  field.show();
  QTest::keyClick(&field, Qt::Key_Q);
  EXPECT_EQ(proceeded, 0);
  EXPECT_EQ(field.text(), QStringLiteral("q"));
  QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(proceeded, 1);
  EXPECT_EQ(field.text(), QStringLiteral("q"));
}

TEST_F(Quit, TheSessionsEndAsksToQuitInsteadOfEndingTheLoop) {
  auto controller = makeController(&model());
  installQuitShortcut(controller);
  QEvent quit(QEvent::Quit);
  EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit));
  EXPECT_TRUE(controller.isWaitingForModuleCreator());
  gate.open();
  EXPECT_EQ(proceeded, 1);
}

TEST_F(Quit, TerminationEndsTheOnboardingFirstAndRestoresTheClosedLidLast) {
  for (const bool restoringFails : {false, true}) {
    SCOPED_TRACE(restoringFails ? "restoring fails" : "restoring succeeds");
    log.clear();
    installDesktopOnboardingControllerMaker([this] { return std::make_unique<FakeOnboarding>(log); });
    ASSERT_NE(sharedDesktopOnboardingController(), nullptr);
    AppDelegate delegate(store(), screens);
    delegate.makeTerminationPowerController = [this, restoringFails] {
      return std::make_unique<FakePower>(log, restoringFails);
    };
    delegate.connect(model());
    delegate.applicationWillTerminate();
    EXPECT_EQ(log, (Log{"onboarding finish", "model prepares", "closed lid restored"}));
  }
}

// The delegate forwards the stored tint, its changes and the dashboard's
// visibility to its tint controller, and termination takes the layers down.
TEST_F(Quit, TheTintFollowsTheSettingsAndTheDashboardUntilTermination) {
  model().setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::dark);
  model().setDesktopWallpaperTintOpacity(0.4);
  AppDelegate delegate(store(), screens);
  delegate.makeTerminationPowerController = [this] { return std::make_unique<FakePower>(log, false); };
  delegate.connect(model());
  auto& tint = delegate.wallpaperTint();
  EXPECT_EQ(tint.style(), DesktopWallpaperTintStyle::dark);
  EXPECT_EQ(tint.opacity(), 0.4);
  delegate.applyDashboardVisibility(true);
  const auto screenCount = static_cast<std::size_t>(QGuiApplication::screens().size());
  EXPECT_EQ(tint.panels().size(), screenCount);
  model().setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::white);
  EXPECT_EQ(tint.style(), DesktopWallpaperTintStyle::white);
  EXPECT_EQ(tint.panels().size(), screenCount);
  delegate.applyDashboardVisibility(false);
  EXPECT_TRUE(tint.panels().empty());
  delegate.applyDashboardVisibility(true);
  ASSERT_FALSE(tint.panels().empty());
  delegate.applicationWillTerminate();
  EXPECT_TRUE(tint.panels().empty());
}

TEST_F(Quit, TerminationBeforeAnyModelStillRestoresTheClosedLid) {
  AppDelegate delegate(store(), screens);
  delegate.makeTerminationPowerController = [this] { return std::make_unique<FakePower>(log, false); };
  delegate.applicationWillTerminate();
  EXPECT_EQ(log, (Log{"closed lid restored"}));
}

TEST_F(Quit, RestartPreparationCommitsTheFieldBeingTypedAndSavesTheSnapshot) {
  TemporaryDataHome data;
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  auto* chat = static_cast<FakeChat*>(model().aiChatSession());
  // A draft field that hands its text over when it loses the focus.
  QLineEdit field;
  QObject::connect(&field, &QLineEdit::editingFinished, [&] { chat->setDraft(field.text()); });
  field.show();
  field.activateWindow();
  field.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
  QTest::keyClicks(&field, QStringLiteral("half a thought"));
  ASSERT_TRUE(chat->draftText.isEmpty());

  std::optional<std::expected<void, QString>> result;
  [[maybe_unused]] auto running = capture(prepareForRestart(), result);
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
  ASSERT_TRUE(result->has_value()) << result->error().toStdString();
  auto saved = loadAppUpdateRestartState(store());
  ASSERT_TRUE(saved.has_value());
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ((*saved)->chatDraft, QStringLiteral("half a thought"));
  EXPECT_EQ((*saved)->synthSessionURL,
            QUrl::fromLocalFile(QString::fromStdString(updateRecoverySynthSessionURL().string())));
  EXPECT_EQ(updateRecoverySynthSessionURL(),
            data.path() / "com.kestrelwood.Tessarine" / "UpdateRecovery" / "Synth.kestloop");
}

TEST_F(Quit, RestartPreparationWithoutAModelFailsAndWritesNothing) {
  TemporaryDataHome data;
  ASSERT_EQ(AppDelegate::sharedModel(), nullptr);
  std::optional<std::expected<void, QString>> result;
  [[maybe_unused]] auto running = capture(prepareForRestart(), result);
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), QStringLiteral("The file could not be saved."));
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
  EXPECT_FALSE(store().hasStoredValue(appUpdateRestartStateKey));
}

// Qt quits with status 0 when its last QEventLoopLocker goes while no
// window holds the loop: a dialog or a file chooser closing could end the
// application.
TEST(QuitOnlyOnRequest, NeitherAClosedWindowNorAReleasedLoopLockerEndsTheLoop) {
  const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
  const bool quitLock = QCoreApplication::isQuitLockEnabled();
  endEventLoopOnlyOnRequest();
  QMetaObject::invokeMethod(
      qApp,
      [] {
        QWidget window;
        window.show();
        window.close();
        { QEventLoopLocker locker; }
        // Queued after any quit Qt posted above, so it runs only if none was.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(7); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  EXPECT_EQ(QCoreApplication::exec(), 7);
  QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
  QCoreApplication::setQuitLockEnabled(quitLock);
}

}  // namespace
}  // namespace OrvantaTest
