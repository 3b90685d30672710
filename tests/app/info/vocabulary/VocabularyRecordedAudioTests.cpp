// Recorded clips from a loopback HTTPS storage host: the address rules, the
// one re-resolve, the exact bytes of audio/mpeg, and the hosted resolution's
// availability, whose unknown values fail as the decoding error they are.
#include <QNetworkAccessManager>

#include <deque>

#include "app/assistant/hosted/TessarineVocabularyRequests.h"
#include "app/info/vocabulary/VocabularyFixture.h"
#include "app/info/vocabulary/VocabularyRecordedAudio.h"
#include "app/support/RecordedReplyServer.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

const char clipText[] = "ID3\x03\x00 a small clip";
// The text has a zero byte after the fourth character, where a length found by strlen would stop.
// Taking sizeof without the closing zero keeps all 18 bytes.
const QByteArray clipBytes(clipText, sizeof clipText - 1);

class VocabularyRecordedAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.start()) GTEST_SKIP() << "openssl is missing";
    // The client accepts addresses on this host, so the loopback server can stand for the storage.
    client_.storageHost = QStringLiteral("127.0.0.1");
    client_.storagePort = server_.serverPort();
    client_.session = &session_;
    client_.resolve = [this](VocabularyCatalogSource, VocabularySpeechTarget,
                             std::stop_token) -> QCoro::Task<VocabularyResult<VocabularyAudioResolution>> {
      // Counted before the resolution is built, so the first one carries "tag-1" and the second
      // "tag-2".
      ++resolutions_;
      auto resolution = nextResolution ? nextResolution() : resolution_();
      co_return resolution;
    };
  }

  // A resolution that passes the client's checks: right host and path, ten minutes to live and the
  // true byte count. Tests break it one field at a time.
  VocabularyAudioResolution resolution_(const QString& path = QStringLiteral("/ios/self-test-audio/a.mp3")) const {
    QUrl url = server_.baseURL();
    url.setPath(path);
    return {VocabularyAudioAvailability::available, url, QDateTime::currentDateTimeUtc().addSecs(600), QStringLiteral("object-1"),
            QStringLiteral("\"tag-%1\"").arg(resolutions_), clipBytes.size(), std::nullopt};
  }

  VocabularyResult<VocabularyClip> fetch() {
    return finish(client_.audio(catalogCard(7).catalogSource.value(), VocabularySpeechTarget::englishTerm), 10000);
  }

  // The defaults make the one correct answer, so a case states only what it changes.
  static CannedResponse clip(int status = 200, QByteArray type = "audio/mpeg", QByteArray body = clipBytes) {
    CannedResponse response;
    response.status = status;
    response.contentType = std::move(type);
    response.body = std::move(body);
    return response;
  }

  RecordedReplyServer server_;
  QNetworkAccessManager session_;
  VocabularyRecordedAudioClient client_;
  std::function<VocabularyAudioResolution()> nextResolution;
  int resolutions_ = 0;
};

