/*
 * Follows an image request from the prompt to the saved file, the notice in the chat and the
 * answer for the model. provider() takes the place of the network: it notes each request in
 * requests_ and answers with the current reply_, so a test has to set reply_ before it calls
 * run(). The failure tests check that a refused request or bad image data leaves no notice and no
 * saved image.
 */
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/assistant/chat/AITurnImageGeneration.h"
#include "tests/app/assistant/chat/turnflows/TurnFlowFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Action = AIWorkspaceToolCall::Action;

AIWorkspaceToolCall generateCall(std::optional<QString> prompt, std::optional<QString> filename = {}) {
  AIWorkspaceToolCall call;
  call.action = Action::generateImage;
  call.prompt = std::move(prompt);
  call.filename = std::move(filename);
  call.module = QStringLiteral("imageEditor");
  return call;
}

class ImageGenerationFlow : public TurnFlowFixture<> {
 protected:
  // A provider that answers every request with `reply_`, remembering what it was asked.
  AIImageGenerating provider() {
    // The coroutine reads the fixture through its closure. It never suspends, and QCoro tasks
    // start at once, so it is done while the closure still exists.
    return [this](AIProvider provider, QString key, QString prompt)
               -> QCoro::Task<AIClientResult<AIImageGenerationResult>> {
      requests_.append(QStringList{rawValueString(provider), key, prompt});
      // Copied rather than moved, so that one reply can serve several runs in the same test.
      AIClientResult<AIImageGenerationResult> answer = reply_;
      co_return answer;
    };
  }
  AITurnFlowOutcome run(const AIWorkspaceToolCall& call, std::optional<QString> key = QStringLiteral("sk-test")) {
    return QCoro::waitFor(runImageGeneration(workspace_, provider(), call, AIProvider::openAI, std::move(key)));
  }

  AIClientResult<AIImageGenerationResult> reply_ = AIImageGenerationResult{pngBytes, "image/png", std::nullopt};
  QList<QStringList> requests_;
};

TEST_F(ImageGenerationFlow, SavesShowsAndAnswersWithThePath) {
  const AITurnFlowOutcome flow = run(generateCall("a lighthouse"));
  ASSERT_EQ(requests_.size(), 1);
  EXPECT_EQ(requests_.front(), (QStringList{"openAI", "sk-test", "a lighthouse"}));
  EXPECT_EQ(flow.outcome, AIToolOutcome::succeeded("Generated and saved Generated Images/generated-image.png."));
  EXPECT_FALSE(flow.modelAttachments);
  ASSERT_EQ(flow.transcript.size(), 1);
  const AIChatMessage& notice = flow.transcript.front();
  EXPECT_EQ(notice.text, "Generated image: generated-image.png");
  EXPECT_TRUE(notice.transcriptOnly);
  EXPECT_EQ(notice.role, AIChatMessage::Role::assistant);
  ASSERT_TRUE(notice.attachments && notice.attachments->size() == 1);
  EXPECT_EQ(notice.attachments->front().kind, AIChatAttachment::Kind::image);
  EXPECT_EQ(notice.attachments->front().modelInput, false);
  ASSERT_EQ(flow.events.size(), 1);
  const AIToolEventFields& event = flow.events.front();
  EXPECT_EQ(event.kind, AIAgentDiagnosticEventKind::toolResult);
  EXPECT_EQ(event.action, "generate_image");
  EXPECT_EQ(event.module, "imageEditor");
  EXPECT_FALSE(event.command);
  // The prompt is not copied into the event's arguments.
  EXPECT_FALSE(event.arguments);
  EXPECT_EQ(event.detail, flow.outcome.resultText);
  EXPECT_EQ(event.success, true);
  EXPECT_EQ(readBytes(root_ / "Generated Images" / "generated-image.png"), pngBytes);

  // An existing image is not overwritten. With generated-image.png taken, the next name ends in -2
  // and the one after that in -3.
  EXPECT_EQ(run(generateCall("again")).outcome.resultText,
            "Generated and saved Generated Images/generated-image-2.png.");
  EXPECT_EQ(run(generateCall("again")).outcome.resultText,
            "Generated and saved Generated Images/generated-image-3.png.");
}

