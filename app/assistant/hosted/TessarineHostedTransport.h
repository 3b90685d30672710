#pragma once
// The shared road of every hosted request: refuse while the service is
// disabled or has no address, load or make the device credential (the
// store lets one request at a time through, the others await their turn),
// address and headers, and the JSON POST
// whose failing status becomes the service's own error text.
//
// Thread: main thread (the client's network session lives there).
// Failures: TessarineHostedError; a stop request ends a request with the
// cancelled transport error.
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineBillingClientError.h"
#include "app/assistant/hosted/TessarineBillingKeychainStore.h"

namespace Orvanta {

// The hyphenated form, lower-cased: how request bodies carry UUIDs.
QString lowercaseUUIDText(const QUuid& uuid);

// The base address with `path` appended as path components; a leading "/"
// makes no difference.
QUrl tessarineRequestURL(const QUrl& baseURL, const QString& path);

// Steps every hosted operation takes before building its body: disabled,
// then an unusable address, refuse without touching the credential; then the
// credential store's answer.
QCoro::Task<TessarineHostedResult<TessarineBillingDeviceIdentity>> hostedDeviceIdentity(TessarineBillingClient client);

// {"installationID": lower-case UUID, "deviceSecret": as stored}: the start
// of every hosted body.
AIJSONValue hostedBodyStart(const TessarineBillingDeviceIdentity& identity);

// The module store's body: the credential, then its request record's own
// JSON form under "input".
AIJSONValue moduleStoreBody(const TessarineBillingDeviceIdentity& identity, AIJSONValue input);

// POST to `path` with "Content-Type" (and "Accept" when `acceptsJSON`)
// "application/json" and the environment header ("live" or "test"); caches
// ignored; `timeoutSeconds` as the transfer time-out. Nothing without a
// usable address.
std::optional<QNetworkRequest> hostedRequest(const TessarineBillingConfiguration& configuration, const QString& path,
                                             double timeoutSeconds, bool acceptsJSON);

// The JSON of a 2xx reply. A struct, since std::expected cannot hold the
// JSON value itself inside a coroutine task (its conversions make the
// comparison operators recursive).
struct TessarineHostedReply {
  AIJSONValue json;
};

// Sends `body` and returns the JSON of a 2xx reply for the caller to decode.
// A stop request noticed once the reply is in wins over the reply; a reply
// past `maximumReplyBytes` fails with responseTooLarge.
QCoro::Task<TessarineHostedResult<TessarineHostedReply>> postJSON(TessarineBillingClient client, AIJSONValue body, QString path,
                                                         double timeoutSeconds, std::stop_token stop,
                                                         std::optional<qint64> maximumReplyBytes = std::nullopt);

// What a caller may tighten on the JSON POST.
struct HostedPostRules {
  std::optional<qint64> maximumReplyBytes;
  // Off: a redirect of any kind ends the request unfollowed.
  bool followsRedirects = true;
  // The text of a failing status whose body holds no service error.
  QString unavailableText = tessarineBillingUnavailableText;
};

QCoro::Task<TessarineHostedResult<TessarineHostedReply>> postJSON(TessarineBillingClient client, AIJSONValue body, QString path,
                                                         double timeoutSeconds, std::stop_token stop,
                                                         HostedPostRules rules);

inline TessarineHostedError cancelledHostedRequest() {
  return AIClientError(AITransportError{AITransportError::Reason::cancelled, 5, {}});
}

}  // namespace Orvanta
