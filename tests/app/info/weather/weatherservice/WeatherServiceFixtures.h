#pragma once
// What the weather service's tests share: service hosts pointed at the
// loopback server, and an area map laid out as a packager's file.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <vector>

#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/RecordedReplyServer.h"
#include "core/AtomicFile.h"

namespace OrvantaTest {

// The hosts with `host` at the server, from a settings suite under `root`.
inline Orvanta::ServiceHosts hostsAt(const RecordedReplyServer& server, Orvanta::ServiceHost host,
                                     const std::filesystem::path& root) {
  auto defaults = Orvanta::UserDefaults::open(QStringLiteral("weather-hosts"), root);
  EXPECT_TRUE(defaults.has_value());
  if (!defaults) return {};
  (*defaults)->set(Orvanta::serviceHostSettingsKey(host), server.origin());
  return Orvanta::ServiceHosts::fromSettings(**defaults);
}

// Folders under `root` whose data folder holds `areas` as the map.
inline Orvanta::JMAForecastAreaMapFolders packagedAreaMap(const std::filesystem::path& root,
                                                          const std::vector<Orvanta::JMAForecastArea>& areas) {
  EXPECT_TRUE(KestrelwoodCore::createDirectories(root / "data"));
  EXPECT_TRUE(KestrelwoodCore::writeFileAtomically(root / "data" / Orvanta::JMAForecastAreaMap::fileName,
                                                   Orvanta::encodeJMAForecastAreas(areas)));
  return {{root / "data"}, root / "cache"};
}

}  // namespace OrvantaTest
