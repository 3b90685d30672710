/*
 * Parents the network session to the application object, which must exist by then, and hands the
 * client and the player to the returned model as sole owner.
 */
#include "app/info/podcasts/PodcastCatcherInstallation.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace Orvanta {

std::unique_ptr<PodcastCatcherModel> makePodcastCatcher(UserDefaults& defaults) {
  auto* session = new QNetworkAccessManager(QCoreApplication::instance());
  auto client = std::make_unique<PodcastClient>(session, ServiceHosts::fromSettings(defaults));
  return std::make_unique<PodcastCatcherModel>(defaults, std::move(client), std::make_unique<PodcastMediaPlayer>());
}

}  // namespace Orvanta
