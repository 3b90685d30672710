/*
 * Decides whether a host may be reached by judging every address it has. `vetPublicHost` takes an
 * address literal as it stands or sends a name to the resolver on the thread pool, then passes
 * each result through `isPublicAddress`. One refused address refuses the host, so the resolver
 * reports anything it cannot read as a null address, which fails that check.
 */
#include "app/platform/http/HTTPExchangeAddresses.h"

#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <memory>
#include <utility>

#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

bool isPublicAddress(const QHostAddress& address) {
  if (address.protocol() == QAbstractSocket::IPv4Protocol) {
    static const std::array<std::pair<const char*, int>, 13> refused{{
        {"0.0.0.0", 8},       {"10.0.0.0", 8},     {"127.0.0.0", 8},      {"100.64.0.0", 10},  {"169.254.0.0", 16},
        {"172.16.0.0", 12},   {"192.168.0.0", 16}, {"198.18.0.0", 15},    {"224.0.0.0", 3},    {"192.0.0.0", 24},
        {"192.0.2.0", 24},    {"198.51.100.0", 24}, {"203.0.113.0", 24},
    }};
    for (const auto& [network, prefix] : refused)
      if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), prefix)) return false;
    return true;
  }
  // A null address has neither protocol and is refused here.
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;
  // Mapped IPv4 and every other form outside global unicast fall here.
  if (!address.isInSubnet(QHostAddress(QStringLiteral("2000::")), 3)) return false;
  for (const auto& [network, prefix] : {std::pair{"2001:db8::", 32}, std::pair{"2002::", 16}, std::pair{"2001::", 32}})
    if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), prefix)) return false;
  return true;
}

std::optional<QList<QHostAddress>> resolveHostAddresses(const QString& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // IPv6 answers only where the machine has IPv6: the exchange reaches the first address alone.
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  // Owns the list from here on, so the early return in the loop frees it too.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
  QList<QHostAddress> addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    // An entry without an address refuses the whole answer.
    if (!entry->ai_addr) return QList<QHostAddress>{QHostAddress()};
    const QHostAddress address(entry->ai_addr);
    if (!addresses.contains(address)) addresses.append(address);
  }
  return addresses;
}

QCoro::Task<std::optional<QList<QHostAddress>>> vetPublicHost(QString host, HostResolver resolver) {
  QString bare = host;
  if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
  std::optional<QList<QHostAddress>> addresses;
  // A literal never reaches the resolver; an empty host reaches neither branch and ends as none
  // below.
  if (const QHostAddress literal(bare); !literal.isNull()) {
    addresses = QList<QHostAddress>{literal};
  } else if (!bare.isEmpty()) {
    // The lambda holds copies because it runs on another thread.
    ThreadPoolWork<std::optional<QList<QHostAddress>>> resolving{[resolver, bare] { return resolver(bare); }};
    addresses = co_await resolving;
  }
  if (!addresses || addresses->isEmpty()) co_return std::nullopt;
  for (const auto& address : *addresses)
    if (!isPublicAddress(address)) co_return std::nullopt;
  co_return addresses;
}

}  // namespace Orvanta
