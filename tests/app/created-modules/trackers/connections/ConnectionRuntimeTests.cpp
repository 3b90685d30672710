// A connection component's runtime over the real transfer and a loopback
// service: values, actions, tokens, audio links and downloads, the four
// audio presentations, resets that supersede a run, and playback failures.
#include <QFile>

#include "app/created-modules/trackers/ModuleConnectionRuntime.h"
#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "tests/app/created-modules/trackers/connections/TransferFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// A player that fails when told to.
class FakePlayback final : public ModuleAudioPlayback {
 public:
  void play() override { playing = true; }
  void pause() override { playing = false; }
  bool isPlaying() const override { return playing; }
  void setVolume(float level) override { volume = level; }
  // The handler is only stored. A test calls it through the failed field to play the part of a
  // broken player.
  void setFailureHandler(std::function<void()> handler) override { failed = std::move(handler); }
  bool playing = false;
  float volume = 1;
  std::function<void()> failed;
};

class ConnectionRuntime : public TransferFixture {
 protected:
  std::unique_ptr<ModuleConnectionRuntime> runtime() {
    ModuleConnectionRuntime::Dependencies dependencies;
    dependencies.tokens = tokens;
    // The file path is ignored, so no audio is decoded and short made-up bytes will do. The
    // runtime owns the player it gets; lastPlayer is a plain observer that must not be used after
    // the runtime has dropped that player.
    dependencies.makePlayback = [this](const std::filesystem::path&) {
      auto player = std::make_unique<FakePlayback>();
      lastPlayer = player.get();
      return player;
    };
    return std::make_unique<ModuleConnectionRuntime>(dependencies);
  }

  ModuleRecipe::Component component(const char* kind, const QString& path = QStringLiteral("/value"),
                                    const QString& body = {}, bool requiresToken = false) const {
    ModuleRecipe::Component c(QString::fromLatin1(kind), 100);
    c.id = QStringLiteral("live");
    // The endpoint is the same for each kind, so what a test gets back depends on the canned
    // response and not on the URL. The path picks the JSON field; an empty one means that no field
    // is selected.
    c.connection = ModuleRecipe::Connection{server.baseURL().toString() + QStringLiteral("/endpoint"), path, body,
                                            requiresToken};
    return c;
  }

  static void finishRun(ModuleConnectionRuntime& runtime) {
    // Waiting this way keeps the Qt event loop turning, which the run and the loopback server need
    // to make progress. A failed ASSERT leaves only this helper, so the calling test still goes on
    // to its own checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runtime.busy(); }, 10000)) << "the run did not end";
  }

