// The device credential in a real keyring (gnome-keyring-daemon on a private
// session bus): two hosted requests starting together load it on pool
// threads and end with one identity, which a later request reads back.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/support/PrivateKeyring.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

using HostedCredentialKeyring = PrivateKeyringTest;

TEST_F(HostedCredentialKeyring, ConcurrentFirstUsesStoreOneIdentity) {
  ASSERT_TRUE(startKeyring());

  // Nothing is sent here: the address only has to be usable.
  const TessarineBillingConfiguration configuration(TessarineBillingEnvironment::sandbox, QUrl("https://127.0.0.1:9"));
  const auto client = [&] {
    return TessarineBillingClient(configuration, makeTessarineBillingKeychainStore(configuration.environment), nullptr);
  };
  auto first = hostedDeviceIdentity(client());
  auto second = hostedDeviceIdentity(client());
  const auto a = QCoro::waitFor(std::move(first));
  const auto b = QCoro::waitFor(std::move(second));
  ASSERT_TRUE(a) << message(a.error()).toStdString();
  ASSERT_TRUE(b) << message(b.error()).toStdString();
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(isWellFormedDeviceSecret(a->deviceSecret));

  auto reading = makeSecretServiceKeychainStore()->readSecretAsync(
      {QStringLiteral("io.tessarine.billing.device"), QStringLiteral("sandbox-device-credential-v1")});
  const auto stored = QCoro::waitFor(std::move(reading));
  ASSERT_TRUE(stored && *stored);
  const auto json = nlohmann::ordered_json::parse((*stored)->toStdString());
  EXPECT_EQ(QString::fromStdString(json.at("installationID").get<std::string>()),
            a->installationID.toString(QUuid::WithoutBraces).toUpper());
  const auto later = QCoro::waitFor(hostedDeviceIdentity(client()));
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, *a);
}

}  // namespace
