// The store's request road on a loopback HTTPS store: the body and its
// headers, the reply budget on every status, the service's texts, the
// refusals that send nothing, and the catalogue refresh that keeps the last
// good catalogue.
#include "tests/app/created-modules/store/modulestore/StoreFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class StoreTransport : public StoreFixture {};

TEST_F(StoreTransport, PostsTheLowerCaseCredentialAndTheInputToTheStorePath) {
  reply(200, catalogBody(Json::array({listingJSON()}), true, "Ada"));
  auto store = storeModel();
  finish(store->refresh());
  ASSERT_FALSE(store->error()) << text(store->error());
  ASSERT_EQ(server.requests.size(), 1);
  const auto& request = server.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/tessarine/modules");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  // The sandbox environment goes by the name "test" in this header.
  EXPECT_EQ(request.headers.value("x-tessarine-billing-environment"), "test");
  // Compared byte for byte, so the key order counts as well. The installation ID is in lower case
  // here, unlike the listing IDs in requests.
  EXPECT_EQ(request.body,
            R"({"installationID":"9f2c1e0a-3b4d-4c5e-8f60-718293a4b5c6","deviceSecret":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO_-","input":{"action":"catalog"}})");
  ASSERT_TRUE(store->catalog());
  EXPECT_TRUE(store->isSignedIn());
  EXPECT_EQ(store->publicName(), QStringLiteral("Ada"));
  EXPECT_FALSE(store->busy());
}

TEST_F(StoreTransport, RepliesAreBoundedWhateverTheirStatus) {
  // Pads with trailing spaces, which JSON allows, so the body stays valid and only its size
  // changes. The body must be shorter than the size asked for.
  const auto padded = [](QByteArray body, qsizetype size) {
    body.append(QByteArray(size - body.size(), ' '));
    return body;
  };
  struct Case {
    const char* name;
    int status;
    qsizetype bytes;
    std::optional<QString> error;
  };
  // The budget is 128 × 1024 = 131,072 bytes, inclusive. It is checked ahead of the status: one
  // byte more on a 500 reports the size, not the unavailable service.
  const std::vector<Case> cases = {
      {"131,072 bytes", 200, 131'072, std::nullopt},
      {"131,073 bytes", 200, 131'073, moduleStoreOversizeText},
      {"131,072 bytes on a 500", 500, 131'072, moduleStoreUnavailableText},
      {"131,073 bytes on a 500", 500, 131'073, moduleStoreOversizeText},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    reply(test.status, padded(catalogBody(Json::array()), test.bytes));
    // A new model for each case, so a catalogue found afterwards can only come from this reply.
    auto store = storeModel();
    finish(store->refresh());
    EXPECT_EQ(store->error(), test.error) << text(store->error());
    EXPECT_EQ(store->catalog().has_value(), !test.error.has_value());
  }
}

TEST_F(StoreTransport, FailingStatusesShowTheServiceTextOrTheStoreFallback) {
  struct Case {
    const char* name;
    CannedResponse response;
    QString error;
  };
  // Only a string under "error" is shown to the user; plain text or an object without that key
  // gives the fallback.
  const std::vector<Case> cases = {
      {"403 with an error", {403, "application/json", R"({"error":"Sign in to the store first."})"},
       QStringLiteral("Sign in to the store first.")},
      {"plain 500", {500, "text/plain", "Internal Server Error"}, moduleStoreUnavailableText},
      {"500 with another object", {500, "application/json", R"({"message":"x"})"}, moduleStoreUnavailableText},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Replaces the reply queue but not the recorded requests, which add up to 3 over the loop, one
    // for each sign-in.
    server.responses = {test.response};
    auto store = storeModel();
    // A code is passed because a successful sign-in with one would reload, which makes the missing
    // reload meaningful.
    finish(store->signIn(QStringLiteral("a@b.example"), QStringLiteral("123456")));
    EXPECT_EQ(store->error(), test.error) << text(store->error());
    EXPECT_FALSE(store->notice());
    EXPECT_FALSE(store->busy());
  }
  EXPECT_EQ(server.requests.size(), 3) << "a failed sign-in does not reload the catalogue";
}

TEST_F(StoreTransport, ADisabledServiceOrARedirectSendsNothingFurther) {
  // The refusal comes before the keyring is read, as the read count shows.
  auto disabled = storeModel(TessarineBillingEnvironment::disabled);
  finish(disabled->refresh());
  EXPECT_EQ(disabled->error(), message(TessarineHostedError(TessarineBillingClientError::of(TessarineBillingClientError::Kind::disabled))));
  EXPECT_TRUE(server.requests.isEmpty());
  EXPECT_EQ(keychain->reads, 0) << "the credential is not touched";

  CannedResponse redirect{307, "application/json", {}};
  // The target is on the same server and a good catalogue is queued behind the redirect, so
  // following it would succeed and show up as a catalogue and a second request.
  redirect.location = server.baseURL().toString().toUtf8() + "/api/tessarine/elsewhere";
  server.responses = {redirect, {200, "application/json", catalogBody(Json::array())}};
  auto store = storeModel();
  finish(store->refresh());
  EXPECT_TRUE(store->error()) << "a redirect is not followed";
  EXPECT_FALSE(store->catalog());
  EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(StoreTransport, ARefusedCatalogueKeepsTheLastGoodOneAndItsName) {
  Json forty = Json::array();
  for (int i = 0; i < 40; ++i) forty.push_back(listingJSON(QUuid::createUuid(), 1));
  // One listing over the limit, with a fresh ID so that only the count is wrong.
  Json fortyOne = forty;
  fortyOne.push_back(listingJSON(QUuid::createUuid(), 1));
  Json duplicate = Json::array({listingJSON(), listingJSON()});
  Json longName = Json::array({listingJSON()});
  longName[0]["name"] = std::string(81, 'n');
  Json emoji = Json::array({listingJSON()});
  std::string forty_emoji;
  // 40 × 4 = 160 bytes, yet within the creator limit, which counts characters.
  for (int i = 0; i < 40; ++i) forty_emoji += "\xF0\x9F\x98\x80";
  emoji[0]["creator"] = forty_emoji;

  reply(200, catalogBody(forty, true, "Ada"));
  auto store = storeModel();
  finish(store->refresh());
  ASSERT_TRUE(store->catalog()) << text(store->error());
  EXPECT_EQ(store->catalog()->listings.size(), 40);
  // Each reply is refused as a whole: the 41 listings are not cut down to 40.
  for (const Json& refused : {fortyOne, duplicate, longName}) {
    reply(200, catalogBody(refused, false, "Other"));
    // Stands for text the user is entering. Neither "Other" from the refused reply nor "Ada" from
    // the last good one may replace it, so the name is taken over only with an accepted catalogue.
    store->setPublicName(QStringLiteral("typed"));
    finish(store->refresh());
    EXPECT_EQ(store->error(), QStringLiteral("Invalid module catalog."));
    EXPECT_EQ(store->catalog()->listings.size(), 40);
    EXPECT_EQ(store->publicName(), QStringLiteral("typed"));
  }
  // Comes last because it replaces the 40 listings that the loop above counts on.
  reply(200, catalogBody(emoji));
  finish(store->refresh());
  EXPECT_FALSE(store->error()) << text(store->error());
  EXPECT_EQ(store->catalog()->listings.size(), 1);
  EXPECT_EQ(store->publicName(), QString()) << "no public name in the reply empties the field";
}

}  // namespace
}  // namespace OrvantaTest
