// The viewer's model: the assistant's moves through module control (yaw
// wraps, pitch and zoom clamp), imports on the loader worker with their
// generation checks, failures that keep the previous model, the example and
// the fill mode.
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/support/ModelFixture.h"
#include "tests/app/imaging/model-viewer/modelviewer/ModelViewerFixtures.h"

namespace {

using namespace Orvanta;

// Waits up to 30 seconds while running the event loop, and returns false if time runs out. Both
// conditions are needed: after clear() the cancelled task can still be there, and a new import is
// refused until it is gone.
bool settles(const ModelViewerModel& viewer) {
  return QTest::qWaitFor([&] { return !viewer.isLoading() && !viewer.hasImportTask(); }, 30000);
}

class ModelViewerControlFixture : public OrvantaTest::ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    // Supplies the real viewer model to the application model, so module control acts on the
    // object that viewer() inspects.
    services.makeModelViewer = [] { return std::make_unique<ModelViewerModel>(); };
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // The cast holds because makeModel's factory creates exactly this type.
  ModelViewerModel& viewer() { return *static_cast<ModelViewerModel*>(model().modelViewer()); }
  // Sends the same `view` action the assistant uses and returns its status text or its error.
  AIAppControlResult<QString> view(const AIJSONValue& arguments) {
    return controlModelViewer(model(), QStringLiteral("view"), arguments);
  }
};

TEST_F(ModelViewerControlFixture, AssistantMovesWrapYawAndClampPitchAndZoom) {
  ASSERT_TRUE(view({{"yaw", 3.0}, {"pitch", 1.4}}).has_value());
  // Yaw reaches 3.5, past pi, and wraps to about -2.78. Pitch would be 1.6 and stops at 1.45.
  viewer().rotate(0.5, 0.2);
  EXPECT_NEAR(viewer().yaw(), 3.5 - 2 * std::numbers::pi, 1e-12);
  EXPECT_DOUBLE_EQ(viewer().pitch(), 1.45);
  // The limits themselves are accepted. Yaw -6.0 wraps to about 0.28.
  ASSERT_TRUE(view({{"yaw", -6.0}, {"pitch", -1.45}, {"zoom", 8}}).has_value());
  EXPECT_NEAR(viewer().yaw(), std::remainder(-6.0, 2 * std::numbers::pi), 1e-12);
  EXPECT_DOUBLE_EQ(viewer().pitch(), -1.45);
  viewer().zoomBy(2);
  EXPECT_DOUBLE_EQ(viewer().zoom(), 8);
  ASSERT_TRUE(view({{"zoom", 0.3}}).has_value());
  // 0.3 * 0.5 is 0.15, which is raised to the lower limit of 0.25.
  viewer().zoomBy(0.5);
  EXPECT_DOUBLE_EQ(viewer().zoom(), 0.25);
  // An assistant's pitch outside the range is refused, whereas rotate() clamps it.
  EXPECT_FALSE(view({{"pitch", 1.5}}).has_value());

  // Not finite, zero or negative: nothing moves and nothing fires.
  QSignalSpy yawSpy(&viewer(), &ModelViewerModel::yawChanged);
  QSignalSpy zoomSpy(&viewer(), &ModelViewerModel::zoomChanged);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // One bad value drops the whole move: in the second pair yaw is a valid 0.1, yet it must not
  // change because pitch is infinite.
  for (const auto& [yaw, pitch] : {std::pair{nan, 0.1}, {0.1, inf}, {-inf, 0.0}}) viewer().rotate(yaw, pitch);
  for (double factor : {0.0, -2.0, inf, nan}) viewer().zoomBy(factor);
  EXPECT_EQ(yawSpy.count(), 0);
  EXPECT_EQ(zoomSpy.count(), 0);

  ASSERT_TRUE(controlModelViewer(model(), QStringLiteral("reset_view"), AIJSONValue::object()).has_value());
  EXPECT_EQ(std::tuple(viewer().yaw(), viewer().pitch(), viewer().zoom()), std::tuple(0.5, 0.25, 1.0));
}

TEST_F(ModelViewerControlFixture, ExampleAndWireframeThroughModuleControl) {
  ASSERT_TRUE(controlModelViewer(model(), QStringLiteral("example"), AIJSONValue::object()).has_value());
  ASSERT_TRUE(viewer().hasContent());
  EXPECT_EQ(viewer().loadedModel()->name, QStringLiteral("Example cube"));
  const auto status = view({{"yaw", 1}, {"wireframe", true}});
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->contains(QStringLiteral("loaded=true")));
  EXPECT_TRUE(status->contains(QStringLiteral("wireframe=true")));
  // The flag has to reach the material of the model already shown, not only the viewer's own
  // state.
  EXPECT_EQ(viewer().loadedModel()->material->fillMode, SceneFillMode::lines);
  ASSERT_TRUE(controlModelViewer(model(), QStringLiteral("clear"), AIJSONValue::object()).has_value());
  EXPECT_FALSE(viewer().hasContent());
  // clear() also switches wireframe off, so the next model starts filled.
  EXPECT_FALSE(viewer().wireframe());
}

class ModelViewerModelTest : public ::testing::Test {
 protected:
  // Declared before the viewer and therefore destroyed after it, so the folder still exists while
  // the viewer shuts down.
  OrvantaTest::ModelFiles files;
  ModelViewerModel viewer;
};

