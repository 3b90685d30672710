#include "app/shell/lifecycle/AppQuit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>

#include <system_error>

#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/platform/desktop/FileSaveError.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "core/platform/ApplicationSupport.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(quitLog, "orvanta.quit")

// Resumes `controller` once the creator has prepared; a controller that is
// gone by then (the deadline ended the process's loop) is left alone.
QCoro::Task<void> awaitModuleCreator(ModuleCreatorControlling& creator, QPointer<AppQuitController> controller,
                                     std::function<void(AppQuitController&)> resume) {
  auto preparing = creator.prepareForTermination();
  co_await preparing;
  if (controller) resume(*controller);
}

QCoro::Task<void> endCreatorSession(ModuleCreatorControlling& creator, QPointer<AppQuitController> controller) {
  auto ending = creator.endSessionAtQuit();
  co_await ending;
  if (controller) controller->proceedAfterSessionClosed();
}

// The platform's Quit keys, and Ctrl+Q where the platform names none.
bool isQuitKey(const QKeyEvent& key) {
  if (key.matches(QKeySequence::Quit)) return true;
  const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
  return key.key() == Qt::Key_Q && modifiers == Qt::ControlModifier;
}

class QuitShortcutFilter final : public QObject {
 public:
  explicit QuitShortcutFilter(AppQuitController& controller) : QObject(&controller), controller_(controller) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The session manager's end of the session and QCoreApplication::quit()
    // arrive as a Quit event: the same request, and the loop ends only
    // through it.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
      controller_.requestQuit();
      return true;
    }
    // Seen before the focused control: consuming the press keeps it from
    // travelling on to the parents and asking a second time.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() || !isQuitKey(*key)) return false;
    controller_.requestQuit();
    return true;
  }

 private:
  AppQuitController& controller_;
};

}  // namespace

AppQuitController::AppQuitController(std::function<void()> proceed, std::function<AppModel*()> sharedModel,
                                     QObject* parent)
    : QObject(parent),
      proceed_(proceed ? std::move(proceed) : std::function<void()>([] { QCoreApplication::exit(0); })),
      sharedModel_(sharedModel ? std::move(sharedModel) : std::function<AppModel*()>(&AppDelegate::sharedModel)) {
  deadline_.setSingleShot(true);
  QObject::connect(&deadline_, &QTimer::timeout, this, [this] {
    if (closingSession_) {
      qCWarning(quitLog) << "The module creator's session did not close in time; quitting anyway.";
      proceedOnce();
      return;
    }
    qCWarning(quitLog) << "The module creator did not finish preparing to quit in time; quitting anyway.";
    AppModel* model = sharedModel_();
    ModuleCreatorControlling* creator = model && model->hasModuleCreator() ? model->moduleCreatorControl() : nullptr;
    if (!creator) {
      proceedOnce();
      return;
    }
    // Its session is still closed unless a request still runs, or the next
    // launch takes the quit for a crash; that gets a short time of its own.
    closingSession_ = true;
    deadline_.start(sessionCloseDeadline);
    [[maybe_unused]] auto closing = endCreatorSession(*creator, QPointer<AppQuitController>(this));
  });
}

AppQuitController::~AppQuitController() = default;

TerminateReply AppQuitController::requestQuit() {
  if (proceeded_ || waiting_) return proceeded_ ? TerminateReply::terminateNow : TerminateReply::terminateLater;
  AppModel* model = sharedModel_();
  if (!model) {
    proceedOnce();
    return TerminateReply::terminateNow;
  }
  waiting_ = true;
  // A creator never made has no session, runtime or task to end: none is
  // made just to close it.
  auto* creator = model->hasModuleCreator() ? model->moduleCreatorControl() : nullptr;
  if (!creator) {
    // Nothing to wait for; still answered from the event loop, as a deferred reply is.
    QTimer::singleShot(0, this, [this] { proceedOnce(); });
    return TerminateReply::terminateLater;
  }
  deadline_.start(moduleCreatorDeadline);
  QPointer<AppQuitController> self(this);
  std::function<void(AppQuitController&)> resume = [](AppQuitController& controller) { controller.proceedOnce(); };
  [[maybe_unused]] auto waiting = awaitModuleCreator(*creator, self, std::move(resume));
  return TerminateReply::terminateLater;
}

void AppQuitController::proceedAfterSessionClosed() { proceedOnce(); }

void AppQuitController::proceedOnce() {
  if (proceeded_) return;
  proceeded_ = true;
  waiting_ = false;
  deadline_.stop();
  emit terminationProceeds();
  proceed_();
}

void installQuitShortcut(AppQuitController& controller) {
  if (auto* application = QCoreApplication::instance()) application->installEventFilter(new QuitShortcutFilter(controller));
}

std::filesystem::path updateRecoverySynthSessionURL() {
  return KestrelwoodCore::applicationSupportFolder() / "UpdateRecovery" / "Synth.kestloop";
}

QCoro::Task<std::expected<void, QString>> prepareForRestart() {
  QPointer<AppModel> model(AppDelegate::sharedModel());
  if (!model) co_return std::unexpected(fileCouldNotBeSavedText());

  // Losing focus commits what a field still holds (its editingFinished).
  for (auto* window : QApplication::topLevelWidgets()) {
    if (auto* focused = window->focusWidget()) focused->clearFocus();
  }

  const auto url = updateRecoverySynthSessionURL();
  if (!KestrelwoodCore::createDirectories(url.parent_path())) co_return std::unexpected(fileCouldNotBeSavedText());

  auto saving = model->prepareForUpdateRestart(url);
  auto saved = co_await saving;
  co_return saved;
}

void endEventLoopOnlyOnRequest() {
  QApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::setQuitLockEnabled(false);
}

}  // namespace Orvanta
