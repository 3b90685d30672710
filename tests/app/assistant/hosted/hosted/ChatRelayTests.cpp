// The hosted chat relay: the window, clips and byte budget of the messages
// (the newest always kept), the inspection images it may carry, and one
// round against the loopback server.
#include <QDir>
#include <QFile>

#include "app/assistant/hosted/TessarineIvraChat.h"
#include "app/assistant/providers/AIChatClient.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::billingKind;
using OrvantaTest::HostedFixture;
using Role = AIChatMessage::Role;

// Each call makes a fresh id, so messages with the same text remain distinct entries. Attachments
// default to nullopt, meaning the message carries none at all.
AIChatMessage message(Role role, QString text, std::optional<QList<AIChatAttachment>> attachments = std::nullopt) {
  return {QUuid::createUuid(), role, std::move(text), std::move(attachments), std::nullopt};
}

// Size in UTF-8, the measure the byte budget is checked in. QString::size() counts UTF-16 units
// instead: a euro sign is 1 unit but 3 bytes here.
std::size_t bytes(const QString& text) { return static_cast<std::size_t>(text.toUtf8().size()); }

// Each message's text is its index, so the surviving texts show which end was dropped: of 0 to 29,
// the last 24 are 6 to 29. Odd indexes are assistant messages, hence the role of 29.
TEST(IvraChatMessages, WindowAndClipsByRole) {
  QList<AIChatMessage> history;
  for (int i = 0; i < 30; ++i) history.append(message(i % 2 ? Role::assistant : Role::user, QString::number(i)));
  auto window = chatMessages(history, std::nullopt);
  ASSERT_TRUE(window);
  ASSERT_EQ(window->size(), 24);
  EXPECT_EQ(window->front().content, "6");
  EXPECT_EQ(window->back().content, "29");
  EXPECT_EQ(window->back().role, Role::assistant);

  // The same 10,000 characters go in under both roles: the user's copy is cut to 8,000 and the
  // assistant's stays whole, so the clip depends on the role.
  const QString long10k(10'000, u'a');
  auto clipped = chatMessages({message(Role::user, long10k), message(Role::assistant, long10k)}, std::nullopt);
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped->at(0).content.size(), 8'000);
  EXPECT_EQ(clipped->at(1).content.size(), 10'000);
  // The general clip keeps the first 30,000 characters. In the flag case below, the flag takes 4
  // UTF-16 units but counts as one character, so it is kept with 29,999 x's: 4 + 29,999 = 30,003
  // units.
  EXPECT_EQ(clippedChatText(QString(40'000, u'x')).size(), 30'000);
  // Characters, not UTF-16 units: a flag is one.
  EXPECT_EQ(clippedChatText(QString(30'001, u'x').prepend(QStringLiteral("\U0001F1EF\U0001F1F5"))).size(), 30'000 + 3);
}

// A message that does not fit is skipped and the search goes on to older ones. After the newest
// 20,000 bytes, 15,000 more would pass the budget of roughly 32,000, but the 10,000 behind it
// still fit. The result stays in history order, oldest first.
TEST(IvraChatMessages, OlderMessagesThatDoNotFitAreLeftOut) {
  // 2-byte characters: 20,000, 15,000 and 10,000 bytes, newest first.
  const auto text = [](int bytes) { return QString(bytes / 2, QChar(0x00E9)); };
  // The assistant role matters here: the newest text is 10,000 characters long, and as a user
  // message it would be clipped to 8,000 before the byte budget was reached.
  auto result = chatMessages({message(Role::assistant, text(10'000)), message(Role::assistant, text(15'000)),
                              message(Role::assistant, text(20'000))},
                             std::nullopt);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 2);
  EXPECT_EQ(bytes(result->at(0).content), 10'000u);
  EXPECT_EQ(bytes(result->at(1).content), 20'000u);
}

// The content limit for a single message is 31,984 bytes: 10,661 euro signs of 3 bytes plus one
// letter. The per-message overhead is counted on top of that, so changing either constant means
// recalculating the lengths in this test.
TEST(IvraChatMessages, NewestMessageIsCutToFitRatherThanDropped) {
  // Exactly the budget: sent whole.
  auto exact = chatMessages({message(Role::assistant, QString(10'661, QChar(0x20AC)) + u'a')}, std::nullopt);
  ASSERT_TRUE(exact);
  EXPECT_EQ(bytes(exact->front().content) + ivraMessageOverhead, ivraContentBudget);

  // One byte over, in 3-byte characters: cut at a character boundary to fit,
  // and the older message that would have been answered instead is left out.
  const QString over = QString(10'661, QChar(0x20AC)) + QStringLiteral("ab");  // 31,985 bytes
  auto cut = chatMessages({message(Role::user, "older"), message(Role::assistant, over)}, std::nullopt);
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->size(), 1);
  EXPECT_EQ(cut->front().role, Role::assistant);
  EXPECT_LE(bytes(cut->front().content) + ivraMessageOverhead, ivraContentBudget);
  // Only the final b goes: 31,985 bytes become 31,984, ending in the letter a. The prefix check
  // below shows that the cut is made at the end and adds no ellipsis or other mark.
  EXPECT_EQ(bytes(cut->front().content), 31'984u);
  EXPECT_TRUE(over.startsWith(cut->front().content));

  // A user message of 8,000 four-byte characters is cut too.
  QString emoji;
  // These 8,000 characters pass the user clip untouched but take 32,000 bytes. Removing four whole
  // emoji leaves 7,996, which is exactly 31,984 bytes.
  for (int i = 0; i < 8'000; ++i) emoji += QStringLiteral("\U0001F600");
  auto user = chatMessages({message(Role::user, emoji)}, std::nullopt);
  ASSERT_TRUE(user);
  EXPECT_EQ(bytes(user->front().content), 31'984u);

  // An empty history has no newest message to keep, so it gives an error rather than an empty
  // list.
  auto empty = chatMessages({}, std::nullopt);
  EXPECT_EQ(billingKind(empty), TessarineBillingClientError::Kind::invalidResponse);
}

// Gives each test its own temporary workspace, with the Inspections folder that images may come
// from and an Exports folder that they may not. The directory is removed with the fixture object.
class IvraChatImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on both
    // folders being there.
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("Inspections"));
    ASSERT_TRUE(QDir(root.path()).mkpath("Exports"));
  }
  // A file of `size` bytes under the workspace; its attachment.
  AIChatAttachment image(const QString& path, qint64 size = 4, QString mime = "image/jpeg",
                         std::optional<bool> modelInput = true) {
    QFile file(root.filePath(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is just the letter j repeated, so an image accepted here was not judged by
    // decoding it. The varying length is what tells one file's data from another's.
    file.write(QByteArray(size, 'j'));
    return {QUuid::createUuid(), AIChatAttachment::Kind::image, path, path, std::move(mime), modelInput};
  }
  // Puts the attachments on a user message placed last, making it the newest, after whatever
  // earlier messages are given.
  TessarineHostedResult<QList<TessarineIvraChatMessage>> convert(const QList<AIChatAttachment>& attachments,
                                                                 QList<AIChatMessage> before = {}) {
    before.append(message(Role::user, "look", attachments));
    return chatMessages(before, root.path());
  }
  // The error is a variant within a variant: first the client error, then the chat error inside
  // it. Success or any other failure gives false, so a request refused for the wrong reason fails
  // its test too.
  static bool unavailable(const TessarineHostedResult<QList<TessarineIvraChatMessage>>& result) {
    if (result) return false;
    const auto* client = std::get_if<AIClientError>(&result.error());
    return client && std::get_if<AIChatError>(client) &&
           *std::get_if<AIChatError>(client) == AIChatError::visualAttachmentUnavailable;
  }

  QTemporaryDir root;
};

TEST_F(IvraChatImages, TheTwoNewestEligibleImagesGoInAttachmentOrder) {
  // Selection runs from the last attachment backwards: d is passed over because its modelInput is
  // unset, c and b fill the two places, and a is left out. They are then sent as b, c. The
  // different sizes make the encoded data tell them apart.
  const auto a = image("Inspections/a.jpg", 1);
  const auto b = image("Inspections/b.png", 2, "image/png");
  const auto c = image("Inspections/c.jpg", 3);
  const auto notInput = image("Inspections/d.jpg", 4, "image/jpeg", std::nullopt);
  // An older eligible image is neither sent nor looked at, even if broken.
  const auto olderBroken = image("Exports/old.jpg");
  auto result = convert({a, b, c, notInput}, {message(Role::user, "earlier", QList{olderBroken})});
  ASSERT_TRUE(result) << OrvantaTest::failureText(result);
  ASSERT_EQ(result->size(), 2);
  EXPECT_FALSE(result->at(0).images);
  ASSERT_TRUE(result->at(1).images);
  EXPECT_EQ(*result->at(1).images,
            (QStringList{"data:image/png;base64," + QByteArray(2, 'j').toBase64(),
                         "data:image/jpeg;base64," + QByteArray(3, 'j').toBase64()}));
  // Without a workspace root nothing carries images.
  auto noRoot = chatMessages({message(Role::user, "look", QList{c})}, std::nullopt);
  ASSERT_TRUE(noRoot);
  EXPECT_FALSE(noRoot->front().images);
  // Assistant messages never do.
  auto assistant = chatMessages({message(Role::assistant, "here", QList{c})}, root.path());
  ASSERT_TRUE(assistant);
  EXPECT_FALSE(assistant->front().images);
}

TEST_F(IvraChatImages, SizeLimitIsInclusive) {
  // Both sides of the limit are tried, then the lower end: exactly the maximum is sent, one byte
  // more is refused, and so is an empty file.
  auto fits = convert({image("Inspections/max.jpg", ivraMaximumImageBytes)});
  ASSERT_TRUE(fits) << OrvantaTest::failureText(fits);
  EXPECT_EQ(fits->front().images->size(), 1);
  EXPECT_TRUE(unavailable(convert({image("Inspections/big.jpg", ivraMaximumImageBytes + 1)})));
  EXPECT_TRUE(unavailable(convert({image("Inspections/empty.jpg", 0)})));
}

TEST_F(IvraChatImages, IneligibleImagesFailTheWholeRequest) {
  QTemporaryDir outside;
  QFile secret(outside.filePath("secret.jpg"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  // Closing writes the content out, so the link made next leads to a complete file and its refusal
  // cannot be blamed on an empty target.
  secret.close();
  ASSERT_TRUE(QFile::link(secret.fileName(), root.filePath("Inspections/link.jpg")));
  // A directory with an image's name and type: only a look at the file system can tell that it is
  // not a regular file.
  ASSERT_TRUE(QDir(root.path()).mkpath("Inspections/folder.jpg"));
  // Initializers run in order, so the first row creates Exports/x.jpg before the dotDot row refers
  // to it. That path therefore leads to a real file, and the refusal is about where it lies, not
  // about its absence.
  const struct {
    const char* name;
    AIChatAttachment attachment;
  } cases[] = {
      {"outsideInspections", image("Exports/x.jpg")},
      {"webp", image("Inspections/x.webp", 4, "image/webp")},
      {"linkLeavingTheWorkspace", {QUuid::createUuid(), AIChatAttachment::Kind::image, "Inspections/link.jpg", "l",
                                   "image/jpeg", true}},
      {"dotDot", {QUuid::createUuid(), AIChatAttachment::Kind::image, "Inspections/../Exports/x.jpg", "d",
                  "image/jpeg", true}},
      {"folder", {QUuid::createUuid(), AIChatAttachment::Kind::image, "Inspections/folder.jpg", "f", "image/jpeg",
                  true}},
  };
  // Each attachment is sent alone, so neither of the two places is taken and the bad image has to
  // be examined.
  for (const auto& c : cases) EXPECT_TRUE(unavailable(convert({c.attachment}))) << c.name;

  // A missing file is the file system's error.
  auto missing = convert({{QUuid::createUuid(), AIChatAttachment::Kind::image, "Inspections/none.jpg", "n",
                           "image/jpeg", true}});
  ASSERT_FALSE(missing);
  const auto* client = std::get_if<AIClientError>(&missing.error());
  EXPECT_TRUE(client && std::holds_alternative<AIFileError>(*client)) << OrvantaTest::failureText(missing);

  // Once two are taken, a bad older one is not examined.
  auto taken = convert({image("Exports/bad.jpg"), image("Inspections/1.jpg"), image("Inspections/2.jpg")});
  EXPECT_TRUE(taken) << OrvantaTest::failureText(taken);
}

TEST_F(HostedFixture, ChatRoundSendsTheRelayBodyAndReadsTheReply) {
  keychain->store("sandbox-device-credential-v1", OrvantaTest::storedCredentialJSON);
  // One reply for each of the first two rounds, in order. The first carries a key the client does
  // not know, which must be ignored; the second has no usage.
  server.responses = {
      {200, "application/json",
       R"({"requestID":"5E0F5C2B-1111-4222-8333-944455556666","model":"gpt-5.6-ivra","text":"Hello","usage":{"inputTokens":5,"outputTokens":2,"totalTokens":7},"extra":true})"},
      {200, "application/json",
       R"({"requestID":"5E0F5C2B-1111-4222-8333-944455556666","model":"m","text":"x"})"},
  };
  const QList<AIChatMessage> history = {message(Role::user, "Hi"), message(Role::assistant, "Hey"),
                                        message(Role::user, "Play")};
  const auto reply = run(sendIvraChat(client(), QString(40'000, u's'), history, std::nullopt, "media_creation"));
  ASSERT_TRUE(reply) << OrvantaTest::failureText(reply);
  EXPECT_EQ(reply->text, "Hello");
  EXPECT_EQ(reply->usage, (AIChatTokenUsage{5, 2, 7}));

  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].path, "/api/tessarine/ai/chat");
  const auto sent = body();
  // The comparison includes the order of the keys. It is not alphabetical, so the body has to be
  // parsed into a JSON type that keeps the order in which they were sent.
  std::vector<std::string> keys;
  for (const auto& item : sent.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"installationID", "deviceSecret", "requestID", "systemContext", "messages",
                                            "purpose"}));
  const QString requestID = QString::fromStdString(sent["requestID"].get<std::string>());
  EXPECT_EQ(requestID, requestID.toLower());
  EXPECT_FALSE(QUuid(requestID).isNull());
  // The 40,000 character system context goes through a clip as well and arrives as 30,000.
  EXPECT_EQ(sent["systemContext"].get<std::string>().size(), 30'000u);
  // Comparing the dumped text shows that a message without images is sent with its role and
  // content alone: no id and no empty images key.
  EXPECT_EQ(sent["messages"].dump(),
            R"([{"role":"user","content":"Hi"},{"role":"assistant","content":"Hey"},{"role":"user","content":"Play"}])");
  EXPECT_EQ(sent["purpose"], "media_creation");

  // A reply without usage fails to decode.
  const auto second = run(sendIvraChat(client(), "c", history, std::nullopt, "chat"));
  ASSERT_FALSE(second);
  // From here on this local hides the fixture's client() function, which is why the last round has
  // to call it through this->.
  const auto* client = std::get_if<AIClientError>(&second.error());
  EXPECT_TRUE(client && std::holds_alternative<KestrelwoodCore::DecodingError>(*client));
  // Each round gets a request id of its own, even when the same history is sent again.
  EXPECT_NE(body(1)["requestID"], sent["requestID"]);

  // A reply past the chat cap is dropped as it arrives.
  server.responses = {{200, "application/json",
                       R"({"model":"m","text":")" + QByteArray(maximumChatReplyBytes, 'x') + R"("})"}};
  const auto huge = run(sendIvraChat(this->client(), "c", history, std::nullopt, "chat"));
  ASSERT_FALSE(huge);
  const auto* tooLarge = std::get_if<AIClientError>(&huge.error());
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(*tooLarge, AIClientError(AIChatError::responseTooLarge));
}

}  // namespace
