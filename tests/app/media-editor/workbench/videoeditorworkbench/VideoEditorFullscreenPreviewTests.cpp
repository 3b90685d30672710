// The fullscreen preview offscreen, over a real editor: the transport's dark
// plate over the picture and its fade, and the scrubber taking a theme
// colour chosen while the window is kept.
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/media-editor/workbench/VideoEditorFullscreenPreview.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/hover/ControlHover.h"
#include "app/model/AppModel.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/PoolWorkDrain.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class FullscreenPreviewTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString());
    ASSERT_TRUE(suite);
    defaults = std::move(*suite);
    appModel = std::make_unique<AppModel>(*defaults);
    editor = start();
    controller = std::make_unique<VideoEditorFullscreenPreviewController>(*appModel, *editor, clock);
  }
  void TearDown() override {
    controller.reset();
    editor.reset();
    OrvantaTest::finishPoolWork();
  }

  // The view shown at `size`, its layout settled.
  VideoEditorFullscreenPreview& present(QSize size) {
    controller->present(nullptr);
    controller->panel()->resize(size);
    auto* view = controller->view();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->size() == size; }, 5000));
    return *view;
  }

  // As the window shows it: a plain render leaves out the bar's opacity effect.
  static QImage rendered(QWidget& view) { return view.grab().toImage(); }

  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> appModel;
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorFullscreenPreviewController> controller;
};

// Over a white picture the bar's plate is dark between its controls while it
// shows, and the picture shows through once the bar has faded.
TEST_F(FullscreenPreviewTest, TheTransportPlateLiesOverThePictureAndFadesWithTheBar) {
  auto& view = present({1600, 900});
  ASSERT_TRUE(editor->hasVideoClips());
  QImage white(1600, 900, QImage::Format_RGB32);
  white.fill(Qt::white);
  view.surface()->present(white);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.surface()->paintCount() > 0; }, 5000));
  auto* transport = view.findChild<QWidget*>(QStringLiteral("fullscreenPreviewTransport"));
  ASSERT_NE(transport, nullptr);
  ASSERT_TRUE(view.pictureRect().contains(transport->geometry()));
  // In the 14-point gap after the play button, halfway down the bar.
  const QPoint gap = transport->mapTo(&view, QPoint(view.playButton()->geometry().right() + 7, transport->height() / 2));
  const auto opacity = [&] { return static_cast<QGraphicsOpacityEffect*>(transport->graphicsEffect())->opacity(); };

  ASSERT_TRUE(view.controlsAreVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return opacity() == 1; }, 5000));
  const int shown = qGray(rendered(view).pixel(gap));
  EXPECT_LT(shown, 128) << "black at 0.62 over white";
  EXPECT_GT(shown, 60) << "not opaque";

  clock->advance(VideoEditorFullscreenPreview::hideDelaySeconds + 0.01);
  ASSERT_FALSE(view.controlsAreVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return opacity() == 0; }, 5000));
  EXPECT_GT(qGray(rendered(view).pixel(gap)), 240) << "the picture, with the bar gone";
}

// The window is made once and kept: a theme colour chosen after it was first
// shown reaches its scrubber.
TEST_F(FullscreenPreviewTest, TheScrubberTakesAThemeColourChosenWhileTheWindowIsKept) {
  auto& view = present({1280, 800});
  controller->dismiss();
  appModel->setTessarineThemeColor({0.9, 0.2, 0.1});
  EXPECT_EQ(view.position()->accent(), QColor::fromRgbF(0.9F, 0.2F, 0.1F, 1.0F));
  EXPECT_EQ(view.position()->accent(), videoEditorAccent(*appModel));
}

}  // namespace
