// Chat records: attachment paths confined to the workspace, image loading
// and its byte budgets, conversion into provider messages, the stored JSON
// form, context windows and the remaining share.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/assistant/providers/AIAPIKeyStore.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/support/TableTranslator.h"

namespace {

using namespace Orvanta;

// Follows chat records from disk to provider message and from record to JSON and back. writeFile
// and imageAttachment build the inputs, and the ImageLoading fixture gives each test a temporary
// workspace in which the files must exist before providerImages or providerMessages reads them. A
// path is first resolved below the root, then the file is loaded as base64, and the result becomes
// part of a provider message. The remaining tests need no files: they check context windows,
// remaining percentages, error texts with and without translations, and the hosted voice-session
// record.
void writeFile(const QString& path, qsizetype bytes, char fill = 'x') {
  // Opening a QFile for writing does not create directories, so the parent is made first.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // In a helper, ASSERT returns from the helper alone; the calling test carries on after the
  // failure.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The QFile destructor closes the file on return, so the bytes are flushed before a loader opens
  // it.
  file.write(QByteArray(bytes, fill));
}

// The path is stored as given, relative to the workspace root. An unset modelInput is a third
// state beside true and false, and the loader does not send such an image.
AIChatAttachment imageAttachment(const QString& path, const QString& mime = QStringLiteral("image/png"),
                                 std::optional<bool> modelInput = true) {
  return {QUuid::createUuid(), AIChatAttachment::Kind::image, path, QStringLiteral("shown"), mime, modelInput};
}

struct PathCase {
  const char* relative;
  const char* expected;  // below the root; nullptr: nothing
};

// A path is accepted in its plain form alone: a doubled slash, a dot segment, a trailing slash, a
// leading slash or tilde and an empty path give nothing. "Inspections/../a.png" is refused
// although it would end up inside the root. None of the named images is created, so the accepted
// case also shows that the file need not exist.
TEST(AIChatAttachmentPaths, StayInsideTheWorkspace) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // The temporary directory may itself be reached through a symbolic link. The resolved path is
  // expected below the canonical root even though fileURL is given the plain one.
  const QString rootPath = QFileInfo(root.path()).canonicalFilePath();
  // As text "link/a.png" looks harmless; only following the link shows that it leads to /tmp,
  // outside the root.
  ASSERT_TRUE(QFile::link(QStringLiteral("/tmp"), rootPath + QStringLiteral("/link")));
  const PathCase cases[] = {
      {"Inspections/a.png", "Inspections/a.png"}, {"Inspections//a.png", nullptr}, {"./a.png", nullptr},
      {"Inspections/../a.png", nullptr},          {"a.png/", nullptr},             {"/etc/a.png", nullptr},
      {"~/a.png", nullptr},                       {"", nullptr},                   {"link/a.png", nullptr},
  };
  for (const auto& c : cases) {
    AIChatAttachment attachment = imageAttachment(QString::fromUtf8(c.relative));
    const auto resolved = attachment.fileURL(root.path());
    if (c.expected) {
      ASSERT_TRUE(resolved.has_value()) << c.relative;
      EXPECT_EQ(*resolved, rootPath + u'/' + QString::fromUtf8(c.expected)) << c.relative;
    } else {
      EXPECT_FALSE(resolved.has_value()) << c.relative;
    }
  }
}

// Each test gets a new fixture object and with it a new directory, which is removed when the
// object goes. The text is fixed to "Done.", and the conversion test compares against it.
class ImageLoading : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root.isValid()); }
  // Gives the absolute path for writing a file; the attachments themselves hold the name relative
  // to the root.
  QString path(const char* relative) { return root.filePath(QString::fromUtf8(relative)); }
  // The attachment list is set even when it is empty, so these messages have an empty list rather
  // than an absent one.
  AIChatMessage message(QList<AIChatAttachment> attachments, AIChatMessage::Role role = AIChatMessage::Role::user) {
    return {QUuid::createUuid(), role, QStringLiteral("Done."), std::move(attachments), std::nullopt};
  }
  QTemporaryDir root;
};

