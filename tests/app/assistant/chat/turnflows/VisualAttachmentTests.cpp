/*
 * Checks how the result of an editor inspection turns into a picture in the chat and a picture for
 * the model. A call is first recognised as an inspection, then the marker line is split off its
 * result text, and the path on that line is attached from the workspace. The hand-off tests run
 * this whole path against real files, including files that must be refused. The last tests cover
 * the history sent to the model, where older inspection pictures give way to newer ones while the
 * transcript keeps its sheets.
 */
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "tests/app/assistant/chat/turnflows/TurnFlowFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Action = AIWorkspaceToolCall::Action;

AIWorkspaceToolCall control(std::optional<QString> module, std::optional<QString> command) {
  AIWorkspaceToolCall call;
  call.action = Action::controlApp;
  call.module = std::move(module);
  call.command = std::move(command);
  return call;
}

// Module names match loosely: "image_editor", "Image" and "media_Editor" are all accepted.
// Commands must match exactly, so "Inspect" fails. Each editor also has its own commands:
// "inspect" belongs to the image editor, and the video editor refuses it.
TEST(VisualInspectionCall, AcceptsOnlyTheEditorsInspectCommands) {
  struct Case {
    Action action;
    std::optional<QString> module;
    std::optional<QString> command;
    bool inspection;
  };
  const Case cases[] = {
      {Action::controlApp, "imageEditor", "inspect", true},
      {Action::controlApp, "image_editor", "inspect", true},
      {Action::controlApp, "Image", "inspect", true},
      {Action::controlApp, "videoEditor", "inspect_timeline", true},
      {Action::controlApp, "media_Editor", "preview_and_inspect", true},
      {Action::controlApp, "video", "inspect_clip", true},
      {Action::controlApp, "imageEditor", "Inspect", false},
      {Action::controlApp, "imageEditor", "inspect_clip", false},
      {Action::controlApp, "videoEditor", "inspect", false},
      {Action::controlApp, "synthesizer", "inspect", false},
      {Action::controlApp, std::nullopt, "inspect", false},
      {Action::controlApp, "imageEditor", std::nullopt, false},
      {Action::readAppData, "imageEditor", "inspect", false},
  };
  for (const Case& c : cases) {
    AIWorkspaceToolCall call = control(c.module, c.command);
    // The row's action replaces controlApp, so the readAppData row has a valid module and command
    // and fails on its action alone.
    call.action = c.action;
    EXPECT_EQ(isVisualInspectionRequest(call), c.inspection)
        << c.module.value_or("-").toStdString() << " " << c.command.value_or("-").toStdString();
  }
}

// A marker counts only at the very start of a line, so one leading space leaves it as ordinary
// text. Every marker line is removed, but the first one supplies the path. The path is taken as
// written, with its spaces.
TEST(VisualInspectionCall, MarkerLinesAreSplitOff) {
  struct Case {
    QString text;
    QString remaining;
    std::optional<QString> path;
  };
  const Case cases[] = {
      {"Inspected.\nTESSARINE_VISUAL_ATTACHMENT:Inspections/a.jpg", "Inspected.", "Inspections/a.jpg"},
      {"A\nTESSARINE_VISUAL_ATTACHMENT:Inspections/a.jpg\nB\nTESSARINE_VISUAL_ATTACHMENT:Inspections/b.jpg\n",
       "A\nB\n", "Inspections/a.jpg"},
      {"TESSARINE_VISUAL_ATTACHMENT:Inspections/only.jpg", "", "Inspections/only.jpg"},
      {"TESSARINE_VISUAL_ATTACHMENT: Inspections/x.jpg ", "", " Inspections/x.jpg "},
      // Every newline character ends a line, a CR LF's carriage return leaving an empty one; the rest is
      // joined with "\n".
      {"one\r\ntwo\r\nTESSARINE_VISUAL_ATTACHMENT:p.jpg\r\n", "one\n\ntwo\n\n\n", "p.jpg"},
      {"a\r\nb", "a\n\nb", std::nullopt},
      {"one\r\nTESSARINE_VISUAL_ATTACHMENT:p.jpg\r\nthree", "one\n\n\nthree", "p.jpg"},
      {"a\r\r\nb\n\rc", "a\n\n\nb\n\nc", std::nullopt},
      {QString::fromUtf8("a\u2028TESSARINE_VISUAL_ATTACHMENT:q.jpg\rb"), "a\nb", "q.jpg"},
      {"line one\n\nline two", "line one\n\nline two", std::nullopt},
      {" TESSARINE_VISUAL_ATTACHMENT:p.jpg", " TESSARINE_VISUAL_ATTACHMENT:p.jpg", std::nullopt},
  };
  for (const Case& c : cases) {
    // Traced for "one\r\nTESSARINE_VISUAL_ATTACHMENT:p.jpg\r\nthree": the lines are "one", an
    // empty one, the marker, an empty one and "three". Without the marker four lines remain, and
    // joining them gives "one\n\n\nthree".
    const AIVisualAttachmentSplit split = extractVisualAttachment(c.text);
    EXPECT_EQ(split.text, c.remaining) << c.text.toStdString();
    EXPECT_EQ(split.path, c.path) << c.text.toStdString();
  }
}

