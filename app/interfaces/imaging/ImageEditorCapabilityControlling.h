#pragma once
// What the capability runtime asks of the image editor: the state agents
// read, the restore of the saved session that runs before any image
// capability, the session save, and an export of the recipe as it stands
// when the export starts. The image editor's model implements it.
// Thread: main thread only; the tasks resume there.
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/JSONWriter.h"

namespace Orvanta {

struct ImageEditorCapabilityState {
  QUuid documentID;
  bool loaded = false;
  bool busy = false;
  qint64 width = 0;
  qint64 height = 0;
  // The recipe as the editor writes it: a JSON object, or why it could not
  // be written.
  std::string recipeJSON;
  std::optional<KestrelwoodCore::JSONWriteError> recipeError;
};

struct ImageEditorCapabilityFailure {
  // busy: a restore or another document operation runs; failed: the
  // editor's own message.
  enum class Kind { busy, unavailable, failed };
  Kind kind = Kind::failed;
  QString message;
};

template <typename T>
using ImageEditorCapabilityResult = std::expected<T, ImageEditorCapabilityFailure>;

class ImageEditorCapabilityControlling {
 public:
  virtual ~ImageEditorCapabilityControlling() = default;

  virtual ImageEditorCapabilityState capabilityState() const = 0;
  virtual bool didRestore() const = 0;
  // Once per start: brings back the saved session (none saved counts as done).
  virtual QCoro::Task<ImageEditorCapabilityResult<void>> restoreForCapability() = 0;
  virtual QCoro::Task<ImageEditorCapabilityResult<void>> saveSessionForCapability() = 0;
  // Holds the editor busy for a whole capability export, from before its
  // destination is reserved until its receipt is written; false (nothing
  // held) when it is busy already or has no image. The holder releases it
  // once, whatever the outcome.
  virtual bool holdForCapabilityExport() = 0;
  virtual void releaseCapabilityExport() = 0;
  // Writes a new file at `destination` (never replacing one); the editor is
  // busy until it is written, or on while a capability export holds it.
  virtual QCoro::Task<ImageEditorCapabilityResult<void>> exportForCapability(std::filesystem::path destination,
                                                                             int width, bool jpeg, double quality) = 0;
};

}  // namespace Orvanta
