#pragma once
// Everything a provider call can fail with: the layer's own AIChatError,
// or an error of a lower part passed on unchanged (the decoder's, the file
// system's, the network's, the JSON writer's, module control's, memory's).
// Texts never hold a key. Plain values; any thread.
#include <QString>

#include <variant>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIChatError.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIMemoryToolArguments.h"
#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

// The request never got an HTTP answer: no connection, a time-out, or the
// caller cancelled. `code` is QNetworkReply::NetworkError.
struct AITransportError {
  enum class Reason { failed, timedOut, cancelled };
  Reason reason = Reason::failed;
  int code = 0;
  QString description;
  friend bool operator==(const AITransportError&, const AITransportError&) = default;
};

using AIClientError = std::variant<AIChatError, KestrelwoodCore::DecodingError, AIFileError, AITransportError,
                                   KestrelwoodCore::JSONWriteError, AIAppControlError, AIMemoryStoreError>;

QString message(const AIClientError& error);
QString message(const AITransportError& error);

// The image loading's errors as the client's.
AIClientError clientError(const AIImageLoadError& error);

template <typename T>
using AIClientResult = std::expected<T, AIClientError>;

}  // namespace Orvanta