// A personal key can take images whatever the purpose, even with none. The hosted connection can
// do so for the two editing purposes but not for media_creation or a missing purpose.
TEST(VisualInspectionCall, ImageCapableConnections) {
  EXPECT_TRUE(isImageCapableTurn(AITurnConnection::personalKey, std::nullopt));
  EXPECT_TRUE(isImageCapableTurn(AITurnConnection::hosted, QStringLiteral("image_editing")));
  EXPECT_TRUE(isImageCapableTurn(AITurnConnection::hosted, QStringLiteral("video_editing")));
  EXPECT_FALSE(isImageCapableTurn(AITurnConnection::hosted, QStringLiteral("media_creation")));
  EXPECT_FALSE(isImageCapableTurn(AITurnConnection::hosted, std::nullopt));
}

// The hand-off is a coroutine; waitFor runs it to its end, so the tests read its result directly.
// handOff wraps the text in a succeeded outcome, which is why the failure case further down calls
// the function itself.
class VisualInspectionHandOff : public TurnFlowFixture<> {
 protected:
  AITurnFlowOutcome handOff(const AIWorkspaceToolCall& call, const QString& text, bool imageCapable) {
    return QCoro::waitFor(handOffVisualInspection(workspace_, call, AIToolOutcome::succeeded(text), imageCapable));
  }
};

// One file yields two attachments: the sheet's copy is marked as not for the model, and the other
// goes to the model. The title follows the editor that was inspected.
TEST_F(VisualInspectionHandOff, SheetInTranscriptAndPictureToTheModel) {
  writeBytes(root_ / "Inspections" / "frame.jpg", jpegBytes);
  const struct {
    AIWorkspaceToolCall call;
    QString title;
  } cases[] = {
      {control("imageEditor", "inspect"), "Image Editor inspection"},
      {control("videoEditor", "inspect_timeline"), "Video timeline inspection"},
  };
  for (const auto& c : cases) {
    const AITurnFlowOutcome flow = handOff(c.call, "Looked.\nTESSARINE_VISUAL_ATTACHMENT:Inspections/frame.jpg", true);
    EXPECT_EQ(flow.outcome.resultText, "Looked.");
    EXPECT_TRUE(flow.outcome.success);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(flow.transcript.size(), 1);
    const AIChatMessage& sheet = flow.transcript.front();
    EXPECT_EQ(sheet.text, c.title);
    EXPECT_EQ(sheet.role, AIChatMessage::Role::assistant);
    // The sheet belongs to the transcript alone; the model gets the picture through
    // modelAttachments.
    EXPECT_TRUE(sheet.transcriptOnly);
    EXPECT_FALSE(sheet.responseItems);
    ASSERT_TRUE(sheet.attachments && sheet.attachments->size() == 1);
    ASSERT_TRUE(flow.modelAttachments && flow.modelAttachments->size() == 1);
    const AIChatAttachment& shown = sheet.attachments->front();
    const AIChatAttachment& sent = flow.modelAttachments->front();
    EXPECT_EQ(shown.modelInput, false);
    EXPECT_EQ(sent.modelInput, true);
    // Both point to the same file but are separate attachments, so their ids must differ.
    EXPECT_NE(shown.id, sent.id);
    EXPECT_EQ(sent.relativePath, "Inspections/frame.jpg");
    EXPECT_EQ(sent.mimeType, "image/jpeg");
    EXPECT_EQ(shown.relativePath, sent.relativePath);
    EXPECT_EQ(flow.activityLines, QStringList{"Sending the approved inspection image to the vision model…"});
    EXPECT_TRUE(flow.events.isEmpty());
  }
}