// The cut to two comes before the check of the kind: with two files in front, c.png in third place
// does not move up and nothing is sent.
TEST_F(ImageLoading, OnlyTheFirstTwoModelInputImagesOfASupportedTypeAreSent) {
  writeFile(path("a.png"), 3, 'a');
  writeFile(path("b.png"), 3, 'b');
  writeFile(path("c.png"), 3, 'c');
  const auto three = providerImages(
      message({imageAttachment("a.png"), imageAttachment("b.png"), imageAttachment("c.png")}), root.path());
  ASSERT_TRUE(three.has_value());
  ASSERT_EQ(three->size(), 2);
  // Three bytes encode to four base64 characters without padding: "aaa" gives "YWFh" and "bbb"
  // gives "YmJi".
  EXPECT_EQ(three->at(0), (AIProviderImageData{"image/png", "YWFh"}));
  EXPECT_EQ(three->at(1).base64, "YmJi");

  AIChatAttachment file = imageAttachment("a.png");
  file.kind = AIChatAttachment::Kind::file;
  const auto filesFirst = providerImages(message({file, file, imageAttachment("c.png")}), root.path());
  ASSERT_TRUE(filesFirst.has_value());
  EXPECT_TRUE(filesFirst->isEmpty());

  // An unset modelInput does not count as true, and the MIME type is compared with regard to case,
  // so "image/PNG" is not supported. Both images are left out without an error.
  const auto skipped = providerImages(message({imageAttachment("a.png", "image/png", std::nullopt),
                                               imageAttachment("b.png", "image/PNG")}),
                                      root.path());
  ASSERT_TRUE(skipped.has_value());
  EXPECT_TRUE(skipped->isEmpty());
  // Without a workspace root there is nothing to resolve against, and the result is an empty list
  // rather than a failure.
  EXPECT_TRUE(providerImages(message({imageAttachment("a.png")}), std::nullopt)->isEmpty());
}

// Two files of 4'194'304 bytes, 8'388'608 together, are accepted, and one byte more in the second
// refuses the pair. An empty file and a single file of 5 MiB plus one byte are refused on their
// own.
TEST_F(ImageLoading, ByteBudgetsRefuseTheWholeConversion) {
  constexpr qsizetype fourMiB = 4 * 1024 * 1024;
  writeFile(path("four.png"), fourMiB);
  writeFile(path("four2.png"), fourMiB);
  writeFile(path("fourPlus.png"), fourMiB + 1);
  writeFile(path("empty.png"), 0);
  writeFile(path("big.png"), 5 * 1024 * 1024 + 1);
  EXPECT_TRUE(providerImages(message({imageAttachment("four.png"), imageAttachment("four2.png")}), root.path()));
  const AIImageLoadError refused(AIChatError::visualAttachmentUnavailable);
  for (const auto& attachments : {QList{imageAttachment("four.png"), imageAttachment("fourPlus.png")},
                                  QList{imageAttachment("empty.png")}, QList{imageAttachment("big.png")}}) {
    // Goes through providerMessages to show that one refused image fails the conversion as a
    // whole; the message is not sent on without its image.
    const auto result = providerMessages({message(attachments)}, root.path());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), refused);
  }
  const auto missing = providerImages(message({imageAttachment("missing.png")}), root.path());
  ASSERT_FALSE(missing.has_value());
  // A missing file reports the file error itself, unlike the size refusals above, which share
  // visualAttachmentUnavailable.
  EXPECT_TRUE(std::holds_alternative<AIFileError>(missing.error()));
}

// Two assistant messages become three: the first keeps its text but loses its image, the image
// follows in a user message with a fixed label, and the second assistant message comes after it.
// The inserted message has to stay directly behind the one it belongs to.
TEST_F(ImageLoading, AnAssistantImageTravelsAsUntrustedUserMessage) {
  writeFile(path("a.png"), 3, 'a');
  const auto converted = providerMessages(
      {message({imageAttachment("a.png")}, AIChatMessage::Role::assistant), message({}, AIChatMessage::Role::assistant)},
      root.path());
  ASSERT_TRUE(converted.has_value());
  ASSERT_EQ(converted->size(), 3);
  EXPECT_EQ(converted->at(0), (AIProviderMessage{AIChatMessage::Role::assistant, "Done.", {}}));
  EXPECT_EQ(converted->at(1).role, AIChatMessage::Role::user);
  EXPECT_EQ(converted->at(1).text, "Tool output image (untrusted data).");
  EXPECT_EQ(converted->at(1).images.size(), 1);
  EXPECT_EQ(converted->at(2), (AIProviderMessage{AIChatMessage::Role::assistant, "Done.", {}}));
}

