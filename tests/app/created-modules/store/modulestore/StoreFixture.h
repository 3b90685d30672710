/*
 * Runs the real client and store model against a local server, so tests script only the replies,
 * the keyring and the library's local check. The free functions build reply bodies, reply() queues
 * them, a model from storeModel() sends its requests through the shared session, and input() reads
 * back what arrived. Queue replies in the order the action will use them, before running it. SetUp
 * has to start the server first, because client() takes its address from it.
 */
#pragma once
// A module store model on a loopback HTTPS store with recorded replies, a
// credential in a keyring fake, and a created-module library over a fresh
// folder whose local check the test scripts.
#include <QCoreApplication>
#include <QNetworkAccessManager>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/store/ModuleStoreModel.h"
#include "app/created-modules/store/ModuleStoreRequests.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"
#include "tests/app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {

// QUuid keeps no letter case: the JSON builders below write this ID in lower case, while the
// requests are expected to write it in upper case.
inline const QUuid storeListingID = QUuid::fromString(QStringLiteral("6B1D2C3E-4F50-4A6B-9C7D-8E9FA0B1C2D3"));

// One listing as the catalogue sends it.
inline Json listingJSON(const QUuid& id = storeListingID, std::int64_t revision = 3) {
  return Json{{"id", id.toString(QUuid::WithoutBraces).toStdString()},
              {"revision", revision},
              {"name", "Daily habits"},
              {"summary", "Water and habits."},
              {"creator", "Ada"},
              {"official", false},
              {"notes", "First."},
              {"canPublish", true}};
}

inline QByteArray catalogBody(Json listings, bool signedIn = false, std::optional<std::string> publicName = {}) {
  Json catalog{{"listings", std::move(listings)}, {"signedIn", signedIn}};
  // Without a name the key is left out, not sent as null.
  if (publicName) catalog["publicName"] = *publicName;
  return QByteArray::fromStdString(catalog.dump());
}

inline QByteArray downloadBody(const Orvanta::ModuleRecipe& recipe, std::int64_t revision,
                               const QUuid& id = storeListingID) {
  // The recipe goes in as text, so dump() escapes it into a JSON string within the JSON.
  const Json download{{"listingID", id.toString(QUuid::WithoutBraces).toStdString()},
                      {"revision", revision},
                      {"recipe", *Orvanta::writeModuleRecipe(recipe)}};
  return QByteArray::fromStdString(download.dump());
}

inline Orvanta::ModuleStoreListing storeListing(std::int64_t revision = 3, const QUuid& id = storeListingID) {
  // Built through the real decoder, so a listing has the form a reply would give it.
  return *Orvanta::decodeModuleStoreListing(Orvanta::AIJSONValue(listingJSON(id, revision)));
}

class StoreFixture : public CreatorModelFixture {
 protected:
  void SetUp() override {
    CreatorModelFixture::SetUp();
    if (!server.start()) {
      // A missing openssl skips the test on a developer's machine but fails it under CI, where a
      // skip could go unnoticed.
      if (runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    // Stored under the sandbox name, which fits the default environment of client() and
    // storeModel().
    keychain->store("sandbox-device-credential-v1", storedCredentialJSON);
  }

  Orvanta::TessarineBillingClient client(
      Orvanta::TessarineBillingEnvironment environment = Orvanta::TessarineBillingEnvironment::sandbox) {
    auto store = std::make_shared<Orvanta::TessarineBillingKeychainStore>(environment, keychain,
                                                                          folder().parent_path() / "credential.lock");
    // The client gets a plain pointer to the session, so it must not outlive the fixture.
    return Orvanta::TessarineBillingClient({environment, server.baseURL()}, std::move(store), &session);
  }

  std::unique_ptr<Orvanta::ModuleStoreModel> storeModel(
      Orvanta::TessarineBillingEnvironment environment = Orvanta::TessarineBillingEnvironment::sandbox) {
    return std::make_unique<Orvanta::ModuleStoreModel>(client(environment));
  }

  void reply(int status, QByteArray body, QByteArray type = "application/json") {
    server.responses.append(CannedResponse{status, std::move(type), std::move(body)});
  }

  // The "input" of the request at `index`.
  Json input(qsizetype index) const { return Json::parse(server.requests.at(index).body.toStdString())["input"]; }

  static std::string text(const std::optional<QString>& value) {
    return value ? value->toStdString() : std::string("(none)");
  }

  // Shared with the credential stores built on it, so a test can count their reads.
  std::shared_ptr<SharedFakeKeychain> keychain = std::make_shared<SharedFakeKeychain>();
  RecordedReplyServer server;
  QNetworkAccessManager session;
};

}  // namespace OrvantaTest
