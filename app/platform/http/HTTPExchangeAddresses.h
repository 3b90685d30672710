#pragma once
// Which machines an address taken from fetched data may reach: a name is
// resolved once, every address it answers must be public, and the request
// then connects to the vetted address alone, so a later, rebinding answer
// of the resolver reaches nothing.
//
// Thread: the address rule is pure (any thread); `resolveHostAddresses`
// blocks; `vetPublicHost` runs it on the thread pool and resumes on the
// caller's thread.
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace Orvanta {

// IPv4 outside 0/8, 10/8, 127/8, 100.64/10, 169.254/16, 172.16/12,
// 192.168/16, 198.18/15, 224/3 and the documentation and protocol ranges
// 192.0.0/24, 192.0.2/24, 198.51.100/24, 203.0.113/24; IPv6 inside 2000::/3
// but outside 2001:db8::/32, 2002::/16 and 2001::/32.
bool isPublicAddress(const QHostAddress& address);

// The host's addresses in the resolver's order; none when it fails or
// answers nothing. Blocking.
using HostResolver = std::function<std::optional<QList<QHostAddress>>(const QString& host)>;
std::optional<QList<QHostAddress>> resolveHostAddresses(const QString& host);

// The host's addresses when it names at least one and every one is public
// (an address literal is judged as it stands); none otherwise.
QCoro::Task<std::optional<QList<QHostAddress>>> vetPublicHost(QString host,
                                                              HostResolver resolver = resolveHostAddresses);

}  // namespace Orvanta
