#pragma once
// The application's X client over its own network session, the service
// hosts of the settings and the model's keyring. Main thread.
#include <memory>

#include "app/info/x-feed/XPostClient.h"

namespace Orvanta {

class UserDefaults;

std::shared_ptr<XPostClient> makeXPostClient(const UserDefaults& defaults, std::shared_ptr<KeychainStore> keychain,
                                             KeychainItem tokenItem);

}  // namespace Orvanta
