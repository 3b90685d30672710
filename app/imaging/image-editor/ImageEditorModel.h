#pragma once
// The image editor's one model: the recipe with its undo history, the
// unedited and the rendered image, the source size, the export settings,
// the busy flag and the message the views show; the document operations
// (open, paste, drop, restore, clear, export) over the worker it owns.
//
// Owned by the application model for the life of the process. Main thread
// only. Pixel and file work runs on the worker's one thread; a result
// computed for an older `generation` is dropped. Failures show as `error`.
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/imaging/ImageEditorCapabilityControlling.h"
#include "app/interfaces/imaging/ImageEditorControlling.h"
#include "app/imaging/image-editor/ImageEditRecipe.h"
#include "app/imaging/image-editor/ImageEditorWorker.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class ImageEditorModel final : public QObject, public ImageEditorControlling, public ImageEditorCapabilityControlling {
  Q_OBJECT

 public:
  static constexpr int historyLimit = 60;
  static constexpr double renderDelaySeconds = 0.06;
  static constexpr qint64 maximumPastedBytes = 100'000'000;

  // Blocking work on the worker's thread; the model awaits it.
  using Loader = std::function<ImageEditorResult<ImageEditorLoad>(ImageEditorWorker&)>;
  // The views' panels: the model has no widgets. The open panel calls back
  // with the chosen file; the save panel with the chosen destination (never
  // when the user cancels).
  using OpenPanelChooser = std::function<void(std::function<void(const QUrl&)> completion)>;
  using SavePanelChooser =
      std::function<void(const QString& proposedName, bool jpeg, std::function<void(const QUrl&)> completion)>;
  static void setOpenPanelChooser(OpenPanelChooser chooser);
  static void setSavePanelChooser(SavePanelChooser chooser);

  explicit ImageEditorModel(const QString& directory, std::shared_ptr<Clock> clock = nullptr,
                            QObject* parent = nullptr);
  ~ImageEditorModel() override;

  const ImageEditRecipe& recipe() const { return recipe_; }
  const QImage& preview() const { return preview_; }
  const QImage& original() const { return original_; }
  bool hasImage() const { return !original_.isNull(); }
  QUuid capabilityDocumentID() const { return capabilityDocumentID_; }
  qint64 sourceWidth() const { return sourceWidth_; }
  qint64 sourceHeight() const { return sourceHeight_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  qint64 exportWidth() const { return exportWidth_; }
  bool jpeg() const { return jpeg_; }
  double quality() const { return quality_; }
  const std::optional<QString>& sourceName() const { return sourceName_; }
  const std::optional<QUrl>& lastExportURL() const { return lastExportURL_; }
  qint64 exportRequest() const { return exportRequest_; }
  qint64 cancelCanvasRequest() const { return cancelCanvasRequest_; }
  const std::vector<ImageEditRecipe>& undoStack() const { return undoStack_; }
  const std::vector<ImageEditRecipe>& redoStack() const { return redoStack_; }
  qint64 generation() const { return generation_; }
  bool gestureOpen() const { return beforeGesture_.has_value(); }
  ImageEditorWorker& worker() { return *worker_; }
  std::shared_ptr<ImageEditorWorker> sharedWorker() const { return worker_; }

  void setError(std::optional<QString> error);
  void setExportWidth(qint64 width);
  void setJpeg(bool jpeg);
  void setQuality(double quality);
  void setHasActiveCanvasEdit(bool active);
  // The footer's Dismiss: the exported file itself stays.
  void dismissExportNotice() { setLastExportURL(std::nullopt); }
  // Direct writes by the views inside an open edit (curves, mark moves,
  // typing): beginGesture() first, scheduleRender() after.
  void setRecipe(ImageEditRecipe recipe);

  // Edits.
  void beginGesture();
  void commitGesture();
  void setAdjustment(double value, double ImageEditRecipe::* field);
  void setColorAdjustment(double value, double VideoEditorColor::* field);
  void applyRecipe(const ImageEditRecipe& recipe);
  void applyCrop(const QRectF& crop);
  void resetAll();
  void resetAdjustments();
  void resetAdjustment(double ImageEditRecipe::* field);
  void resetColorAdjustment(double VideoEditorColor::* field);
  void resetCrop();
  void rotateLeft();
  void rotateRight();
  void flipHorizontal();
  void flipVertical();
  void addMark(const ImageMarkup& mark);
  void updateMark(std::size_t index, const ImageMarkup& mark);
  void removeMark(std::size_t index);
  void clearMarks();
  void scheduleRender();

  // Document operations.
  void importImage(std::optional<QString> name, Loader loader);
  // How an awaited import ended: a stop heard before the picture was taken
  // in keeps the image and recipe that were there; `busy` started nothing.
  enum class ImportEnd { imported, failed, stopped, busy };
  // A chosen file's import, awaited to its end however long the load takes;
  // a failure's text shows as `error`.
  QCoro::Task<ImportEnd> importFile(QUrl url, std::stop_token stop);
  void openImage();
  void pasteFrom(const QMimeData* data);
  // Image data dropped or pasted without a file: kept in a private temporary
  // file for the load, gone afterwards.
  void importImageData(const QByteArray& data);
  bool acceptDrop(const QMimeData* data);
  void restoreIfNeeded();
  QCoro::Task<void> clearEditor();
  void requestExport();
  void exportWithSavePanel();
  QCoro::Task<void> exportTo(QUrl destination);
  // The inspection picture of the current recipe (the worker's
  // `inspectionJPEG`). Refused when busy or empty; otherwise the editor
  // stays busy, also once the picture is made, until finishInspection(),
  // so no command edits while the picture is written.
  // Wrapped: GCC 12 cannot compare the bare result inside a coroutine.
  struct InspectionJPEG {
    ImageEditorResult<QByteArray> bytes;
  };
  QCoro::Task<InspectionJPEG> inspectionJPEG();
  void finishInspection() { setBusy(false); }
  // "Harbour – Edited.png", "Edited Image.jpg".
  QString proposedExportName() const;

  // ImageEditorControlling
  bool isBusy() const override { return busy_; }
  bool hasOriginal() const override { return hasImage(); }
  bool canUndo() const override { return !undoStack_.empty() || beforeGesture_.has_value(); }
  bool canRedo() const override { return !redoStack_.empty(); }
  bool isGestureInProgress() const override { return beforeGesture_.has_value(); }
  bool hasActiveCanvasEdit() const override { return hasActiveCanvasEdit_; }
  void requestCanvasCancel() override;
  void presentOpenPanel() override { openImage(); }
  void presentExportPanel() override { requestExport(); }
  void pasteImage() override;
  void undo() override;
  void redo() override;
  void openDroppedFile(const QUrl& url, const QString& name) override;
  ImageEditorCapabilityControlling* capabilityControls() override { return this; }

  // ImageEditorCapabilityControlling
  ImageEditorCapabilityState capabilityState() const override;
  bool didRestore() const override { return didRestore_; }
  QCoro::Task<ImageEditorCapabilityResult<void>> restoreForCapability() override;
  QCoro::Task<ImageEditorCapabilityResult<void>> saveSessionForCapability() override;
  bool holdForCapabilityExport() override;
  void releaseCapabilityExport() override;
  QCoro::Task<ImageEditorCapabilityResult<void>> exportForCapability(std::filesystem::path destination, int width,
                                                                     bool jpeg, double quality) override;
  // The same into the empty file reserved at `destination`, which only this
  // export may replace.
  QCoro::Task<ImageEditorCapabilityResult<void>> exportIntoReservation(std::filesystem::path destination, int width,
                                                                       bool jpeg, double quality,
                                                                       ImageEditorReservation reservation);

 Q_SIGNALS:
  void recipeChanged();
  void previewChanged();
  void originalChanged();
  void sourceSizeChanged();
  void busyChanged();
  void errorChanged();
  void exportWidthChanged();
  void jpegChanged();
  void qualityChanged();
  void sourceNameChanged();
  void lastExportURLChanged();
  void exportRequestChanged();
  void cancelCanvasRequestChanged();
  void hasActiveCanvasEditChanged();
  void historyChanged();

 private:
  // One complete undo step: `change` edits a copy of the recipe.
  void edit(const std::function<void(ImageEditRecipe&)>& change);
  void assignRecipe(ImageEditRecipe recipe);
  void setPreview(QImage image);
  void setOriginal(QImage image);
  void setBusy(bool busy);
  void setSourceSize(qint64 width, qint64 height);
  void setSourceName(std::optional<QString> name);
  void setLastExportURL(std::optional<QUrl> url);
  void setStacks(std::vector<ImageEditRecipe> undo, std::vector<ImageEditRecipe> redo);
  void cancelRender();
  bool beginImport();
  QCoro::Task<ImportEnd> runImport(std::optional<QString> name, Loader loader, std::stop_token stop = {});
  QCoro::Task<void> runRestore();
  void applyRestoredSession(const ImageEditorRestoredSession& restored);
  QCoro::Task<void> runRender(ImageEditRecipe recipe, qint64 generation);
  QCoro::Task<ImageEditorCapabilityResult<void>> exportWithoutPanel(std::filesystem::path destination, int width,
                                                                    bool jpeg, double quality,
                                                                    ImageEditorExistingFile existing,
                                                                    ImageEditorReservation reservation);

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<ImageEditorWorker> worker_;
  ImageEditRecipe recipe_ = ImageEditRecipe::neutral();
  QImage preview_;
  QUuid capabilityDocumentID_ = QUuid::createUuid();
  QImage original_;
  qint64 sourceWidth_ = 0;
  qint64 sourceHeight_ = 0;
  bool busy_ = false;
  // A capability export holds `busy_` beyond its file's write.
  bool capabilityExportHeld_ = false;
  std::optional<QString> error_;
  qint64 exportWidth_ = 1600;
  bool jpeg_ = false;
  double quality_ = 0.9;
  std::optional<QString> sourceName_;
  std::optional<QUrl> lastExportURL_;
  qint64 exportRequest_ = 0;
  qint64 cancelCanvasRequest_ = 0;
  bool hasActiveCanvasEdit_ = false;
  std::vector<ImageEditRecipe> undoStack_;
  std::vector<ImageEditRecipe> redoStack_;
  std::unique_ptr<ClockTimer> renderTimer_;
  // Counts started render tasks; a task that is no longer the newest drops
  // its result, as a cancelled one.
  qint64 renderTask_ = 0;
  std::optional<ImageEditRecipe> beforeGesture_;
  qint64 generation_ = 0;
  bool didRestore_ = false;
  // A restore of the saved session runs (the views' or an agent's).
  bool restoring_ = false;
};

}  // namespace Orvanta