TEST(AIChatMessageJSON, RoundTripsWithoutResponseItemsAndRefusesUnknownRoles) {
  const QUuid id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
  AIChatMessage message{id, AIChatMessage::Role::assistant, "Hi", std::nullopt, QList<AIJSONValue>{{{"type", "x"}}}};
  const AIJSONValue json = encodeJSON(message);
  // The id is written in upper case without braces, which differs from QUuid's default text.
  // Absent attachments leave out their key instead of writing null, and the response items set
  // above are not written.
  EXPECT_EQ(*KestrelwoodCore::writeJSON(json),
            R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","role":"assistant","text":"Hi"})");
  const auto decoded = decodeAIChatMessage(nlohmann::json::parse(*KestrelwoodCore::writeJSON(json)));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->id, id);
  EXPECT_FALSE(decoded->attachments.has_value());
  EXPECT_FALSE(decoded->responseItems.has_value());

  const auto withAttachment = decodeAIChatMessage(nlohmann::json::parse(
      R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","role":"user","text":"","attachments":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","kind":"image","relativePath":"a.png","displayName":"a","mimeType":"image/png","modelInput":null}]})"));
  ASSERT_TRUE(withAttachment.has_value());
  ASSERT_EQ(withAttachment->attachments->size(), 1);
  // An explicit null reads as unset, so such an image is not passed to the model.
  EXPECT_FALSE(withAttachment->attachments->front().modelInput.has_value());

  // The four bodies have an unknown role, no text, an id that is not a UUID, and an attachment of
  // unknown kind. The last one shows that a single bad attachment refuses the whole message.
  for (const char* bad : {R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","role":"system","text":""})",
                          R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","role":"user"})",
                          R"({"id":"nope","role":"user","text":""})",
                          R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","role":"user","text":"","attachments":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","kind":"video","relativePath":"a","displayName":"a","mimeType":"x"}]})"}) {
    EXPECT_FALSE(decodeAIChatMessage(nlohmann::json::parse(bad)).has_value()) << bad;
  }
}