TEST_F(VocabularyRecordedAudioTest, AddressesOutsideTheStorageAreRefusedBeforeAnyRequest) {
  const QString invalid = message(VocabularyCatalogError::invalidResponse);
  struct Case {
    const char* name;
    std::function<void(VocabularyAudioResolution&)> change;
  };
  const std::vector<Case> cases{
      {"another host", [](auto& r) { r.url->setHost(QStringLiteral("localhost")); }},
      {"another path", [](auto& r) { r.url->setPath(QStringLiteral("/other/a.mp3")); }},
      {"a user name", [](auto& r) { r.url->setUserName(QStringLiteral("me")); }},
      {"http", [](auto& r) { r.url->setScheme(QStringLiteral("http")); }},
      {"expired", [](auto& r) { r.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1); }},
      {"no bytes", [](auto& r) { r.byteCount = 0; }},
      {"too many bytes", [](auto& r) { r.byteCount = vocabularyClipMaximumBytes + 1; }},
      {"empty tag", [](auto& r) { r.etag = QString(); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a valid resolution and changes a single field, so the refusal can only
    // come from that field.
    nextResolution = [&] {
      auto r = resolution_();
      c.change(r);
      return r;
    };
    const auto fetched = fetch();
    ASSERT_FALSE(fetched.has_value()) << c.name;
    EXPECT_EQ(fetched.error().message, invalid) << c.name;
  }
  // After all the cases the server has seen nothing, which shows that the checks come before the
  // download.
  EXPECT_TRUE(server_.requests.isEmpty());
  nextResolution = [&] {
    auto r = resolution_();
    // Everything else in the resolution stays valid, so the availability alone decides, and it has
    // its own message instead of the one for an invalid response.
    r.availability = VocabularyAudioAvailability::missing;
    return r;
  };
  EXPECT_EQ(fetch().error().message, QStringLiteral("No existing recording is available for this text."));
}

TEST_F(VocabularyRecordedAudioTest, ResolvesOnceMoreAfterA401AndSendsTheNewTag) {
  // The first answer refuses the address; the second is the clip, served only if the client
  // resolves again and asks once more.
  server_.responses = {clip(401, "text/plain", "no"), clip()};
  const auto fetched = fetch();
  ASSERT_TRUE(fetched.has_value()) << fetched.error().message.toStdString();
  EXPECT_EQ(fetched->bytes, clipBytes);
  EXPECT_EQ(resolutions_, 2);
  ASSERT_EQ(server_.requests.size(), 2);
  // The tag goes out with its own quotation marks, exactly as the resolution gave it. The second
  // request must carry the new tag, not repeat the old one.
  EXPECT_EQ(server_.requests[0].headers.value("if-match"), "\"tag-1\"");
  EXPECT_EQ(server_.requests[1].headers.value("if-match"), "\"tag-2\"");
}

TEST_F(VocabularyRecordedAudioTest, AnswersThatAreNotTheExactClipFail) {
  struct Case {
    const char* name;
    QList<CannedResponse> responses;
  };
  const std::vector<Case> cases{
      {"412 twice", {clip(412, "text/plain", "x"), clip(412, "text/plain", "x")}},
      {"one byte short", {clip(200, "audio/mpeg", clipBytes.left(clipBytes.size() - 1))}},
      {"audio/mp3", {clip(200, "audio/mp3")}},
      {"206", {clip(206)}},
  };
  for (const auto& c : cases) {
    server_.responses = c.responses;
    const auto fetched = fetch();
    ASSERT_FALSE(fetched.has_value()) << c.name;
    EXPECT_EQ(fetched.error().message, message(VocabularyCatalogError::invalidResponse)) << c.name;
  }
}

// Through the hosted service as a card's clip asks for it: "available" and
// "missing" are the two values; any other fails the resolution's decoding,
// and that error reaches the card unchanged.
class VocabularyHostedAudio : public HostedFixture {
 protected:
  void SetUp() override {
    HostedFixture::SetUp();
    keychain->store("sandbox-device-credential-v1", OrvantaTest::storedCredentialJSON);
  }
};

TEST_F(VocabularyHostedAudio, AnAvailabilityOtherThanAvailableOrMissingFailsAsADecodingError) {
  // Builds the expected text with the same decoder and the same error types the card's path uses,
  // so the test need not spell out the decoder's wording. A body that decodes after all is
  // reported here.
  const auto decodingText = [](const char* body) {
    const auto decoded = decodeVocabularyAudioResolution(AIJSONValue::parse(body));
    EXPECT_FALSE(decoded) << body;
    return decoded ? QString() : message(TessarineHostedError(AIClientError(decoded.error())));
  };
  struct Case {
    const char* body;
    QString shown;
  };
  const Case cases[] = {
      {R"({"availability":"pending"})", decodingText(R"({"availability":"pending"})")},
      {R"({"availability":"Available"})", decodingText(R"({"availability":"Available"})")},
      {R"({"availability":"missing"})", QStringLiteral("No existing recording is available for this text.")},
  };
  for (const auto& [body, shown] : cases) {
    server.responses.append(CannedResponse{200, "application/json", body});
    const auto recorded = VocabularyRecordedAudioClient::hosted(client(), &session);
    const auto clip = finish(recorded.audio(catalogCard(7).catalogSource.value(), VocabularySpeechTarget::englishTerm), 10000);
    ASSERT_FALSE(clip.has_value()) << body;
    EXPECT_EQ(clip.error().message, shown) << body;
    // The general text for an invalid response must not take the place of the real cause.
    EXPECT_NE(clip.error().message, message(VocabularyCatalogError::invalidResponse)) << body;
  }
}

}  // namespace