  std::filesystem::path writeFile(const char* name, const QByteArray& bytes) {
    const auto path = std::filesystem::path(files_.path().toStdString()) / name;
    // The QFile closes when the function returns, which flushes the bytes before the caller uses
    // the path.
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  std::shared_ptr<MemoryTokenKeychain> keychain = std::make_shared<MemoryTokenKeychain>();
  // Members are initialized in the order they are declared, so the keychain has to stay above the
  // tokens that are built from it.
  std::shared_ptr<ModuleConnectionTokens> tokens = std::make_shared<ModuleConnectionTokens>(keychain);
  FakePlayback* lastPlayer = nullptr;
  // Token accounts are derived from this ID together with a component, so a token is found again
  // only when both match.
  const QUuid moduleID = QUuid::createUuid();

 private:
  QTemporaryDir files_;
};

TEST_F(ConnectionRuntime, RemoteValuesAndActionsEndInOneStatus) {
  // Only failed actions carry this warning, because repeating a POST could do the work twice; a
  // failed value read ends without it.
  const QString suffix = QStringLiteral(" The server may have processed the action; check before retrying.");
  struct Case {
    const char* name;
    const char* kind;
    QString path;
    CannedResponse response;
    QString value;   // empty: left as it was
    QString status;  // "Updated " stands for any time
  };
  // An action counts as accepted when it has no content or no path to read. With a path, its
  // answer is displayed like a remote value, so {"job":"queued"} gives "queued". The redirect is
  // reported and not followed, and a field missing from valid JSON has a message of its own.
  const Case cases[] = {
      {"number", "remoteValue", "/value", {.body = R"({"value":12.5})"}, "12.5", "Updated "},
      {"boolean", "remoteValue", "/value", {.body = R"({"value":true})"}, "true", "Updated "},
      {"empty body", "remoteValue", "/value", {.body = ""}, {}, "Connection failed. Check the endpoint and try again."},
      {"missing field", "remoteValue", "/other", {.body = "{}"}, {}, "The selected JSON field is missing."},
      {"redirect", "remoteValue", "/value", {.status = 302, .location = "https://127.0.0.1:1/"}, {},
       "Redirect blocked. Configure the final HTTPS endpoint."},
      {"action, no content", "backendAction", "/value", {.status = 204}, "Request accepted", "Completed"},
      {"action, no path", "backendAction", "", {.body = R"({"ok":1})"}, "Request accepted", "Completed"},
      {"action answered", "backendAction", "/job", {.body = R"({"job":"queued"})"}, "queued", "Updated "},
      {"action fails", "backendAction", "/job", {.status = 500}, {},
       "The server returned an error or an oversized response." + suffix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.responses = {c.response};
    // A new runtime for each case starts with an empty value, so an empty expectation shows that
    // the failed run wrote nothing.
    auto connection = runtime();
    connection->start(component(c.kind, c.path, QStringLiteral(R"({"run":1})")), moduleID, std::nullopt);
    // These two checks run before the event loop turns again, so start has to set the busy state
    // and the status before it returns.
    EXPECT_TRUE(connection->busy());
    EXPECT_EQ(connection->status(), QStringLiteral("Connecting…"));
    finishRun(*connection);
    EXPECT_EQ(connection->value(), c.value);
    if (c.status == u"Updated ") {
      EXPECT_TRUE(connection->status().startsWith(c.status)) << connection->status().toStdString();
    } else {
      EXPECT_EQ(connection->status(), c.status);
    }
  }
  // The last request comes from the last row of the table, so that row has to remain an action for
  // the POST checks to hold.
  const auto& action = server.requests.last();
  EXPECT_EQ(action.method, "POST");
  EXPECT_EQ(action.body, R"({"run":1})");
  EXPECT_EQ(action.headers.value("content-type"), "application/json");
  EXPECT_EQ(action.headers.value("accept"), "application/json");

  // Without a usable endpoint nothing is sent.
  const auto sent = server.requests.size();
  for (const char* kind : {"remoteValue", "backendAction"}) {
    auto connection = runtime();
    auto broken = component(kind);
    // Plain HTTP to another host is refused before a transfer begins. The action still gets the
    // warning suffix, although nothing was sent.
    broken.connection->url = QStringLiteral("http://example.com/x");
    connection->start(broken, moduleID, std::nullopt);
    finishRun(*connection);
    EXPECT_EQ(connection->status(), QStringLiteral("Missing HTTPS connection.") +
                                        (kind == std::string_view("backendAction") ? suffix : QString()));
  }
  EXPECT_EQ(server.requests.size(), sent);
}

TEST_F(ConnectionRuntime, ASavedTokenTravelsAsBearer) {
  const auto needsToken = component("remoteValue", QStringLiteral("/value"), {}, true);
  auto connection = runtime();
  connection->start(needsToken, moduleID, std::nullopt);
  finishRun(*connection);
  // The missing token ends the run before it reaches the server. The same runtime can be started
  // again once a token is stored.
  EXPECT_EQ(connection->status(), QStringLiteral("Save a connection token first."));
  EXPECT_TRUE(server.requests.isEmpty());

  // The account comes from the same module ID and component that start receives, which is how the
  // runtime finds the token.
  const auto account = *ModuleConnectionTokens::account(moduleID, needsToken);
  // The store is a coroutine; waitFor runs the event loop until it is done, so the token is in
  // place before the next start.
  ASSERT_TRUE(QCoro::waitFor(tokens->store(QStringLiteral("s3cret"), account)));
  server.responses = {{.body = R"({"value":"up"})"}};
  connection->start(needsToken, moduleID, std::nullopt);
  finishRun(*connection);
  EXPECT_EQ(connection->value(), QStringLiteral("up"));
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].headers.value("authorization"), "Bearer s3cret");
}

