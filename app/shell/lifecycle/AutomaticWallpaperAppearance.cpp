/*
 * Keeps the desktop picture in step with the system's light or dark appearance. Handlers set by
 * observe() queue their work on the main event loop; an appearance change first runs the picture
 * check and then, if matching is still on, starts a coroutine that asks the model for the new
 * picture. That coroutine shares a stop source with the object, so a newer change, switching
 * matching off or stop() can cancel it. A success records the style, which suppresses repeats; a
 * failure goes to the model's error line and a notice.
 */
#include "app/shell/lifecycle/AutomaticWallpaperAppearance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <QCoro/QCoroTask>

#include <coroutine>

#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Starts the rest of a coroutine on a later turn of the main event loop.
struct NextMainLoopTurn {
  bool await_ready() const noexcept { return false; }
  // Resuming through the queue lets the coroutine's caller return before the picture change
  // begins; a stop requested in between ends the change without touching the desktop.
  void await_suspend(std::coroutine_handle<> waiting) const {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

bool applicationPaletteIsDark() {
  // Lightness runs from 0 to 255: a window colour of #202020 gives 32 and counts as dark, #F0F0F0
  // gives 240 and counts as light.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QCoro::Task<void> changeDesktopPicture(QPointer<AutomaticWallpaperAppearance> owner, QPointer<AppModel> model,
                                       DesktopWallpaperAppearance style,
                                       std::shared_ptr<std::stop_source> cancellation) {
  NextMainLoopTurn later;
  co_await later;
  const std::stop_token token = cancellation->get_token();
  // Owner and model are held weakly and may be destroyed while the coroutine is suspended, so each
  // is tested again before it is used after a wait.
  if (!owner || !model || token.stop_requested()) co_return;
  auto change = model->applyBuiltInWallpaper(style, BuiltInWallpaperChoice::automaticMatching, token);
  const auto result = co_await change;
  if (!owner || token.stop_requested()) co_return;
  if (result) {
    // Recorded on success only, so after a failure the next appearance change can try the same
    // style again.
    owner->lastAutomaticWallpaperStyle = style;
  } else if (result.error().kind != DesktopWallpaperError::Kind::cancelled && model) {
    const QString message =
        QCoreApplication::translate("Orvanta::AppDelegate", "Orvanta could not change the desktop wallpaper: %1")
            .arg(result.error().message);
    // Must come before the notice: one held back by the setup panel is shown later only if the
    // error line still has this text.
    model->setErrorMessage(message);
    owner->showFailureNotice(*model, message);
  }
}

}  // namespace

DesktopWallpaperAppearance automaticWallpaperAppearance(std::optional<SystemColorScheme> scheme, bool paletteIsDark) {
  if (!scheme) return paletteIsDark ? DesktopWallpaperAppearance::dark : DesktopWallpaperAppearance::light;
  return *scheme == SystemColorScheme::dark ? DesktopWallpaperAppearance::dark : DesktopWallpaperAppearance::light;
}

AutomaticWallpaperAppearance::AutomaticWallpaperAppearance(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

AutomaticWallpaperAppearance::~AutomaticWallpaperAppearance() {
  stop();
  // The notice was created without a parent, so nothing else deletes it while it is open. The
  // pointer is null once a closed notice has been deleted, and deleting null does nothing.
  delete failureNotice_.data();
}

void AutomaticWallpaperAppearance::showFailureNotice(AppModel& model, const QString& message) {
  // A notice closed but not yet deleted takes no new text.
  if (failureNotice_ && failureNotice_->isVisible()) {
    failureNotice_->setText(message);
    return;
  }
  // Behind the setup's window it would go unseen; over its launch screen it
  // would speak of a desktop the user has not reached. It waits for the
  // window to close, and the error line holds it meanwhile.
  if (auto* onboarding = existingDesktopOnboardingController(); onboarding && onboarding->isShowingPanel()) {
    onboarding->whenPanelCloses = [self = QPointer<AutomaticWallpaperAppearance>(this),
                                   model = QPointer<AppModel>(&model), message] {
      // Read meanwhile in the menu, or replaced by a later failure: nothing to say.
      if (self && model && model->errorMessage() == message) self->showFailureNotice(*model, message);
    };
    return;
  }
  // Lets go of a notice that is closed but not yet deleted; it still deletes itself through
  // WA_DeleteOnClose.
  failureNotice_ = nullptr;
  auto* notice = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("Orvanta::AppDelegate", "Orvanta"),
                                 message, QMessageBox::Ok);
  notice->setTextFormat(Qt::PlainText);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  notice->setWindowModality(Qt::NonModal);
  // Read here, the error line need not wait for the menu.
  connect(notice, &QMessageBox::finished, this, [model = QPointer<AppModel>(&model), notice] {
    // The text is read when the notice closes, so it is the latest one if a later failure replaced
    // it. An error line that has since changed to something else is left alone.
    if (model && model->errorMessage() == notice->text()) model->setErrorMessage(std::nullopt);
  });
  failureNotice_ = notice;
  notice->show();
  notice->raise();
  notice->activateWindow();
}

void AutomaticWallpaperAppearance::observe(AppModel& model) {
  model_ = &model;
  QPointer<AutomaticWallpaperAppearance> self(this);
  // The check runs on a later turn, as a notification's task would.
  if (services_.workspaceEvents) {
    // The weak pointer is tested inside the queued call, because the object may be destroyed
    // between the event and that later turn.
    services_.workspaceEvents->setHandler([self] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [self] { if (self) self->verifyAutomaticWallpaperMatching(); },
          Qt::QueuedConnection);
    });
  }
  if (services_.appearance) {
    services_.appearance->setChangedHandler([self] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [self] { if (self) self->systemAppearanceDidChange(); },
          Qt::QueuedConnection);
    });
  }
}

