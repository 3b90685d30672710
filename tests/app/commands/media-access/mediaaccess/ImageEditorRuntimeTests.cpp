// The image editor as the other readers reach it: the capability runtime's
// adjustment patch through the assistant's own `configure`, and the app
// data's image_editor scope answered with the editor's status text.
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/commands/media-access/AIImageEditorControl.h"
#include "app/commands/media-access/AIMediaAccessTextSources.h"
#include "app/agent-access/capabilities/OrvanImageCapabilities.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"
#include "tests/app/support/ManualClock.h"

namespace {

using namespace Orvanta;

// Drives the image editor through two outside routes: the image capability's configure call and
// the app data text sources. The fixture hands its own ImageEditorModel to the AppModel and keeps
// a raw pointer, so a test can send a request by one route and check the result on the editor
// itself. Each test starts with load(), which builds the model and opens a small picture, because
// the revision and the status text are read from a loaded editor. One test then patches the recipe
// under a revision, and the other compares status texts.
class ImageEditorRuntimeTest : public OrvantaTest::ModelFixture {
 protected:
  QTemporaryDir root;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  // Not owned: the model holds the editor. Null until model() has run makeModel(), which is why
  // load() calls model() first.
  ImageEditorModel* editor = nullptr;

  void SetUp() override { installImageEditorControl(); }
  // The handler is registered outside the fixture's members, so it is cleared here, before the
  // base class takes the model down.
  void TearDown() override {
    installModuleCommandHandler(DesktopModule::imageEditor, nullptr);
    ModelFixture::TearDown();
  }
  // The raw pointer has to be taken before the move, which leaves `made` null.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto made = std::make_unique<ImageEditorModel>(root.filePath(QStringLiteral("ImageEditor")), clock);
    editor = made.get();
    services.imageEditor = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // Returns void because the ASSERT macros need it.
  void load() {
    model();
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = root.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(image.save(path));
    editor->openDroppedFile(QUrl::fromLocalFile(path), QStringLiteral("photo.png"));
    (void)OrvantaTest::waitUntil([&] { return !editor->busy(); });
    // The wait's own result is dropped, so this check is what catches a picture that failed to
    // open or took too long.
    ASSERT_TRUE(editor->hasImage());
  }
  // Blocks until the coroutine is done, so tests can read the editor straight after the call.
  OrvanCapabilityReply configure(const std::string& revision, const AIJSONValue& patch) {
    OrvanCapabilityInvocation invocation{UUID::random(), "s", "image.configure.v1",
                                         AIJSONValue{{"expected_revision", revision}, {"patch", patch}}, "local"};
    return QCoro::waitFor(OrvanImageCapabilities::configure(std::move(invocation), model(), *editor));
  }
  // Dereferences the state unchecked, so call it only after load().
  std::string revision() { return (*OrvanImageCapabilities::imageState(*editor))["revision"].get<std::string>(); }
};

TEST_F(ImageEditorRuntimeTest, APatchGoesThroughTheAssistantsConfigureAndIsSaved) {
  load();
  const std::string before = revision();
  const auto configured = configure(before, {{"exposure", 1.5}, {"tint", -20}});
  ASSERT_TRUE(configured) << describe(configured.error());
  EXPECT_EQ(editor->recipe().exposure, 1.5);
  EXPECT_EQ(editor->recipe().color.tint, -20);
  EXPECT_NE(configured->json["revision"].get<std::string>(), before);
  EXPECT_EQ(configured->json["recipe"]["exposure"], 1.5);

  // The first patch moved the editor past `before`, so even a patch with an ordinary value is
  // turned away.
  const auto stale = configure(before, {{"exposure", 0}});
  ASSERT_FALSE(stale);
  EXPECT_EQ(failureOf(stale.error())->code, "revision_conflict");
  // A fresh revision rules out a conflict, leaving the value 9 as the reason for the refusal.
  const auto refused = configure(revision(), {{"exposure", 9}});
  ASSERT_FALSE(refused);
  EXPECT_NE(describe(refused.error()).find("exposure"), std::string::npos) << describe(refused.error());
  EXPECT_EQ(editor->recipe().exposure, 1.5) << "a refused patch changes nothing";
}

// Answers "theirs" for every status, the image editor's included, so a scope that was wrongly
// passed through shows up in the comparison.
struct FixedSources final : AIAppDataTextSources {
  QString chatPolicyPrompt() const override { return QStringLiteral("policy"); }
  QString voicePolicyPrompt() const override { return QStringLiteral("voice policy"); }
  QString synthScoreGuide() const override { return QStringLiteral("score guide"); }
  std::optional<QString> statusText(AIAppDataStatus) const override { return QStringLiteral("theirs"); }
};

TEST_F(ImageEditorRuntimeTest, TheImageEditorScopeReadsTheEditorsStatusAndTheRestPassesThrough) {
  load();
  const AIMediaAccessTextSources sources(std::make_shared<FixedSources>(), &model());
  EXPECT_EQ(sources.chatPolicyPrompt(), "policy");
  EXPECT_EQ(sources.voicePolicyPrompt(), "voice policy");
  EXPECT_EQ(sources.synthScoreGuide(), "score guide");
  EXPECT_EQ(sources.statusText(AIAppDataStatus::starMap), "theirs");
  EXPECT_EQ(sources.statusText(AIAppDataStatus::imageEditor), imageEditorStatusText(*editor));
  EXPECT_TRUE(sources.statusText(AIAppDataStatus::imageEditor)->startsWith("Image Editor: loaded=true"));
}

}  // namespace
