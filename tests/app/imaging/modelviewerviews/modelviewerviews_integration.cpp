// The viewer's views on a real display. A second run of this executable
// goes on the two-screen dummy X server (Mesa's llvmpipe): the open dialog
// that "Open…" (Ctrl+O in Rado Redozuz) runs takes a path typed with
// xdotool and loads a fixture STL, which matches its golden and turns under
// a drag; idle, nothing is drawn; module control's view command turns it to
// lines on screen and its status reports it loaded; a card in a scrolling
// column leaves the wheel to the column until clicked. And, in a child of its
// own, the cards' surfaces made only once the OpenGL driver is loaded.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/imaging/model-viewer/views/DesktopModelViewerModule.h"
#include "app/imaging/model-viewer/views/ModelViewerModuleViews.h"
#include "app/imaging/model-viewer/views/ModelViewerSurface.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/model/AppModel.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/ImageGolden.h"
#include "app/imaging/modelviewerviews/ViewerModelFixture.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

constexpr const char* viewsScreenVariable = "ORVANTA_VIEWER_VIEWS_ON_SCREEN";

// A square pyramid: four sloping faces over a two-triangle base.
QByteArray viewsPyramidSTL() {
  const char* faces[][3] = {{"-1 -1 -1", "1 -1 -1", "0 1 0"},  {"1 -1 -1", "1 -1 1", "0 1 0"},
                            {"1 -1 1", "-1 -1 1", "0 1 0"},    {"-1 -1 1", "-1 -1 -1", "0 1 0"},
                            {"-1 -1 -1", "1 -1 1", "1 -1 -1"}, {"-1 -1 -1", "-1 -1 1", "1 -1 1"}};
  QByteArray text = "solid pyramid\n";
  for (const auto& face : faces) {
    text += "facet normal 0 0 0\nouter loop\n";
    for (const char* vertex : face) text += QByteArray("vertex ") + vertex + "\n";
    text += "endloop\nendfacet\n";
  }
  return text + "endsolid pyramid\n";
}

bool runX(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), arguments);
  return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

class ViewerViewsOnScreenChild : public OrvantaTest::ViewerModelFixture {};

TEST_F(ViewerViewsOnScreenChild, OpenTypedPathDragIdleAndModuleControl) {
  if (qEnvironmentVariableIsEmpty(viewsScreenVariable)) GTEST_SKIP() << "started by ViewerViewsOnDummyScreens";
  QTemporaryDir folder;
  const QString path = folder.filePath("pyramid.stl");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(viewsPyramidSTL());
  file.close();

  installModelViewerViews();
  auto* viewer = &this->viewer();
  ASSERT_NE(viewer, nullptr);
  DesktopModelViewerModule view(model(), viewer, true);
  view.setGeometry(100, 100, 480, 420);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  // What the menu's Open… (Ctrl+O) calls.
  viewer->presentOpenPanel();
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog) dialog->activateWindow();
        return dialog && dialog->isActiveWindow();
      },
      10000));
  EXPECT_EQ(dialog->objectName(), "modelViewerOpenPanel");
  ASSERT_TRUE(runX({"type", "--delay", "10", path}));
  ASSERT_TRUE(runX({"key", "Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->loadedModel() != nullptr && !viewer->isLoading(); }, 20000))
      << viewer->error().toStdString();
  EXPECT_EQ(viewer->loadedModel()->name, "pyramid.stl");
  // The surface is made once the driver's load on a worker is done.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.surface() != nullptr; }, 20000));
  auto* surface = view.surface();
  ASSERT_TRUE(QTest::qWaitFor([&] { return surface->frameCount() > 0 || !surface->renderError().isEmpty(); }, 20000));
  if (!surface->renderError().isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << surface->renderError().toStdString();
    GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->framePending(); }, 10000));
  const QImage shaded = surface->picture();
  EXPECT_TRUE(OrvantaTest::matchesGolden(
      shaded, QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/imaging/modelviewerviews/goldens/pyramid.png")));

  // Idle there is no condition to wait for: a quiet half second draws nothing.
  const auto idle = surface->frameCount();
  QTest::qWait(500);
  EXPECT_EQ(surface->frameCount(), idle);

  // A drag with the X pointer turns it.
  const QPoint start = surface->mapToGlobal(surface->rect().center());
  const double yaw = viewer->yaw();
  ASSERT_TRUE(runX({"mousemove", QString::number(start.x()), QString::number(start.y())}));
  ASSERT_TRUE(runX({"mousedown", "1"}));
  ASSERT_TRUE(runX({"mousemove", QString::number(start.x() + 50), QString::number(start.y())}));
  ASSERT_TRUE(runX({"mouseup", "1"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->yaw() != yaw; }, 10000));
  EXPECT_LT(viewer->yaw(), yaw) << "a drag right lowers yaw";
  EXPECT_TRUE(QTest::qWaitFor([&] { return surface->frameCount() > idle; }, 10000));

  // Module control turns the model to lines, and the status says it is loaded.
  const auto answer = controlModelViewer(model(), "view", AIControlArguments{{"yaw", 1}, {"wireframe", true}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_DOUBLE_EQ(viewer->yaw(), 1);
  const auto drawn = surface->frameCount();
  EXPECT_TRUE(QTest::qWaitFor([&] { return surface->frameCount() > drawn && !surface->framePending(); }, 10000));
  const QImage lines = surface->picture();
  const auto covered = [](const QImage& image) {
    long count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    return count;
  };
  EXPECT_LT(covered(lines) * 2, covered(shaded)) << "lines cover a fraction of the faces";
  const auto status = controlModelViewer(model(), "status", AIControlArguments::object());
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->contains("loaded=true")) << status->toStdString();
  EXPECT_TRUE(status->contains("wireframe=true")) << status->toStdString();
}

// The card in a column that scrolls, as on the desktop: the wheel over its
// model scrolls the column and zooms only once a click chose the model.
TEST_F(ViewerViewsOnScreenChild, TheCardLeavesTheWheelToItsColumnUntilClicked) {
  if (qEnvironmentVariableIsEmpty(viewsScreenVariable)) GTEST_SKIP() << "started by ViewerViewsOnDummyScreens";
  installModelViewerViews();
  auto* viewer = &this->viewer();
  ASSERT_NE(viewer, nullptr);
  QScrollArea column;
  auto* cards = new QWidget;
  auto* stack = new QVBoxLayout(cards);
  auto* card = new DesktopModelViewerModule(model(), viewer, false, cards);
  stack->addWidget(card);
  stack->addSpacing(1500);
  column.setWidget(cards);
  column.setWidgetResizable(true);
  column.setGeometry(100, 100, 360, 420);
  column.show();
  column.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&column));
  viewer->loadExample();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->surface() != nullptr && !viewer->isLoading(); }, 60000));
  QApplication::processEvents();
  const double zoom = viewer->zoom();
  const auto pointAtModel = [&] {
    const QPoint at = card->surface()->mapToGlobal(card->surface()->rect().center());
    return runX({"mousemove", QString::number(at.x()), QString::number(at.y())});
  };
  ASSERT_TRUE(pointAtModel());
  ASSERT_TRUE(runX({"click", "5"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return column.verticalScrollBar()->value() > 0; }, 10000)) << "the column scrolled";
  EXPECT_EQ(viewer->zoom(), zoom);

  column.verticalScrollBar()->setValue(0);
  QApplication::processEvents();
  ASSERT_TRUE(pointAtModel());
  ASSERT_TRUE(runX({"click", "1"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->surface()->hasFocus(); }, 10000));
  ASSERT_TRUE(runX({"click", "5"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->zoom() < zoom; }, 10000)) << "clicked, the wheel zooms";
  EXPECT_EQ(column.verticalScrollBar()->value(), 0);
}