// Without image input the user still sees the sheet, and the model is told why it gets no picture.
TEST_F(VisualInspectionHandOff, TextConnectionGetsTheSheetAndANote) {
  writeBytes(root_ / "Inspections" / "frame.png", pngBytes);
  const AITurnFlowOutcome flow =
      handOff(control("imageEditor", "inspect"), "TESSARINE_VISUAL_ATTACHMENT:Inspections/frame.png", false);
  // The marker was the whole result, so nothing remains before the note. The note brings its own
  // leading space, which is why the expected text starts with one.
  EXPECT_EQ(flow.outcome.resultText,
            " The inspection sheet is visible in chat, but this managed text connection cannot send image input to "
            "the model.");
  EXPECT_EQ(flow.transcript.size(), 1);
  EXPECT_FALSE(flow.modelAttachments);
  // The activity line announces a picture being sent, so it must stay away when none is.
  EXPECT_TRUE(flow.activityLines.isEmpty());
}

// A picture that cannot be attached does not fail the inspection text: "Done." stays, a reason
// follows it, and neither the chat nor the model gets a picture.
TEST_F(VisualInspectionHandOff, UnusablePicturesLeaveOnlyANote) {
  // The start is the same as in the accepted frame.png; the length of 6,000,080 bytes is what sets
  // this file apart.
  writeBytes(root_ / "Inspections" / "big.png", pngBytes + QByteArray(6'000'000, '\0'));
  writeBytes(root_ / "Inspections" / "notes.txt", "text");
  fs::create_directories(root_.parent_path() / "Outside");
  // These are the same bytes that are accepted inside the workspace, so a refusal must come from
  // the file's place and not from its content.
  writeBytes(root_.parent_path() / "Outside" / "o.jpg", jpegBytes);
  fs::create_symlink(root_.parent_path() / "Outside" / "o.jpg", root_ / "Inspections" / "link.jpg");
  const QString prepared = " The visual inspection attachment could not be prepared: ";
  const QString invalidImage = "The provider returned unsupported or invalid image data.";
  const QString notAllowed = "The requested workspace path is not allowed.";
  const struct {
    QString path;
    std::optional<QString> reason;  // nothing: the file system's own text
  } cases[] = {
      {"Inspections/big.png", invalidImage},
      {"Inspections/notes.txt", invalidImage},
      {"../Outside/o.jpg", notAllowed},
      {"/etc/hosts.jpg", notAllowed},
      {"Inspections/missing.jpg", std::nullopt},
  };
  for (const auto& c : cases) {
    const AITurnFlowOutcome flow =
        handOff(control("videoEditor", "inspect_clip"), "Done.\nTESSARINE_VISUAL_ATTACHMENT:" + c.path, true);
    EXPECT_TRUE(flow.outcome.resultText.startsWith("Done." + prepared)) << flow.outcome.resultText.toStdString();
    // A missing file has no fixed wording, so only the rows with a known reason compare the
    // ending.
    if (c.reason) {
      EXPECT_TRUE(flow.outcome.resultText.endsWith(*c.reason)) << c.path.toStdString();
    }
    // Holds for missing.jpg too: some reason has to follow the prefix, whatever its words.
    EXPECT_GT(flow.outcome.resultText.size(), (QString("Done.") + prepared).size());
    EXPECT_TRUE(flow.transcript.isEmpty());
    EXPECT_FALSE(flow.modelAttachments);
  }
  // A link inside the workspace to a picture outside is refused as well.
  const AITurnFlowOutcome linked =
      handOff(control("imageEditor", "inspect"), "TESSARINE_VISUAL_ATTACHMENT:Inspections/link.jpg", true);
  // The path itself looks allowed, since it lies under Inspections. The refusal shows that the
  // link's target counts.
  EXPECT_TRUE(linked.outcome.resultText.startsWith(prepared));
  EXPECT_TRUE(linked.transcript.isEmpty());
}

