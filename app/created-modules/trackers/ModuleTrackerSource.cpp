/*
 * Reduces a URL to the address strings a connection may use, or to one of two fixed failures.
 */
#include "app/created-modules/trackers/ModuleTrackerSource.h"

#include <utility>

#include "app/created-modules/creator/ModuleRecipeRules.h"

namespace Orvanta {

namespace {

ModuleCreatorError sourceFailure(const char* text) { return ModuleCreatorError::invalid(QString::fromLatin1(text)); }

}  // namespace

QCoro::Task<std::expected<QStringList, ModuleCreatorError>> vetTrackerSource(QUrl url, TrackerHostResolver resolver) {
  const QString host = url.host().toLower();
  // QUrl::port() gives -1 when the URL names no port, so no port and 443 pass, while 8443 is
  // refused before any lookup.
  if (host.isEmpty() || !isPublicHost(host) || (url.port() != -1 && url.port() != 443))
    co_return std::unexpected(sourceFailure(trackerPortMessage));
  auto vetting = vetPublicHost(host, std::move(resolver));
  const auto addresses = co_await std::move(vetting);
  if (!addresses) co_return std::unexpected(sourceFailure(trackerResolveMessage));
  // Repeated addresses are dropped and the vetted order is kept.
  QStringList vetted;
  for (const auto& address : *addresses)
    if (!vetted.contains(address.toString())) vetted.append(address.toString());
  co_return vetted;
}

}  // namespace Orvanta
