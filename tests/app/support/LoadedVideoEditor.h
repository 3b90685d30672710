#pragma once
// The media editor model reads its archive on the thread pool and saves it
// on workers: these wait for the read, a new project and the saves after.
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/media-editor/model/VideoEditorModel.h"

namespace OrvantaTest {

inline void waitForProjectsLoad(const Orvanta::VideoEditorModel& model) {
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !model.isLoadingProjects() && model.saveStatus() != QStringLiteral("Saving\u2026"); }, 10000));
}

// Switching, duplicating or deleting a project queues its save at once.
inline void waitForSaves(const Orvanta::VideoEditorModel& model) { waitForProjectsLoad(model); }

inline std::unique_ptr<Orvanta::VideoEditorModel> loadedVideoEditor(std::unique_ptr<Orvanta::VideoEditorModel> model) {
  waitForProjectsLoad(*model);
  return model;
}

// A new project opens once the open one is saved on a worker.
inline void startNewProject(Orvanta::VideoEditorModel& model) {
  const QUuid before = model.currentProjectID();
  model.newProject();
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.currentProjectID() != before; }, 10000));
  waitForProjectsLoad(model);
}

}  // namespace OrvantaTest
