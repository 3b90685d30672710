#pragma once
// A device credential for hosted requests in tests that are not about the
// keyring: a new installation id each call, a well-formed fixed secret.
#include <QUuid>

#include "app/assistant/hosted/TessarineBillingKeychainStore.h"

namespace OrvantaTest {

class FixedBillingCredential final : public Orvanta::TessarineBillingCredentialStoring {
 public:
  QCoro::Task<std::expected<Orvanta::TessarineBillingDeviceIdentity, Orvanta::TessarineBillingClientError>>
  loadOrCreateDeviceIdentityAsync() override {
    co_return Orvanta::TessarineBillingDeviceIdentity{QUuid::createUuid(), QString(43, QLatin1Char('a'))};
  }
};

}  // namespace OrvantaTest