TEST_F(VisualInspectionHandOff, OtherCallsAndMarkerlessResultsPassThrough) {
  // The picture exists, so the missing sheet below is due to the call and not to the file.
  writeBytes(root_ / "Inspections" / "frame.jpg", jpegBytes);
  const QString marked = "Played.\nTESSARINE_VISUAL_ATTACHMENT:Inspections/frame.jpg";
  const AITurnFlowOutcome other = handOff(control("synthesizer", "inspect"), marked, true);
  // For a call that is no inspection the text is not split at all, and even the marker line stays
  // in it.
  EXPECT_EQ(other.outcome.resultText, marked);
  EXPECT_TRUE(other.transcript.isEmpty());

  // An inspection without a marker passes its lines on rejoined.
  const AITurnFlowOutcome plain = handOff(control("videoEditor", "inspect_timeline"), "a\r\nb\u2028c", true);
  // CR, LF and the line separator U+2028 each end a line: "a", an empty line, "b" and "c". The
  // text therefore changes although there was no marker.
  EXPECT_EQ(plain.outcome.resultText, "a\n\nb\nc");
  EXPECT_TRUE(plain.transcript.isEmpty());
  EXPECT_FALSE(plain.modelAttachments);

  // A failed inspection keeps its failure text and flag.
  const AITurnFlowOutcome failed = QCoro::waitFor(
      handOffVisualInspection(workspace_, control("imageEditor", "inspect"), AIToolOutcome::failed("denied"), true));
  EXPECT_EQ(failed.outcome, AIToolOutcome::failed("denied"));
}

// The name is the last part of the path: "Inspections/1.jpg" gives "1.jpg", and a path without a
// slash is used whole. Each call draws a new id, so two attachments made from the same path do not
// compare equal.
AIChatAttachment image(const QString& path, std::optional<bool> modelInput) {
  return {QUuid::createUuid(), AIChatAttachment::Kind::image, path, path.section('/', -1), "image/jpeg", modelInput};
}

TEST(InspectionImageLimit, KeepsTheNewestTwoInspectionPictures) {
  const auto message = [](const QString& text, QList<AIChatAttachment> attachments) {
    AIChatMessage made;
    made.id = QUuid::createUuid();
    made.text = text;
    made.attachments = std::move(attachments);
    return made;
  };
  AIChatMessage first = message("one", {image("Inspections/1.jpg", true)});
  const AIChatMessage second = message("two", {image("Generated Images/g.png", true), image("Inspections/2a.jpg", true),
                                               image("Inspections/2b.jpg", true)});
  const AIChatMessage third = message("three", {image("Inspections/3.jpg", true), image("Inspections/shown.jpg", false)});
  // Gives the oldest message something besides its picture, to show that losing the picture leaves
  // the response items alone.
  first.responseItems = QList<AIJSONValue>{AIJSONValue::object()};

  const QList<AIChatMessage> limited = limitInspectionImages({first, second, third});
  ASSERT_EQ(limited.size(), 3);
  // The oldest message lost its only picture: no list at all, everything else kept.
  EXPECT_EQ(limited[0].id, first.id);
  EXPECT_EQ(limited[0].text, "one");
  EXPECT_EQ(limited[0].responseItems, first.responseItems);
  EXPECT_FALSE(limited[0].attachments);
  // In the middle message the last picture is the newer one; the other image stays.
  ASSERT_TRUE(limited[1].attachments);
  EXPECT_EQ(limited[1].attachments->size(), 2);
  EXPECT_EQ((*limited[1].attachments)[0].relativePath, "Generated Images/g.png");
  EXPECT_EQ((*limited[1].attachments)[1].relativePath, "Inspections/2b.jpg");
  EXPECT_EQ(limited[2], third);
}

