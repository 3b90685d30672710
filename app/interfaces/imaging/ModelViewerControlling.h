#pragma once
// What the desktop host asks of the 3D model viewer's model: loading state,
// the loaded model, and the commands of its Rado Redozuz menu and file drops.
// The model viewer implements it; until it exists the application model
// holds none and the menu and drops leave it alone.
// Thread: main thread only. The viewer reports its own failures.
#include <QUrl>

namespace Orvanta {

class ModelViewerAssistantControlling;

class ModelViewerControlling {
 public:
  virtual ~ModelViewerControlling() = default;

  virtual bool isLoading() const = 0;
  virtual bool hasContent() const = 0;
  // Unless loading: an open dialog for model files, then the load.
  virtual void presentOpenPanel() = 0;
  // Cancels the import, clears the content and error, resets the view.
  virtual void clear() = 0;
  virtual void resetView() = 0;
  // When not loading and no load runs: loads the model file.
  virtual void load(const QUrl& url) = 0;
  // The camera and mesh the assistant reads and moves
  // (ModelViewerAssistantControlling.h); the viewer answers itself.
  virtual ModelViewerAssistantControlling* assistantControls() { return nullptr; }
};

}  // namespace Orvanta
