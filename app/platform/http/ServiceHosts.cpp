/*
 * Gives each service an https origin and builds request addresses on it. The table supplies the
 * public origin and the name that forms the settings key. A `ServiceHosts` starts with the public
 * origins, and `fromSettings` replaces those whose setting passes `usableOrigin`, so a bad setting
 * costs only its own entry. `url` then adds path and query to whichever origin is held.
 */
#include "app/platform/http/ServiceHosts.h"

#include <QLoggingCategory>

#include <optional>

#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(serviceHostsLog, "orvanta.web")

struct ServiceHostEntry {
  ServiceHost host;
  std::string_view name;
  const char* publicOrigin;
};

// Rows stand in enum order, because `entryOf` uses the enum value as the index. Services that
// share an origin keep separate rows, so each can be redirected by its own setting.
constexpr std::array<ServiceHostEntry, serviceHostCount> serviceHostTable{{
    {ServiceHost::jmaForecast, "jmaForecast", "https://www.jma.go.jp"},
    {ServiceHost::jmaWarnings, "jmaWarnings", "https://www.jma.go.jp"},
    {ServiceHost::jmaNowcast, "jmaNowcast", "https://www.jma.go.jp"},
    {ServiceHost::noaaNOMADS, "noaaNOMADS", "https://nomads.ncep.noaa.gov"},
    {ServiceHost::usgsEarthquakes, "usgsEarthquakes", "https://earthquake.usgs.gov"},
    {ServiceHost::jmaDisasterInformation, "jmaDisasterInformation", "https://www.jma.go.jp"},
    {ServiceHost::jmaMultilingual, "jmaMultilingual", "https://www.data.jma.go.jp"},
    {ServiceHost::jmaData, "jmaData", "https://www.data.jma.go.jp"},
    {ServiceHost::noaaTidesAPI, "noaaTidesAPI", "https://api.tidesandcurrents.noaa.gov"},
    {ServiceHost::aviationstack, "aviationstack", "https://api.aviationstack.com"},
    {ServiceHost::xAPI, "xAPI", "https://api.x.com"},
    {ServiceHost::podcastDirectory, "podcastDirectory", "https://itunes.apple.com"},
}};

// Run at compile time: swapping two rows fails the build. So does a missing row, since the array's
// last element is then zero-filled and its host value 0 differs from its index.
constexpr bool tableFollowsTheEnum() {
  for (std::size_t i = 0; i < serviceHostTable.size(); ++i) {
    if (static_cast<std::size_t>(serviceHostTable[i].host) != i) return false;
  }
  return true;
}
static_assert(tableFollowsTheEnum());

const ServiceHostEntry& entryOf(ServiceHost host) { return serviceHostTable[static_cast<std::size_t>(host)]; }

// Scheme, host and port only: a path, query or user name would be sent
// with every request.
std::optional<QUrl> usableOrigin(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) return std::nullopt;
  if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return std::nullopt;
  if (!url.path().isEmpty() && url.path() != u"/") return std::nullopt;
  // Rebuilt from the checked parts, which drops a lone trailing slash. A port of 8443 is kept;
  // without one, `port()` gives -1, which leaves the port unset.
  QUrl origin;
  origin.setScheme(QStringLiteral("https"));
  origin.setHost(url.host());
  origin.setPort(url.port());
  return origin;
}

}  // namespace

std::string_view serviceHostName(ServiceHost host) { return entryOf(host).name; }

// The key contains the table's name, as in `serviceHost.jmaNowcast`, so renaming a row there
// leaves a stored setting unread.
QString serviceHostSettingsKey(ServiceHost host) {
  const std::string_view name = serviceHostName(host);
  return QStringLiteral("serviceHost.") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QUrl publicServiceOrigin(ServiceHost host) { return QUrl(QString::fromLatin1(entryOf(host).publicOrigin)); }

ServiceHosts::ServiceHosts() {
  for (const ServiceHostEntry& entry : serviceHostTable) {
    origins_[static_cast<std::size_t>(entry.host)] = publicServiceOrigin(entry.host);
  }
}

ServiceHosts ServiceHosts::fromSettings(const UserDefaults& defaults) {
  ServiceHosts hosts;
  for (const ServiceHostEntry& entry : serviceHostTable) {
    const QString key = serviceHostSettingsKey(entry.host);
    const std::optional<QString> text = defaults.string(key);
    // An absent setting is the normal case and keeps the public origin without a warning.
    if (!text) continue;
    if (const auto origin = usableOrigin(*text)) {
      hosts.origins_[static_cast<std::size_t>(entry.host)] = *origin;
    } else {
      qCWarning(serviceHostsLog).noquote() << "The setting" << key
                                           << "is not an https origin; the service's public host is used.";
    }
  }
  return hosts;
}

QUrl ServiceHosts::url(ServiceHost host, const QString& path, const QUrlQuery& query) const {
  QUrl url = origin(host);
  // The path must begin with a slash, since the address has a host; without one the QUrl is
  // invalid. It is taken as decoded text, so a percent sign in it is itself encoded: `%20` would
  // be sent as `%2520`.
  url.setPath(path);
  if (!query.isEmpty()) url.setQuery(query);
  return url;
}

}  // namespace Orvanta
