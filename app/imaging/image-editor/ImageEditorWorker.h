#pragma once
// The image editor's back end: imports (a copy of the user's file kept in the
// working folder), the session file beside it, preview renders from a
// 1600-pixel thumbnail, restore, clear and export. The user's file is only
// read, never written.
//
// Owner: the image editor's model; the assistant and the capability runtime
// reach it through the model. Thread: every operation may be called from any
// thread and runs to completion under the worker's lock, so two never
// interleave; `queue()` is the one thread the model runs them on.
// Failures: ImageEditorFailure, or the file system's or JSON reader's own.
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <mutex>
#include <optional>

#include <sys/types.h>

#include "app/imaging/image-editor/ImageEditRecipe.h"

namespace Orvanta {

struct ImageEditorLoad {
  QImage thumbnail;
  qint64 width = 0;
  qint64 height = 0;
};

struct ImageEditorRestoredSession {
  ImageEditorLoad load;
  ImageEditRecipe recipe;
  // The imported file's location as the session names it.
  std::optional<QString> originalPath;
};

// What an export may find at its destination: anything (the save panel
// asked), nothing, or only the empty file reserved for it (`reservation`).
enum class ImageEditorExistingFile { replace, refuse, reserved };

struct ImageEditorReservation {
  dev_t device = 0;
  ino_t inode = 0;
};

class ImageEditorWorker {
 public:
  static constexpr qint64 maximumFileBytes = 100'000'000;
  static constexpr double maximumPixels = 40'000'000;
  static constexpr qint64 maximumSessionBytes = 2'000'000;
  static constexpr int thumbnailSide = 1600;
  static constexpr int maximumExportWidth = 16'000;

  explicit ImageEditorWorker(QString directory);
  ~ImageEditorWorker();

  // "ImageEditor" in the application's support folder.
  static QString defaultDirectory();
  const QString& directory() const { return directory_; }
  QThreadPool& queue() { return queue_; }

  // `recordOriginal` false for pasted or dropped data, whose temporary file
  // names nothing the user knows.
  ImageEditorResult<ImageEditorLoad> open(const QString& path, bool keepCopy, bool recordOriginal = true);
  ImageEditorResult<void> clear();
  ImageEditorResult<void> saveSession(const ImageEditRecipe& recipe);
  ImageEditorResult<ImageEditorRestoredSession> restoreSession();
  ImageEditorResult<QImage> renderPreview(const ImageEditRecipe& recipe);
  // The preview render, opaque, at most `inspectionSide` on its longest
  // edge, as a JPEG that carries no metadata and is at most
  // `maximumInspectionBytes`.
  ImageEditorResult<QByteArray> inspectionJPEG(const ImageEditRecipe& recipe);
  static constexpr int inspectionSide = 1024;
  static constexpr qsizetype maximumInspectionBytes = 1'048'576;
  // max(1, ⌊side × s⌋) with s = min(1024 / longest edge, 1).
  static QSize inspectionSize(QSize rendered);
  // Writes exactly `destination`, through a hidden file in its folder.
  ImageEditorResult<void> exportImage(const ImageEditRecipe& recipe, const QString& destination, int width, bool jpeg,
                                      double quality, ImageEditorExistingFile existing,
                                      ImageEditorReservation reservation = {});

  // The pipeline: transforms, crop, grade, exposure, sharpening, scaling,
  // marks. Pure; any thread.
  static ImageEditorResult<QImage> render(const QImage& image, const ImageEditRecipe& recipe, int width, bool preview,
                                          bool opaque);

  std::optional<QString> sourcePath() const;
  std::optional<QString> originalPath() const;

 private:
  ImageEditorResult<ImageEditorLoad> openLocked(const QString& path, bool keepCopy, bool recordOriginal);
  ImageEditorResult<void> writeSession(const QString& source, const std::optional<QString>& original,
                                       const ImageEditRecipe& recipe);
  QString sessionPath() const;

  const QString directory_;
  mutable std::mutex lock_;
  QImage thumbnail_;
  std::optional<QString> sourcePath_;
  std::optional<QString> originalPath_;
  QThreadPool queue_;
};

}  // namespace Orvanta
