#pragma once
// One document request: the user text (at most 28,000 UTF-8 bytes, sent in
// pieces of 4,000 characters) and a system text go to the hosted service or
// to the user's own provider; one reply text comes back.
//
// Thread: main thread (the network sessions live there). Failures: the
// module's texts, the clients' own messages; a stop request is a cancellation.
#include <QString>

#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/info/documents/DocumentError.h"

namespace Orvanta {

inline constexpr qint64 maximumDocumentReplyBytes = 256'000;

QString documentAnalysisSystemPrompt();
// Three lines: the draft's rules, the reply's JSON form, and where boxes may go.
QString documentFormSystemPrompt();

QCoro::Task<DocumentResult<QString>> sendDocumentRequest(DocumentAIConnection connection, QString userText,
                                                         QString systemPrompt, std::stop_token stop = {});

}  // namespace Orvanta
