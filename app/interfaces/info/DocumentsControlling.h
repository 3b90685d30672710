#pragma once
// What the desktop host asks of the documents module's model: whether an
// operation runs, its error text, and filing dropped files. The documents
// model implements it; until it exists the application model holds none and
// drops leave it alone.
// Thread: main thread only.
#include <QList>
#include <QString>
#include <QUrl>

namespace Orvanta {

class DocumentsAssistantControlling;

class DocumentsControlling {
 public:
  virtual ~DocumentsControlling() = default;

  virtual bool isBusy() const = 0;
  // The message the documents module shows; empty clears it.
  virtual void setError(const QString& message) = 0;
  // Starts an operation under `activity` that files each URL in the
  // archive as an original and extracts its text locally. Refused, with the
  // module's own message, while another operation runs.
  virtual void fileOriginals(const QList<QUrl>& urls, const QString& activity) = 0;
  // Termination: the running task, and the pending request review.
  virtual void cancelTask() = 0;
  virtual void clearRequestReview() = 0;
  // What the assistant drives (DocumentsAssistant.h); the documents model
  // answers itself.
  virtual DocumentsAssistantControlling* assistantControls() { return nullptr; }
};

}  // namespace Orvanta