// Run alone in its own child, so that the viewer's cards are the process's
// first use of OpenGL: a card's surface waits for the driver's load on a
// worker (the well empty meanwhile), a card destroyed or emptied before the
// load makes none, and once loaded a model shows at once and draws.
class ViewerViewsBeforeTheLoadChild : public OrvantaTest::ViewerModelFixture {};

TEST_F(ViewerViewsBeforeTheLoadChild, TheSurfaceWaitsForTheDriversLoad) {
  if (qEnvironmentVariableIsEmpty(viewsScreenVariable)) GTEST_SKIP() << "started by ViewerViewsOnDummyScreens";
  installModelViewerViews();
  auto* viewer = &this->viewer();
  ASSERT_NE(viewer, nullptr);
  const auto promptShown = [](const QWidget& view) {
    for (auto* label : view.findChildren<QLabel*>()) {
      if (label->text() == "Drop a 3D model or open a file") return label->isVisibleTo(&view);
    }
    ADD_FAILURE() << "no prompt";
    return false;
  };
  DesktopModelViewerModule view(model(), viewer, true);
  view.setGeometry(100, 100, 480, 420);
  view.show();
  auto gone = std::make_unique<DesktopModelViewerModule>(model(), viewer, false);
  gone->show();
  // The load ends on the event loop, which has not run since.
  viewer->loadExample();
  EXPECT_EQ(view.surface(), nullptr);
  EXPECT_EQ(gone->surface(), nullptr);
  EXPECT_FALSE(promptShown(view)) << "the well stays empty";
  gone.reset();
  viewer->clear();
  EXPECT_TRUE(promptShown(view));

  QObject probe;
  bool loaded = false;
  whenOpenGLIsLoaded(&probe, [&] { loaded = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60'000));
  EXPECT_EQ(view.surface(), nullptr) << "emptied before the load";
  EXPECT_EQ(view.findChild<ModelViewerSurface*>(), nullptr);
  viewer->loadExample();
  auto* surface = view.surface();
  ASSERT_NE(surface, nullptr) << "loaded, the surface is made at once";
  EXPECT_FALSE(promptShown(view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return surface->frameCount() > 0 || !surface->renderError().isEmpty(); }, 20000));
  if (!surface->renderError().isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << surface->renderError().toStdString();
    GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  }
}

class ViewerViewsOnDummyScreens : public OrvantaTest::DummyScreensParentRun {
 protected:
  void SetUp() override { start(viewsScreenVariable, {"xdotool"}, 196); }
};

TEST_F(ViewerViewsOnDummyScreens, TheViewerOpensTurnsAndAnswersModuleControl) {
  OrvantaTest::runChildOnDummyScreens(server_, viewsScreenVariable, "ViewerViewsOnScreenChild.*", 2);
}

TEST_F(ViewerViewsOnDummyScreens, TheSurfaceWaitsForTheDriversLoad) {
  OrvantaTest::runChildOnDummyScreens(server_, viewsScreenVariable, "ViewerViewsBeforeTheLoadChild.*", 1);
}

}  // namespace
