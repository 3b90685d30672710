/*
 * Builds the X client on a fresh network session owned by the application object, so the session
 * lasts as long as the application, not just the client.
 */
#include "app/info/x-feed/XPostClientInstallation.h"

#include <QCoreApplication>

namespace Orvanta {

std::shared_ptr<XPostClient> makeXPostClient(const UserDefaults& defaults, std::shared_ptr<KeychainStore> keychain,
                                             KeychainItem tokenItem) {
  auto* session = new QNetworkAccessManager(QCoreApplication::instance());
  return std::make_shared<XPostClient>(session, ServiceHosts::fromSettings(defaults), std::move(keychain),
                                       std::move(tokenItem));
}

}  // namespace Orvanta
