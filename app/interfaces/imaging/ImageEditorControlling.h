#pragma once
// What the desktop host asks of the image editor's model: whether it works,
// what it holds, and the commands of its Rado Redozuz menus and file drops.
// The image editor implements it; until it exists the application model
// holds none and the menus and drops leave it alone.
// Thread: main thread only. The editor reports its own failures.
#include <QString>
#include <QUrl>

#include "app/interfaces/imaging/ImageEditorCapabilityControlling.h"

namespace Orvanta {

class ImageEditorControlling {
 public:
  virtual ~ImageEditorControlling() = default;

  virtual bool isBusy() const = 0;
  // An image is loaded.
  virtual bool hasOriginal() const = 0;
  virtual bool canUndo() const = 0;
  virtual bool canRedo() const = 0;
  // A canvas gesture runs (its before-gesture recipe is set).
  virtual bool isGestureInProgress() const = 0;
  virtual bool hasActiveCanvasEdit() const = 0;
  // Each call asks the canvas to cancel its edit (the counter goes up by one).
  virtual void requestCanvasCancel() = 0;
  // A view's leaving Escape: the first press cancels an unfinished canvas
  // edit (true) and the view stays.
  bool cancelsCanvasEdit() {
    if (!hasActiveCanvasEdit()) return false;
    requestCanvasCancel();
    return true;
  }

  virtual void presentOpenPanel() = 0;
  virtual void presentExportPanel() = 0;
  // "Copy an image first." when the clipboard holds none.
  virtual void pasteImage() = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
  // When not busy: marks the editor busy and loads `url` as the new source,
  // named `name`.
  virtual void openDroppedFile(const QUrl& url, const QString& name) = 0;
  // The capability runtime's side of the editor, owned by the editor.
  virtual ImageEditorCapabilityControlling* capabilityControls() { return nullptr; }
};

}  // namespace Orvanta