TEST_F(ConnectionRuntime, AnAudioLinkIsReviewedAgainAndDownloadedWithoutTheToken) {
  const auto audio = component("audio", QStringLiteral("/link"), {}, true);
  ASSERT_TRUE(QCoro::waitFor(tokens->store(QStringLiteral("tok"), *ModuleConnectionTokens::account(moduleID, audio))));
  const QString link = server.baseURL().toString() + QStringLiteral("/song.mp3");
  server.responses = {{.body = QByteArray(R"({"link":")") + link.toUtf8() + R"("})"}};
  auto connection = runtime();
  connection->start(audio, moduleID, std::nullopt);
  finishRun(*connection);
  // Audio behind a link takes two runs. The first, without a URL, only resolves the link and stops
  // for review; the second is given the reviewed URL and downloads it.
  EXPECT_EQ(connection->status(), QStringLiteral("Audio link ready. Review the download destination."));
  ASSERT_TRUE(connection->resolvedAudioURL());
  EXPECT_EQ(*connection->resolvedAudioURL(), QUrl(link));
  // The slot is taken as soon as the link is resolved, before there is a player or a file, so a
  // presentation waiting for review counts toward the limit.
  EXPECT_TRUE(connection->ownsAudioSlot());
  EXPECT_EQ(ModuleConnectionRuntime::openAudioPresentations(), 1);

  server.responses = {{.contentType = "audio/mpeg", .body = QByteArray("ID3") + QByteArray(1000, 'a')}};
  connection->start(audio, moduleID, connection->resolvedAudioURL());
  finishRun(*connection);
  EXPECT_EQ(connection->status(), QStringLiteral("Ready · use Play to listen"));
  ASSERT_NE(connection->player(), nullptr);
  ASSERT_TRUE(connection->temporaryFile());
  EXPECT_TRUE(std::filesystem::exists(*connection->temporaryFile()));
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(server.requests[0].headers.value("authorization"), "Bearer tok");
  // The token belongs to the configured endpoint. The link may lead to another host, so the
  // download request must not carry it, even though both use the same server here.
  EXPECT_FALSE(server.requests[1].headers.contains("authorization"));
  EXPECT_EQ(server.requests[1].headers.value("accept"), "audio/mpeg, application/octet-stream");

  // A player failure resets everything; one from an earlier generation is
  // ignored.
  const auto file = *connection->temporaryFile();
  // The handler is copied before the failure, because the reset drops the player and lastPlayer
  // may not be read afterwards. The copy then stands for a late report from a player that is gone.
  auto staleFailure = lastPlayer->failed;
  lastPlayer->failed();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return connection->status() == QStringLiteral("This file could not be played as audio."); }, 2000));
  EXPECT_EQ(connection->player(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ModuleConnectionRuntime::openAudioPresentations(), 0);
  // This marker would be replaced by the playback message if the stale failure were acted on. The
  // short wait that follows lets queued work run before the check.
  connection->setStatus(QStringLiteral("kept"));
  staleFailure();
  QTest::qWait(20);
  EXPECT_EQ(connection->status(), QStringLiteral("kept"));

  // In turn: a link without HTTPS, one with a user name in it, a number, and an object where a
  // string is expected. Each is refused and must leave no audio slot taken.
  for (const QByteArray& bad : {QByteArray(R"("http://example.com/a.mp3")"), QByteArray(R"("https://u@example.com/a")"),
                                QByteArray("5"), QByteArray("{}")}) {
    SCOPED_TRACE(bad.toStdString());
    server.responses = {{.body = R"({"link":)" + bad + "}"}};
    connection->start(audio, moduleID, std::nullopt);
    finishRun(*connection);
    EXPECT_EQ(connection->status(), QStringLiteral("The selected field must contain an HTTPS audio URL."));
    EXPECT_FALSE(connection->ownsAudioSlot());
  }
}

TEST_F(ConnectionRuntime, AResetSupersedesTheRunAndItsDownload) {
  // The body has 300,003 bytes, which makes ten pieces of at most 32,768, so the download is still
  // under way when its file first appears.
  server.responses = {{.contentType = "audio/mpeg",
                       .body = QByteArray("ID3") + QByteArray(300'000, 'a'),
                       .pause = std::chrono::milliseconds(100),
                       .pieceBytes = 32'768}};
  auto connection = runtime();
  // An empty path means the endpoint itself delivers the audio, so this run downloads at once with
  // no link to review.
  connection->start(component("audio", QString()), moduleID, std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !audioFiles().empty(); }, 10000));
  // The status is set before the reset, so the later check shows that neither the reset nor the
  // end of the superseded run overwrites it.
  connection->setStatus(QStringLiteral("Cancelled"));
  connection->reset();
  EXPECT_FALSE(connection->busy());
  EXPECT_EQ(ModuleConnectionRuntime::openAudioPresentations(), 0);
  // The reset frees the runtime and its slot at once, but the transfer ends and its partial file
  // disappears a little later, so this has to be polled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return audioFiles().empty() && ModuleConnectionTransfer::activeCount() == 0; },
                              5000));
  EXPECT_EQ(connection->status(), QStringLiteral("Cancelled"));
  EXPECT_EQ(connection->player(), nullptr);

  // A second start while busy changes nothing.
  server.responses = {{.silent = true}};
  connection->start(component("remoteValue"), moduleID, std::nullopt);
  // The count includes the cancelled audio request, so two means that the value request has
  // arrived. A second start that was not ignored would make it three.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 10000));
  connection->start(component("backendAction"), moduleID, std::nullopt);
  QTest::qWait(50);
  EXPECT_EQ(server.requests.size(), 2);
  connection->reset();
  // The transfer count is shared by the whole process, so the test waits for zero and leaves
  // nothing running for the next one.
  EXPECT_TRUE(QTest::qWaitFor([] { return ModuleConnectionTransfer::activeCount() == 0; }, 5000));
}

