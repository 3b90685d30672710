#include "app/shell/OrvantaApp.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "app/platform/ReminderNotificationService.h"
#include "app/platform/UserDefaults.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppModel.h"
#include "app/shell/AppScenes.h"
#include "app/shell/ModuleSearchCommand.h"
#include "app/shell/ScreenProvider.h"
#include "app/shell/UsageAnalytics.h"
#include "app/shell/UsageUpload.h"

namespace Orvanta {

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up.
void forwardSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

OrvantaApp::OrvantaApp() = default;

OrvantaApp::~OrvantaApp() {
  // The delegate's panels and the windows refer to the model and the screens.
  installOpenSettingsAction({});
  searchCommands_.reset();
  scenes_.reset();
  delegate_.reset();
  model_.reset();
  usage_.reset();
  screens_.reset();
}

void OrvantaApp::watchTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

namespace {
CalendarSyncServiceMaker& calendarSyncServiceMaker() {
  static CalendarSyncServiceMaker maker;
  return maker;
}
}  // namespace

void installCalendarSyncServiceMaker(CalendarSyncServiceMaker maker) { calendarSyncServiceMaker() = std::move(maker); }

int OrvantaApp::run() {
  QApplication::setQuitOnLastWindowClosed(false);
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, UserDefaults::defaultFolder());
  if (!defaults) {
    std::fprintf(stderr, "Orvanta: %s\n", std::string(message(defaults.error())).c_str());
    return 1;
  }
  defaults_ = std::move(*defaults);
  auto services = AppModelServices::standard();
  // Usage reports go to the hosted service only once its address is configured
  // and the user has agreed; without either nothing is sent.
  usage_ = std::make_shared<UsageAnalytics>(
      *defaults_, usageAnalyticsEndpoint(services.billingClient.configuration.baseURL),
      QCoreApplication::applicationVersion(), UsageAnalytics::currentOSMajor());
  services.usageRecorder = usage_;
  model_ = std::make_unique<AppModel>(*defaults_, std::move(services));
  // Reminders go to the desktop's notification server; the shared calendar's
  // mirror has access once the calendar module provides its service.
  model_->reminderNotifications = std::make_shared<ReminderNotificationService>();
  if (const auto& make = calendarSyncServiceMaker()) model_->calendarSyncService = make();
  [[maybe_unused]] auto calendarState = model_->refreshAppleCalendarState();
  screens_ = std::make_unique<QtScreenProvider>();
  delegate_ = std::make_unique<AppDelegate>(*defaults_, *screens_);
  connect(screens_.get(), &QtScreenProvider::screensChanged, delegate_.get(),
          &AppDelegate::applicationDidChangeScreenParameters, Qt::QueuedConnection);
  connect(qApp, &QCoreApplication::aboutToQuit, delegate_.get(), &AppDelegate::applicationWillTerminate);
  connect(qApp, &QCoreApplication::aboutToQuit, usage_.get(), &UsageAnalytics::applicationWillTerminate);
  watchTerminationSignals();
  scenes_ = std::make_unique<AppScenes>(*model_);
  scenes_->onMainContentAppear = [this] { delegate_->connect(*model_); };
  installOpenSettingsAction([this] { scenes_->openSettings(); });
  searchCommands_ = std::make_unique<ModuleSearchCommands>(*model_, *scenes_);
  // A main window appears at launch and connects the delegate; until the
  // menu-bar content installs that window's content, connect here instead.
  if (!scenes_->openWindow(AppScene::tessarineMain)) delegate_->connect(*model_);
  usage_->applicationDidLaunch();
  const int status = QApplication::exec();
  if (const auto written = defaults_->synchronize(); !written) {
    std::fprintf(stderr, "Orvanta: %s\n", std::string(message(written.error())).c_str());
  }
  return status;
}

}  // namespace Orvanta