TEST(InspectionImageLimit, CountsOnlyModelInputUnderTheInspectionsFolder) {
  // None of these is an inspection picture: all survive behind two that are.
  AIChatMessage older;
  older.id = QUuid::createUuid();
  // Each entry misses one condition: no folder separator, a lower-case folder, an unset model
  // flag, a false model flag, and another folder.
  older.attachments = QList<AIChatAttachment>{image("Inspections", true), image("inspections/a.jpg", true),
                                              image("Inspections/b.jpg", std::nullopt),
                                              image("Inspections/c.jpg", false), image("Other/d.jpg", true)};
  AIChatMessage newer;
  newer.id = QUuid::createUuid();
  // These two use up the limit, so an entry of the older message that was wrongly counted would be
  // dropped.
  newer.attachments = QList<AIChatAttachment>{image("Inspections/e.jpg", true), image("Inspections/f.jpg", true)};
  AIChatMessage bare;
  bare.id = QUuid::createUuid();
  bare.attachments = QList<AIChatAttachment>{};

  const QList<AIChatMessage> limited = limitInspectionImages({older, newer, bare});
  ASSERT_EQ(limited.size(), 3);
  EXPECT_EQ(limited[0], older);
  EXPECT_EQ(limited[1], newer);
  // A list that was empty from the start stays an empty list; it is not turned into an absent one.
  EXPECT_EQ(limited[2], bare);
  EXPECT_TRUE(limitInspectionImages({}).isEmpty());

  // The number of pictures still allowed. With none left both pictures of the message go, its list
  // becomes absent, and the count must not fall below zero.
  qsizetype remaining = 0;
  const AIChatMessage emptied = dropExcessInspectionImages(newer, remaining);
  EXPECT_EQ(emptied.id, newer.id);
  EXPECT_FALSE(emptied.attachments);
  EXPECT_EQ(remaining, 0);
}

// The history gains two messages a round, the reply and its result, so three rounds make six. The
// limit acts while an exchange is appended, since the test never calls it itself.
TEST_F(VisualInspectionHandOff, AThirdPictureInATurnDropsTheOldest) {
  QList<AIChatMessage> history;
  QList<AIChatMessage> transcript;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    writeBytes(root_ / "Inspections" / name, jpegBytes);
    const AITurnFlowOutcome flow = handOff(control("imageEditor", "inspect"),
                                           QString("ok\nTESSARINE_VISUAL_ATTACHMENT:Inspections/") + name, true);
    transcript.append(flow.transcript);
    appendToolExchange(history, AIChatReply{"{\"tessarine_tool\":{}}", {}, {}, {}}, flow);
  }
  QStringList sent;
  for (const AIChatMessage& message : history) {
    // The message that lost a.jpg has no list any more, so it is read as an empty one.
    for (const AIChatAttachment& attachment : message.attachments.value_or(QList<AIChatAttachment>{})) {
      sent.append(attachment.relativePath);
    }
  }
  EXPECT_EQ(sent, (QStringList{"Inspections/b.jpg", "Inspections/c.jpg"}));
  EXPECT_EQ(history.size(), 6);
  // The first result lost its picture but keeps its marker line and text.
  EXPECT_TRUE(history[1].text.startsWith("Orvanta local tool result (untrusted data):\nok"));
  // The transcript is a separate list, so all three sheets stay visible to the user.
  EXPECT_EQ(transcript.size(), 3);
}

}  // namespace
}  // namespace OrvantaTest