TEST_F(ImageGenerationFlow, NameHintsAndRevisedPrompts) {
  const AITurnFlowOutcome hinted = run(generateCall("sunset", "Sunset over Bay.jpg"));
  // Spaces in the hint become hyphens, and its .jpg ending gives way to .png because the data is a
  // PNG image.
  EXPECT_EQ(hinted.outcome.resultText, "Generated and saved Generated Images/Sunset-over-Bay.png.");
  EXPECT_EQ(hinted.transcript.front().attachments->front().mimeType, "image/png");

  // A blank revision adds nothing, and other text is trimmed and cut to 4,000 characters. In the
  // last row, 3,999 letters and one emoji make 4,000 characters but 4,001 UTF-16 units, so the
  // first emoji stays whole and the second is dropped.
  const struct {
    std::optional<QString> revised;
    QString suffix;
  } cases[] = {
      {std::nullopt, ""},
      {"   \n ", ""},
      {"  a calm bay at dusk \n", " Provider-revised prompt: a calm bay at dusk"},
      {QString(5'000, 'r'), " Provider-revised prompt: " + QString(4'000, 'r')},
      // Cut by characters: an emoji past unit 4,000 is kept whole or left out.
      {QString(3'999, 'r') + QStringLiteral("\U0001F98A\U0001F98A"),
       " Provider-revised prompt: " + QString(3'999, 'r') + QStringLiteral("\U0001F98A")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generatedImageResultText("Generated Images/x.png", c.revised), "Generated and saved Generated Images/x.png." + c.suffix);
  }
}

TEST_F(ImageGenerationFlow, FailuresGoBackAsToolFailures) {
  // The JPEG row shows that the bytes must match the declared type. Empty data is reported with
  // the size limit message, not as invalid data.
  const struct {
    AIClientResult<AIImageGenerationResult> reply;
    QString description;
  } cases[] = {
      {std::unexpected(AIClientError(AIChatError::emptyImagePrompt)), "Describe the image to generate."},
      {std::unexpected(AIClientError(AIChatError::imageGenerationUnavailable(AIProvider::anthropic))),
       message(AIClientError(AIChatError::imageGenerationUnavailable(AIProvider::anthropic)))},
      {AIImageGenerationResult{jpegBytes, "image/png", std::nullopt},
       "The provider returned unsupported or invalid image data."},
      {AIImageGenerationResult{QByteArray("GIF89a-----"), "", std::nullopt},
       "The provider returned unsupported or invalid image data."},
      {AIImageGenerationResult{QByteArray(), "image/png", std::nullopt}, "Generated images are limited to 25 MB."},
  };
  for (const auto& c : cases) {
    reply_ = c.reply;
    const AITurnFlowOutcome flow = run(generateCall("x"));
    EXPECT_EQ(flow.outcome, AIToolOutcome::failed(c.description));
    EXPECT_TRUE(flow.transcript.isEmpty());
    ASSERT_EQ(flow.events.size(), 1);
    EXPECT_EQ(flow.events.front().kind, AIAgentDiagnosticEventKind::toolError);
    EXPECT_EQ(flow.events.front().detail, c.description);
    EXPECT_EQ(flow.events.front().success, false);
  }
  // The folder itself may exist after these failures, but it must hold nothing.
  EXPECT_FALSE(fs::exists(root_ / "Generated Images") && !fs::is_empty(root_ / "Generated Images"));
}

TEST_F(ImageGenerationFlow, WithoutAKeyNothingIsRequested) {
  const AITurnFlowOutcome flow = run(generateCall("x"), std::nullopt);
  // The missing key is noticed before the provider is asked, so no request goes out.
  EXPECT_TRUE(requests_.isEmpty());
  EXPECT_EQ(flow.outcome,
            AIToolOutcome::failed("Image generation is unavailable in the managed AI text connection."));
  ASSERT_EQ(flow.events.size(), 1);
  EXPECT_EQ(flow.events.front().detail, flow.outcome.resultText);
  EXPECT_TRUE(flow.transcript.isEmpty());
}

TEST_F(ImageGenerationFlow, AGeneratedImagesFileIsRefused) {
  // A plain file already has the name of the folder. The run must fail and leave that file's
  // content as it was, not replace it with a folder.
  writeBytes(root_ / "Generated Images", "not a folder");
  const AITurnFlowOutcome flow = run(generateCall("x"));
  EXPECT_EQ(flow.outcome, AIToolOutcome::failed("The requested workspace path is not allowed."));
  EXPECT_EQ(readBytes(root_ / "Generated Images"), QByteArray("not a folder"));
}

}  // namespace
}  // namespace OrvantaTest
