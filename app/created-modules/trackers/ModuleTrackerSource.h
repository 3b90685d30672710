#pragma once
// The safe form of a tracker's or live explorer's source: a public host name
// on port 443 whose every resolved address is public. The name is resolved
// once; the read then connects only to the addresses vetted here (the
// transfer's `pinnedAddresses`), so a later, rebinding answer of the
// resolver reaches nothing.
//
// Thread: `vetTrackerSource` on the main thread; the resolver runs on the
// thread pool. The address rule is pure; any thread.
// Failures: ModuleCreatorError::invalid with the fixed messages below.
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/platform/http/HTTPExchangeAddresses.h"

namespace Orvanta {

inline constexpr const char* trackerPortMessage =
    "Automatic trackers require a public HTTPS service on its standard port. Private services can use a manually "
    "confirmed connection.";
inline constexpr const char* trackerResolveMessage = "The tracker source could not be resolved to a public service.";

// The address rule and the resolver are the web exchange's own.
using TrackerHostResolver = HostResolver;
inline std::optional<QList<QHostAddress>> resolveTrackerHost(const QString& host) { return resolveHostAddresses(host); }

// The vetted addresses of an address already accepted as a connection URL.
QCoro::Task<std::expected<QStringList, ModuleCreatorError>> vetTrackerSource(
    QUrl url, TrackerHostResolver resolver = resolveTrackerHost);

}  // namespace Orvanta