void AutomaticWallpaperAppearance::stop() {
  if (services_.workspaceEvents) services_.workspaceEvents->setHandler({});
  if (services_.appearance) services_.appearance->setChangedHandler({});
  cancelAutomaticWallpaperTask();
}

DesktopWallpaperAppearance AutomaticWallpaperAppearance::currentStyle() const {
  const bool paletteIsDark = services_.paletteIsDark ? services_.paletteIsDark() : applicationPaletteIsDark();
  return automaticWallpaperAppearance(services_.appearance ? services_.appearance->colorScheme() : std::nullopt,
                                      paletteIsDark);
}

void AutomaticWallpaperAppearance::automaticMatchingDidChange(AppModel& model, bool enabled) {
  if (enabled && !isWallpaperOnboardingActive) {
    applyAutomaticWallpaperStyle(model);
    return;
  }
  cancelAutomaticWallpaperTask();
  // Forgetting the style makes the next enable apply it again: with dark applied, switching
  // matching off and on while the system is still dark finds no recorded style and starts a
  // change.
  lastAutomaticWallpaperStyle.reset();
}

void AutomaticWallpaperAppearance::verifyAutomaticWallpaperMatching() {
  AppModel* model = model_.data();
  if (model == nullptr || isWallpaperOnboardingActive || !model->automaticallyMatchesSystemWallpaperAppearance()) {
    return;
  }
  model->desktopPicturesDidChange(services_.desktopPictures ? services_.desktopPictures()
                                                            : std::vector<std::filesystem::path>());
}

void AutomaticWallpaperAppearance::systemAppearanceDidChange() {
  if (isWallpaperOnboardingActive || !model_ || !model_->automaticallyMatchesSystemWallpaperAppearance()) return;
  // The check goes first because it can end matching when the user has picked a picture; applying
  // first would overwrite that picture. Model and setting are therefore read again on the next
  // line.
  verifyAutomaticWallpaperMatching();
  if (model_ && model_->automaticallyMatchesSystemWallpaperAppearance()) applyAutomaticWallpaperStyle(*model_);
}

void AutomaticWallpaperAppearance::applyAutomaticWallpaperStyle(AppModel& model) {
  const DesktopWallpaperAppearance style = currentStyle();
  if (lastAutomaticWallpaperStyle == style) return;
  // The older coroutine keeps its own reference to its stop source, so it sees the stop and
  // returns without recording its style over the newer one.
  cancelAutomaticWallpaperTask();
  automaticWallpaperTask_ = std::make_shared<std::stop_source>();
  // Runs on by itself; the stop source is how it is cancelled.
  [[maybe_unused]] auto task = changeDesktopPicture(this, &model, style, automaticWallpaperTask_);
}

void AutomaticWallpaperAppearance::cancelAutomaticWallpaperTask() {
  // Dropping the reference alone would not stop the change, since the coroutine shares ownership
  // of the source.
  if (automaticWallpaperTask_) automaticWallpaperTask_->request_stop();
  automaticWallpaperTask_.reset();
}

}  // namespace Orvanta
