/*
 * Runs the viewer's state changes and its one background import. load() starts importModel(),
 * which reads the file through loadModelFile() on the one-thread pool, then publishes the model or
 * an error when the coroutine resumes. Every change of state goes through a private setter that
 * emits its signal only when the value differs. clear() raises generation_ and requests a stop, so
 * an import still under way ends without showing anything.
 */
#include "app/imaging/model-viewer/ModelViewerModel.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/imaging/model-viewer/ModelViewerLoader.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

// Built on first use and empty until a chooser is installed, which presentOpenPanel() tests before
// calling it.
ModelViewerModel::OpenPanelChooser& installedChooser() {
  static ModelViewerModel::OpenPanelChooser chooser;
  return chooser;
}

}  // namespace

void ModelViewerModel::setOpenPanelChooser(OpenPanelChooser chooser) { installedChooser() = std::move(chooser); }

ModelViewerModel::ModelViewerModel(QObject* parent) : QObject(parent) { loaderPool_.setMaxThreadCount(1); }

ModelViewerModel::~ModelViewerModel() {
  // The stop request goes first so that the wait below is short: the reader leaves at its next
  // stop test.
  importStop_.request_stop();
  // A parse in progress finishes on the worker; its result is dropped.
  loaderPool_.waitForDone();
}

void ModelViewerModel::clearError() { setError({}); }

std::optional<ModelViewerContent> ModelViewerModel::content() const {
  if (!loadedModel_) return std::nullopt;
  return ModelViewerContent{loadedModel_->vertices, loadedModel_->triangles};
}

void ModelViewerModel::rotate(double yawDelta, double pitchDelta) {
  if (!std::isfinite(yawDelta) || !std::isfinite(pitchDelta)) return;
  // remainder() keeps yaw within -pi to pi however often the model is turned: 3.0 plus 0.5 gives
  // 3.5, stored as about -2.78. Pitch is clamped instead.
  setAngles(std::remainder(yaw_ + yawDelta, 2 * std::numbers::pi), std::clamp(pitch_ + pitchDelta, -pitchLimit, pitchLimit));
}

void ModelViewerModel::zoomBy(double factor) {
  if (!std::isfinite(factor) || factor <= 0) return;
  setZoomValue(std::clamp(zoom_ * factor, minimumZoom, maximumZoom));
}

void ModelViewerModel::resetView() {
  setAngles(initialYaw, initialPitch);
  setZoomValue(1.0);
}

void ModelViewerModel::setWireframe(bool wireframe) {
  const bool changed = wireframe_ != wireframe;
  wireframe_ = wireframe;
  // Restyles before the signal, so a listener finds flag and material in agreement.
  applyFillMode();
  if (changed) emit wireframeChanged();
}

void ModelViewerModel::applyFillMode() {
  if (loadedModel_) loadedModel_->material->fillMode = wireframe_ ? SceneFillMode::lines : SceneFillMode::fill;
}

void ModelViewerModel::presentOpenPanel() {
  if (isLoading_ || !installedChooser()) return;
  // The chooser may answer after this model is gone, so the callback holds a guarded pointer.
  QPointer<ModelViewerModel> self(this);
  installedChooser()([self](const QUrl& url) {
    if (self) self->load(url);
  });
}

void ModelViewerModel::loadExample() {
  if (isLoading_) return;
  auto example = makeExampleModel();
  example->material->fillMode = wireframe_ ? SceneFillMode::lines : SceneFillMode::fill;
  setLoadedModel(std::move(example));
  setError({});
  resetView();
}

void ModelViewerModel::clear() {
  // isLoading_ and importRunning_ stay set until the worker returns, so load() keeps refusing
  // until then.
  ++generation_;
  importStop_.request_stop();
  setLoadedModel(nullptr);
  setError({});
  setWireframe(false);
  resetView();
}

void ModelViewerModel::load(const QUrl& url) {
  if (isLoading_ || importRunning_) return;
  importRunning_ = true;
  importStop_ = std::stop_source();
  importModel(url, importStop_.get_token());
}

// The URL and token are taken by value because the coroutine outlives the caller's arguments.
QCoro::Task<> ModelViewerModel::importModel(QUrl url, std::stop_token stop) {
  QPointer<ModelViewerModel> self(this);
  setLoading(true);
  setError({});
  const int token = ++generation_;
  ThreadPoolWork<ModelViewerResult<std::shared_ptr<ModelViewerLoadedModel>>> work;
  work.work = [url, stop] { return loadModelFile(url, stop); };
  work.pool = &loaderPool_;
  auto result = co_await work;
  // The model may have been destroyed during the wait; no member may be touched before this test.
  if (!self) co_return;
  setLoading(false);
  importRunning_ = false;
  if (!result) {
    // A failed import leaves the earlier model on display; only the message changes.
    if (!result.error().isCancelled() && token == generation_) {
      setError(QCoreApplication::translate("ModelViewer", result.error().text().toUtf8().constData()));
    }
    co_return;
  }
  if (stop.stop_requested() || token != generation_) co_return;
  (*result)->material->fillMode = wireframe_ ? SceneFillMode::lines : SceneFillMode::fill;
  setLoadedModel(std::move(*result));
  resetView();
}

void ModelViewerModel::setLoading(bool loading) {
  if (isLoading_ == loading) return;
  isLoading_ = loading;
  emit isLoadingChanged();
}

void ModelViewerModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  emit errorChanged();
}

void ModelViewerModel::setLoadedModel(std::shared_ptr<ModelViewerLoadedModel> model) {
  if (loadedModel_ == model) return;
  loadedModel_ = std::move(model);
  emit loadedModelChanged();
}

void ModelViewerModel::setAngles(double yaw, double pitch) {
  if (yaw_ != yaw) {
    yaw_ = yaw;
    emit yawChanged();
  }
  if (pitch_ != pitch) {
    pitch_ = pitch;
    emit pitchChanged();
  }
}

void ModelViewerModel::setZoomValue(double zoom) {
  if (zoom_ == zoom) return;
  zoom_ = zoom;
  emit zoomChanged();
}

}  // namespace Orvanta