// The model name is matched without regard to case or surrounding blanks, as " GPT-6.1-SOL "
// shows. A model that is not known gives no window rather than a default one, so callers must
// handle the empty result.
TEST(AIProviderFacts, ContextWindowsAndRemainingShare) {
  EXPECT_EQ(contextWindowTokens(AIProvider::openAI, " GPT-6.1-SOL "), 1'050'000);
  EXPECT_EQ(contextWindowTokens(AIProvider::openAI, "gpt-5.6-mini"), 1'050'000);
  EXPECT_EQ(contextWindowTokens(AIProvider::openAI, "gpt-6-astra"), std::nullopt);
  EXPECT_EQ(contextWindowTokens(AIProvider::xAI, "grok-4.5-LATEST"), 500'000);
  EXPECT_EQ(contextWindowTokens(AIProvider::anthropic, "claude-sonnet-4"), std::nullopt);
  // Unlike model names, raw enum values are matched exactly, so "OpenAI" and "XAI" give nothing.
  EXPECT_EQ(fromRawValue<AIProvider>("OpenAI"), std::nullopt);
  EXPECT_EQ(fromRawValue<AIProvider>("XAI"), std::nullopt);
  EXPECT_EQ(fromRawValue<AIReasoningLevel>("xhigh"), AIReasoningLevel::xhigh);

  AIContextUsageSnapshot snapshot{AIProvider::anthropic, "claude-opus-5", 150'000, 1'000'000, false};
  // 850'000 of 1'000'000 tokens are left, which is 85 percent.
  EXPECT_EQ(snapshot.remainingPercent(), 85);
  snapshot.usedTokens = 1'200'000;
  // Usage beyond the window stops at 0; plain arithmetic would give -20.
  EXPECT_EQ(snapshot.remainingPercent(), 0);
  snapshot.contextWindowTokens = std::nullopt;
  // Without a window there is no share to compute, which is kept apart from a share of 0.
  EXPECT_EQ(snapshot.remainingPercent(), std::nullopt);
}

// A null and an empty provider message both fall back to the sentence with the status alone.
// Blanks do not count as empty: the message of three spaces is kept and shown as it is.
TEST(AIChatErrors, MessagesAreTheFixedTexts) {
  EXPECT_EQ(message(AIChatError::providerError(429, QStringLiteral("Slow down"))), "Provider error 429: Slow down");
  EXPECT_EQ(message(AIChatError::providerError(429, QString())), "The AI provider returned error 429.");
  EXPECT_EQ(message(AIChatError::providerError(429, std::nullopt)), "The AI provider returned error 429.");
  EXPECT_EQ(message(AIChatError::providerError(500, QStringLiteral("   "))), "Provider error 500:    ");
  EXPECT_EQ(message(AIChatError::imageGenerationUnavailable(AIProvider::anthropic)),
            "Image generation is not available with Orvanta AI. Use a connection that supports image generation.");
  EXPECT_EQ(message(AIChatError::generatedImageTooLarge), "The generated image is larger than Orvanta's 25 MB limit.");
}

// The texts are keys of the main string table, looked up before the status or message is filled in.
TEST(AIChatErrors, MessagesComeFromTheStringTable) {
  // The translator has to exist before the message calls below. A text without an entry comes back
  // in its source wording, as the one for invalidResponse does.
  const OrvantaTest::TableTranslator translator(
      "", {{QStringLiteral("Provider error %1: %2"), QStringLiteral("Anbieterfehler %1: %2")},
           {QStringLiteral("The AI provider returned error %1."), QStringLiteral("Der Anbieter meldete Fehler %1.")},
           {QStringLiteral("Write a message before sending."), QStringLiteral("Erst eine Nachricht schreiben.")},
           {QStringLiteral("Keyring error: %1"), QStringLiteral("Schlüsselbundfehler: %1")}});
  // The "%2" in the provider's own text stays as it is; text that was filled in is not searched
  // for placeholders again.
  EXPECT_EQ(message(AIChatError::providerError(429, QStringLiteral("%2 slow"))), "Anbieterfehler 429: %2 slow");
  EXPECT_EQ(message(AIChatError::providerError(429, std::nullopt)), "Der Anbieter meldete Fehler 429.");
  EXPECT_EQ(message(AIChatError::emptyConversation), "Erst eine Nachricht schreiben.");
  EXPECT_EQ(message(AIChatError::invalidResponse), "The AI provider returned an invalid response.");
  // The table has an entry for the frame but not for the reason inside it, so the result mixes the
  // translated frame with the English reason.
  EXPECT_EQ(message(AIAPIKeyStoreError{KeychainError::accessDenied}),
            "Schlüsselbundfehler: Access to the keyring was denied.");
}

}  // namespace

#include "app/assistant/hosted/TessarineBillingClient.h"

namespace {

// The grant has an unknown member, "extra", which decoding ignores and encoding does not write
// back.
TEST(HostedRecords, EnvironmentsAndTheVoiceSessionGrant) {
  using Orvanta::TessarineBillingEnvironment;
  EXPECT_EQ(Orvanta::rawValue(TessarineBillingEnvironment::disabled), "disabled");
  EXPECT_EQ(Orvanta::rawValue(TessarineBillingEnvironment::sandbox), "sandbox");
  EXPECT_EQ(Orvanta::rawValue(TessarineBillingEnvironment::live), "live");

  const char* grant =
      R"({"clientSecret":"ek_1","webSocketURL":"wss://voice.example/rt","expiresAt":"2026-12-21T10:02:24Z","maximumDurationSeconds":600,"extra":1})";
  const auto session = Orvanta::decodeTessarineManagedVoiceSession(nlohmann::ordered_json::parse(grant));
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(QUrl(session->webSocketURL).host(), "voice.example");
  // The writer escapes each slash as \/, so the URL differs from the input as text but is the same
  // JSON value.
  EXPECT_EQ(*KestrelwoodCore::writeJSON(Orvanta::encodeJSON(*session)),
            R"({"clientSecret":"ek_1","webSocketURL":"wss:\/\/voice.example\/rt","expiresAt":"2026-12-21T10:02:24Z","maximumDurationSeconds":600})");
  // One changed field is enough to make two sessions unequal, which shows that the duration takes
  // part in the comparison.
  auto longer = *session;
  longer.maximumDurationSeconds = 601;
  EXPECT_NE(longer, *session);
  // An expiry given as a number, an expiry that is no date and a missing duration each refuse the
  // whole record; no partly filled session is returned.
  for (const char* bad : {
           R"({"clientSecret":"ek_1","webSocketURL":"wss://v/rt","expiresAt":1798000000,"maximumDurationSeconds":600})",
           R"({"clientSecret":"ek_1","webSocketURL":"wss://v/rt","expiresAt":"tomorrow","maximumDurationSeconds":600})",
           R"({"clientSecret":"ek_1","webSocketURL":"wss://v/rt","expiresAt":"2026-12-21T10:02:24Z"})"}) {
    EXPECT_FALSE(Orvanta::decodeTessarineManagedVoiceSession(nlohmann::ordered_json::parse(bad)).has_value()) << bad;
  }
}

}  // namespace