TEST_F(ConnectionRuntime, LocalFilesTakeAudioSlotsAndAreSniffed) {
  const auto mp3 = writeFile("song.mp3", "ID3\x04");
  std::vector<std::unique_ptr<ModuleConnectionRuntime>> open;
  // Keeping the runtimes in the vector keeps their slots taken. The count is shared by all
  // runtimes, so this loop works only if earlier tests gave their slots back.
  for (int i = 0; i < ModuleConnectionRuntime::audioPresentationLimit; ++i) {
    open.push_back(runtime());
    open.back()->chooseLocalAudio(mp3);
    EXPECT_EQ(open.back()->status(), QStringLiteral("Ready · use Play to listen"));
  }
  auto fifth = runtime();
  fifth->chooseLocalAudio(mp3);
  EXPECT_EQ(fifth->status(), QStringLiteral("Four audio presentations are already open. Close one first."));
  // A download needs a slot just as a local file does, so with none free the start ends without a
  // run.
  fifth->start(component("audio", QString()), moduleID, std::nullopt);
  EXPECT_FALSE(fifth->busy());
  open.front()->reset();
  fifth->chooseLocalAudio(mp3);
  EXPECT_NE(fifth->player(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(mp3)) << "a chosen file is never deleted";
  fifth->reset();
  // The first runtime was already reset; destroying the other three has to free their slots too,
  // which brings the count to zero.
  open.clear();
  EXPECT_EQ(ModuleConnectionRuntime::openAudioPresentations(), 0);

  const auto big = writeFile("big.mp3", "ID3");
  // Resizing keeps the ID3 start and only extends the file, so size alone decides. The limit
  // itself is allowed and one byte more is not.
  std::filesystem::resize_file(big, ModuleConnectionRuntime::localAudioByteLimit + 1);
  auto chooser = runtime();
  chooser->chooseLocalAudio(big);
  EXPECT_EQ(chooser->status(), QStringLiteral("Cannot open this file. Choose an MP3 up to 64 MiB."));
  std::filesystem::resize_file(big, ModuleConnectionRuntime::localAudioByteLimit);
  chooser->chooseLocalAudio(big);
  EXPECT_EQ(chooser->status(), QStringLiteral("Ready · use Play to listen"));
  // The contents decide, not the .mp3 name. The refused choice also gives up the slot held by the
  // file chosen before it.
  chooser->chooseLocalAudio(writeFile("page.mp3", "<html>"));
  EXPECT_EQ(chooser->status(), QStringLiteral("This is not a readable MP3 file."));
  EXPECT_FALSE(chooser->ownsAudioSlot());

  // A file the user chose through a link is read where the link leads.
  const auto linked = mp3.parent_path() / "linked.mp3";
  std::filesystem::create_symlink(mp3, linked);
  chooser->chooseLocalAudio(linked);
  EXPECT_EQ(chooser->status(), QStringLiteral("Ready · use Play to listen"));
  chooser->reset();
}

TEST(ConnectionAudio, MP3sAreToldByTheirFirstBytes) {
  // Without an ID3 tag, four bytes of a frame header are needed, so FFFB90 is too short. The
  // second byte must begin with three set bits, which rules out D0 (binary 1101 0000). Its layer
  // bits must say Layer III: FB and F3 have 01 there, while FD has 10, which is Layer II.
  const std::pair<const char*, bool> cases[] = {
      {"ID3", true},          {"ID", false},          {"FFFB9000", true}, {"FFFD9000", false},
      {"FFD09000", false},    {"FFFB90", false},      {"FFF30000", true}, {"52494646", false},
  };
  for (const auto& [text, mp3] : cases) {
    const QByteArray raw(text);
    // Rows that start with "ID" are used as plain text, and the others are hex digits, so
    // "FFFB9000" becomes four bytes.
    const QByteArray head = raw.startsWith("ID") ? raw : QByteArray::fromHex(raw);
    EXPECT_EQ(looksLikeMP3(head), mp3) << text;
  }
}

}  // namespace
}  // namespace OrvantaTest
