// ImageEditorModel: the capability runtime's side.
#include <QPointer>

#include <cerrno>
#include <utility>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

// Only errors the worker reported pass through here; busy and unavailable are decided in the
// methods below and carry no text.
ImageEditorCapabilityFailure capabilityFailureOf(const ImageEditorError& error) {
  return {ImageEditorCapabilityFailure::Kind::failed, error.text()};
}

}  // namespace

// A snapshot is returned in every case: a recipe that cannot be written as JSON puts the reason in
// recipeError instead of filling recipeJSON, and the other fields are still set.
ImageEditorCapabilityState ImageEditorModel::capabilityState() const {
  ImageEditorCapabilityState state;
  state.documentID = capabilityDocumentID_;
  state.loaded = hasImage();
  state.busy = busy_;
  state.width = sourceWidth_;
  state.height = sourceHeight_;
  auto written = KestrelwoodCore::writeJSON(toJSON(recipe_));
  if (written) {
    state.recipeJSON = std::move(*written);
  } else {
    state.recipeError = written.error();
  }
  return state;
}

QCoro::Task<ImageEditorCapabilityResult<void>> ImageEditorModel::restoreForCapability() {
  // The views' restore sets didRestore when it starts; until it has ended the
  // editor holds nothing an agent could act on.
  if (restoring_) co_return std::unexpected(ImageEditorCapabilityFailure{ImageEditorCapabilityFailure::Kind::busy, {}});
  if (didRestore_) co_return ImageEditorCapabilityResult<void>{};
  if (busy_) co_return std::unexpected(ImageEditorCapabilityFailure{ImageEditorCapabilityFailure::Kind::busy, {}});
  // Turns null if the model is destroyed while the coroutine waits, so it is tested after co_await
  // before any member is touched.
  QPointer<ImageEditorModel> self(this);
  setBusy(true);
  restoring_ = true;
  // A raw pointer is enough for the queued work, because the worker's destructor waits for its
  // queue to finish.
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<ImageEditorRestoredSession>> restore;
  restore.work = [worker] { return worker->restoreSession(); };
  restore.pool = &worker->queue();
  auto restored = co_await restore;
  if (!self) co_return std::unexpected(ImageEditorCapabilityFailure{ImageEditorCapabilityFailure::Kind::unavailable, {}});
  restoring_ = false;
  if (restored) {
    applyRestoredSession(*restored);
  } else if (restored.error().errorNumber != ENOENT) {
    // didRestore_ stays false here, so a later call tries the restore again.
    setBusy(false);
    co_return std::unexpected(capabilityFailureOf(restored.error()));
  }
  // Also reached on ENOENT: a session file or kept picture that is not there counts as nothing to
  // restore, and later calls return at once.
  didRestore_ = true;
  setBusy(false);
  co_return ImageEditorCapabilityResult<void>{};
}

// The recipe is copied into the work, so later edits do not reach this save. No member is used
// after the wait, which is why there is no QPointer here.
QCoro::Task<ImageEditorCapabilityResult<void>> ImageEditorModel::saveSessionForCapability() {
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<void>> save;
  save.work = [worker, recipe = recipe_] { return worker->saveSession(recipe); };
  save.pool = &worker->queue();
  auto saved = co_await save;
  if (!saved) co_return std::unexpected(capabilityFailureOf(saved.error()));
  co_return ImageEditorCapabilityResult<void>{};
}

QCoro::Task<ImageEditorCapabilityResult<void>> ImageEditorModel::exportForCapability(std::filesystem::path destination,
                                                                                     int width, bool jpeg,
                                                                                     double quality) {
  return exportWithoutPanel(std::move(destination), width, jpeg, quality, ImageEditorExistingFile::refuse, {});
}

// The export lands only where the caller's reserved empty file still stands. A hold does not let
// this path through: it is refused while busy_ is set.
QCoro::Task<ImageEditorCapabilityResult<void>> ImageEditorModel::exportIntoReservation(
    std::filesystem::path destination, int width, bool jpeg, double quality, ImageEditorReservation reservation) {
  return exportWithoutPanel(std::move(destination), width, jpeg, quality, ImageEditorExistingFile::reserved,
                            reservation);
}

QCoro::Task<ImageEditorCapabilityResult<void>> ImageEditorModel::exportWithoutPanel(std::filesystem::path destination,
                                                                                    int width, bool jpeg,
                                                                                    double quality,
                                                                                    ImageEditorExistingFile existing,
                                                                                    ImageEditorReservation reservation) {
  // Only the capability path takes a hold, and only its export runs in it.
  const bool held = capabilityExportHeld_ && existing == ImageEditorExistingFile::refuse;
  // busy_ normally refuses a second job, but a hold sets busy_ itself, so the export it was taken
  // for has to pass.
  if ((busy_ && !held) || !hasImage())
    co_return std::unexpected(ImageEditorCapabilityFailure{ImageEditorCapabilityFailure::Kind::unavailable, {}});
  QPointer<ImageEditorModel> self(this);
  // The recipe as it is now: edits made while the file is written wait for
  // the next export.
  const ImageEditRecipe recipe = recipe_;
  setBusy(true);
  ImageEditorWorker* worker = worker_.get();
  const QString path = QString::fromStdString(destination.string());
  ThreadPoolWork<ImageEditorResult<void>> exported;
  exported.work = [worker, recipe, path, width, jpeg, quality, existing, reservation] {
    return worker->exportImage(recipe, path, width, jpeg, quality, existing, reservation);
  };
  exported.pool = &worker->queue();
  auto result = co_await exported;
  // Under a hold busy_ stays set until releaseCapabilityExport, so no other job gets in between
  // the end of the write and the release.
  if (self && !held) self->setBusy(false);
  if (!result) co_return std::unexpected(capabilityFailureOf(result.error()));
  co_return ImageEditorCapabilityResult<void>{};
}

// Reserves the model ahead of an export: call this, then exportForCapability, then
// releaseCapabilityExport. A false return means no hold was taken.
bool ImageEditorModel::holdForCapabilityExport() {
  if (busy_ || !hasImage()) return false;
  capabilityExportHeld_ = true;
  setBusy(true);
  return true;
}

void ImageEditorModel::releaseCapabilityExport() {
  // Releasing twice, or without a hold, does nothing; otherwise it would clear a busy_ that
  // belongs to another job.
  if (!std::exchange(capabilityExportHeld_, false)) return;
  setBusy(false);
}

}  // namespace Orvanta
