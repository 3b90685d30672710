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

namespace Orvanta {

inline constexpr const char* trackerPortMessage =
    "Automatic trackers require a public HTTPS service on its standard port. Private services can use a manually "
    "confirmed connection.";
inline constexpr const char* trackerResolveMessage = "The tracker source could not be resolved to a public service.";

// IPv4 outside 0/8, 10/8, 127/8, 100.64/10, 169.254/16, 172.16/12,
// 192.168/16, 198.18/15, 224/3 and the documentation and protocol ranges
// 192.0.0/24, 192.0.2/24, 198.51.100/24, 203.0.113/24; IPv6 inside 2000::/3
// but outside 2001:db8::/32, 2002::/16 and 2001::/32.
bool isPublicTrackerAddress(const QHostAddress& address);

// The host's addresses in the resolver's order; none when it fails or
// answers nothing. Blocking.
using TrackerHostResolver = std::function<std::optional<QList<QHostAddress>>(const QString& host)>;
std::optional<QList<QHostAddress>> resolveTrackerHost(const QString& host);

// The vetted addresses of an address already accepted as a connection URL.
QCoro::Task<std::expected<QStringList, ModuleCreatorError>> vetTrackerSource(
    QUrl url, TrackerHostResolver resolver = resolveTrackerHost);

}  // namespace Orvanta