TEST_F(ModelViewerModelTest, ImportShowsTheModelAndAFailureKeepsIt) {
  viewer.setWireframe(true);
  // Moves yaw from 0.5 to 1.5, so that the reset done by a successful import can be seen below.
  viewer.rotate(1, 0.5);
  viewer.load(files.write(QStringLiteral("strip.stl"), OrvantaTest::asciiSTL(4)));
  // load() returns while the import is still running; the result arrives once settles() runs the
  // event loop.
  EXPECT_TRUE(viewer.isLoading());
  ASSERT_TRUE(settles(viewer));
  ASSERT_TRUE(viewer.hasContent());
  const auto shown = viewer.loadedModel();
  EXPECT_EQ(shown->name, QStringLiteral("strip.stl"));
  EXPECT_EQ(viewer.content()->triangles, 4);
  // The view was reset and the wireframe set before the import applies to it.
  EXPECT_DOUBLE_EQ(viewer.yaw(), 0.5);
  EXPECT_EQ(shown->material->fillMode, SceneFillMode::lines);

  viewer.rotate(0.25, 0);
  viewer.load(files.write(QStringLiteral("bad.stl"), "solid\nendsolid\n"));
  ASSERT_TRUE(settles(viewer));
  // Compares with the handle kept from before: the same model object stays, not a reloaded copy.
  EXPECT_EQ(viewer.loadedModel(), shown);
  // 0.5 + 0.25: a failed import leaves the view as it was, while a successful one resets it.
  EXPECT_DOUBLE_EQ(viewer.yaw(), 0.75);
  EXPECT_TRUE(viewer.wireframe());
  EXPECT_EQ(viewer.error(), QStringLiteral("This file contains no visible mesh."));

  // The next import clears the error as it starts.
  viewer.load(files.write(QStringLiteral("cube.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
  // Checked before settles(), so the error has to be cleared within load() itself and not when the
  // import finishes.
  EXPECT_TRUE(viewer.error().isEmpty());
  ASSERT_TRUE(settles(viewer));
  EXPECT_EQ(viewer.loadedModel()->name, QStringLiteral("cube.obj"));
}

TEST_F(ModelViewerModelTest, ClearDuringAnImportDropsItsResult) {
  // 20,000 facets keep the worker busy, so that clear() comes while the import is under way.
  const QUrl large = files.write(QStringLiteral("large.stl"), OrvantaTest::asciiSTL(20'000));
  const QUrl small = files.write(QStringLiteral("small.stl"), OrvantaTest::asciiSTL(1));
  viewer.loadExample();
  const int before = viewer.generation();
  viewer.load(large);
  viewer.loadExample();  // ignored while loading
  viewer.clear();
  EXPECT_FALSE(viewer.hasContent());
  // By now the generation must have risen by at least two, which sets the cancelled import's
  // number apart from the current one.
  EXPECT_GT(viewer.generation(), before + 1);
  // Until the cancelled task ends, another import is still refused.
  EXPECT_TRUE(viewer.hasImportTask());
  // Refused without an error and not queued for later: after settling there is still no content.
  viewer.load(small);
  ASSERT_TRUE(settles(viewer));
  EXPECT_FALSE(viewer.hasContent());
  EXPECT_TRUE(viewer.error().isEmpty());
  // The same call succeeds now that the cancelled task has ended.
  viewer.load(small);
  ASSERT_TRUE(settles(viewer));
  EXPECT_EQ(viewer.content()->triangles, 1);
}

// The application model may go while a file is parsed: the worker is
// waited for, and the import's return finds no model to touch.
TEST(ModelViewerModelLifetime, DestroyedDuringAnImport) {
  OrvantaTest::ModelFiles files;
  auto viewer = std::make_unique<ModelViewerModel>();
  viewer->load(files.write(QStringLiteral("large.stl"), OrvantaTest::asciiSTL(20'000)));
  ASSERT_TRUE(viewer->isLoading());
  // Destroys the viewer in mid-import. `files` is declared first, so the file being read is still
  // there.
  viewer.reset();
  // Delivers whatever the worker left in the event queue. The test passes if that touches nothing
  // of the destroyed viewer.
  QCoreApplication::processEvents();
  SUCCEED();
}

TEST_F(ModelViewerModelTest, OpenPanelRunsTheInstalledChooserUnlessLoading) {
  int shown = 0;
  QUrl chosen = files.write(QStringLiteral("panel.stl"), OrvantaTest::asciiSTL(2));
  // The chooser is static, shared by all viewers, and this one holds references to locals of the
  // test; it is removed at the end so that no later call can reach them.
  ModelViewerModel::setOpenPanelChooser([&](ModelViewerModel::OpenPanelCompletion completion) {
    ++shown;
    // Answers at once, so the import has already started when presentOpenPanel() returns. A
    // chooser may call this later, as it is a callback.
    completion(chosen);
  });
  viewer.presentOpenPanel();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(viewer.isLoading());
  viewer.presentOpenPanel();
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(settles(viewer));
  EXPECT_EQ(viewer.content()->triangles, 2);
  ModelViewerModel::setOpenPanelChooser({});
}

TEST_F(ModelViewerModelTest, SignalsFireOnlyOnRealChanges) {
  QSignalSpy wireframe(&viewer, &ModelViewerModel::wireframeChanged);
  QSignalSpy pitch(&viewer, &ModelViewerModel::pitchChanged);
  // Off is the default, and the view is already at its reset position, so neither call changes a
  // value.
  viewer.setWireframe(false);
  viewer.resetView();
  EXPECT_EQ(wireframe.count(), 0);
  EXPECT_EQ(pitch.count(), 0);
  viewer.loadExample();
  // Here the model is loaded first and wireframe set afterwards, the reverse of the import test;
  // both orders must end with lines on the material.
  viewer.setWireframe(true);
  EXPECT_EQ(wireframe.count(), 1);
  EXPECT_EQ(viewer.loadedModel()->material->fillMode, SceneFillMode::lines);
}

}  // namespace
