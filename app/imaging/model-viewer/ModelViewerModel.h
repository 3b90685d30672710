#pragma once
// The 3D model viewer's one model: the shown model, loading state, the last
// error, the orbit camera (yaw, pitch, zoom) and the wireframe flag, with
// every operation the views, the desktop host and module control call.
// Nothing of it is kept across starts.
//
// Owned by the application model, made on first use. Main thread only.
// Files load on one worker of its own, one at a time; a result that comes
// back after `clear()` is dropped by `generation`. Failures show as `error`.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/interfaces/imaging/ModelViewerAssistantControlling.h"
#include "app/interfaces/imaging/ModelViewerControlling.h"
#include "app/imaging/model-viewer/ModelViewerLoadedModel.h"

namespace Orvanta {

class ModelViewerModel final : public QObject, public ModelViewerControlling, public ModelViewerAssistantControlling {
  Q_OBJECT
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(double yaw READ yaw NOTIFY yawChanged)
  Q_PROPERTY(double pitch READ pitch NOTIFY pitchChanged)
  Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
  Q_PROPERTY(bool wireframe READ wireframe WRITE setWireframe NOTIFY wireframeChanged)

 public:
  static constexpr double initialYaw = 0.5;
  static constexpr double initialPitch = 0.25;
  static constexpr double pitchLimit = 1.45;
  static constexpr double minimumZoom = 0.25;
  static constexpr double maximumZoom = 8.0;

  // Calls `completion` with the chosen file, or never when the user cancels.
  using OpenPanelCompletion = std::function<void(const QUrl&)>;
  // The file chooser, installed by the views at start (the model has no widgets).
  using OpenPanelChooser = std::function<void(OpenPanelCompletion completion)>;
  static void setOpenPanelChooser(OpenPanelChooser chooser);

  explicit ModelViewerModel(QObject* parent = nullptr);
  ~ModelViewerModel() override;

  // The model on display, or none.
  const std::shared_ptr<ModelViewerLoadedModel>& loadedModel() const { return loadedModel_; }
  // The message of the last failed import; empty when none.
  QString error() const { return error_; }
  void clearError();
  // Counts the imports and clears: a result of an older one is dropped.
  int generation() const { return generation_; }
  // An import task exists (from `load` until it has ended, also after `clear`).
  bool hasImportTask() const { return importRunning_; }

  // ModelViewerControlling
  bool isLoading() const override { return isLoading_; }
  bool hasContent() const override { return loadedModel_ != nullptr; }
  void presentOpenPanel() override;
  void clear() override;
  void resetView() override;
  void load(const QUrl& url) override;
  ModelViewerAssistantControlling* assistantControls() override { return this; }

  // ModelViewerAssistantControlling
  std::optional<ModelViewerContent> content() const override;
  double yaw() const override { return yaw_; }
  double pitch() const override { return pitch_; }
  double zoom() const override { return zoom_; }
  bool wireframe() const override { return wireframe_; }
  void rotate(double yawDelta, double pitchDelta) override;
  void zoomBy(double factor) override;
  // Stores the flag and restyles the shown model's material.
  void setWireframe(bool wireframe) override;
  void loadExample() override;

 signals:
  void loadedModelChanged();
  void isLoadingChanged();
  void errorChanged();
  void yawChanged();
  void pitchChanged();
  void zoomChanged();
  void wireframeChanged();

 private:
  QCoro::Task<> importModel(QUrl url, std::stop_token stop);
  void applyFillMode();
  void setLoading(bool loading);
  void setError(const QString& error);
  void setLoadedModel(std::shared_ptr<ModelViewerLoadedModel> model);
  void setAngles(double yaw, double pitch);
  void setZoomValue(double zoom);

  std::shared_ptr<ModelViewerLoadedModel> loadedModel_;
  bool isLoading_ = false;
  QString error_;
  double yaw_ = initialYaw;
  double pitch_ = initialPitch;
  double zoom_ = 1.0;
  bool wireframe_ = false;
  int generation_ = 0;
  bool importRunning_ = false;
  std::stop_source importStop_;
  // The loader's one worker: at most one file is parsed at a time.
  QThreadPool loaderPool_;
};

}  // namespace Orvanta
