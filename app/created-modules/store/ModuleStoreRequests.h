#pragma once
// The module store's one request road: the request record inside the
// hosted body (credential first, then "input"), POSTed to the store's path
// with a 30-second time-out, no redirect followed and every reply, error
// replies included, cut off past 131,072 bytes. Bodies carry the device
// secret and are never logged.
//
// Thread: main thread (the client's network session lives there).
// Failures: TessarineHostedError; the store's own refusals are the
// creator's `invalid` errors with their fixed texts.
#include <QString>

#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/created-modules/store/ModuleStoreRecords.h"

namespace Orvanta {

inline const QString moduleStorePath = QStringLiteral("/api/tessarine/modules");
inline constexpr double moduleStoreTimeoutSeconds = 30.0;
inline constexpr qint64 moduleStoreReplyBytes = 131'072;
inline const QString moduleStoreUnavailableText = QStringLiteral("Module Store is temporarily unavailable.");
inline const QString moduleStoreOversizeText = QStringLiteral("Store response exceeds its size budget.");

// The reply's JSON, whatever record the caller reads it as.
QCoro::Task<TessarineHostedResult<TessarineHostedReply>> requestModuleStore(TessarineBillingClient client,
                                                                           ModuleStoreRequest request,
                                                                           std::stop_token stop);
QCoro::Task<TessarineHostedResult<ModuleStoreCatalog>> requestModuleStoreCatalog(TessarineBillingClient client,
                                                                                std::stop_token stop);
QCoro::Task<TessarineHostedResult<ModuleStoreDownload>> requestModuleStoreDownload(TessarineBillingClient client,
                                                                                  QUuid listingID,
                                                                                  std::stop_token stop);
// The listing's download, refused with `changedText` unless it names the
// listing and the revision the catalogue showed.
QCoro::Task<TessarineHostedResult<ModuleStoreDownload>> requestListingDownload(TessarineBillingClient client,
                                                                              ModuleStoreListing listing,
                                                                              QString changedText,
                                                                              std::stop_token stop);
// Any JSON value acknowledges.
QCoro::Task<TessarineHostedResult<ModuleStoreAcknowledgment>> requestModuleStoreAcknowledgment(
    TessarineBillingClient client, ModuleStoreRequest request, std::stop_token stop);

}  // namespace Orvanta
