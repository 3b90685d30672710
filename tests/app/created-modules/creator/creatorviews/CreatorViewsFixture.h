#pragma once
// The application model over a fresh settings suite with a real module
// creator over a fresh library folder, loaded from what the test stored;
// the views read and write that library.
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <fstream>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/model/ModuleMenu.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {

class CreatorViewsFixture : public ModelFixture {
 protected:
  void TearDown() override {
    settle();
    if (creator_) model().setModuleCreator(nullptr);
    ModelFixture::TearDown();
    creator_.reset();
    Orvanta::ModuleCreatorStorage::waitForWorker();
  }

  std::filesystem::path folder() const {
    return std::filesystem::path(root_.path().toStdString()) / "Module Creator Prototype";
  }

  // Stores `document` as library.json (and a leftover session marker when
  // asked, which pauses the modules), then loads it as the application does.
  Orvanta::ModuleCreatorModel& creatorWith(const Orvanta::ModuleCreatorDocument& document,
                                           bool crashedBefore = false,
                                           Orvanta::ModuleCreatorModel::Dependencies dependencies = {}) {
    const Orvanta::ModuleCreatorStorage storage(folder(), dependencies.checks);
    EXPECT_TRUE(storage.saveLibrary(document));
    if (crashedBefore) std::ofstream(folder() / "session.active") << "active";
    creator_ = std::make_unique<Orvanta::ModuleCreatorModel>(folder(), std::move(dependencies));
    // Only a tracked session reads the marker.
    QCoro::waitFor(creator_->loadLibraryIfNeeded(crashedBefore));
    model().setModuleCreator(creator_.get());
    // As the application gives the menus their created modules.
    model().moduleMenuSources.installedCreatedModules = [this] {
      return Orvanta::createdModuleMenuEntries(creator_->document());
    };
    Q_EMIT model().createdModuleLibraryChanged();
    return *creator_;
  }

  static Orvanta::CreatedModule installed(int sample) {
    Orvanta::CreatedModule module;
    module.id = QUuid::createUuid();
    module.recipe = Orvanta::sampleRecipe(sample);
    return module;
  }

  std::string libraryText() const {
    std::ifstream file(folder() / "library.json");
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // Lets queued events and the storage's worker finish what they started.
  static void settle() {
    EXPECT_TRUE(OrvantaTest::waitUntilQuiet([] { return Orvanta::ModuleCreatorStorage::waitForWorker(100); }))
        << "the storage's worker did not finish";
  }

  QTemporaryDir root_;
  std::unique_ptr<Orvanta::ModuleCreatorModel> creator_;
};

}  // namespace OrvantaTest
