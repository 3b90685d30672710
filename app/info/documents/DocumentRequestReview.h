#pragma once
// A prepared document request that waits for the user's approval: the
// record, its local extraction, the chosen facts and the recipient. Nothing
// is sent while it is pending. Pure value; any thread.
#include <QString>
#include <QUuid>

#include <vector>

#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"

namespace Orvanta {

inline constexpr std::size_t maximumDocumentRequestBytes = 28'000;

struct DocumentRequestReview {
  QUuid id;
  DocumentRecord record;
  DocumentExtraction extraction;
  std::vector<DocumentFact> facts;  // empty for an analysis
  DocumentAIConnection connection;
  bool filling = false;

  // The exact user text that the request sends.
  QString requestText() const;
};

// "Orvanta AI" for the hosted service, else the provider's name.
QString documentRecipientName(const DocumentAIConnection& connection);

// Refuses a user text over 28,000 UTF-8 bytes with the module's text.
DocumentResult<void> checkDocumentRequestSize(const QString& userText);

}  // namespace Orvanta
