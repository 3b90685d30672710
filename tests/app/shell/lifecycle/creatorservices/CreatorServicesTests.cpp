// The application's services of the module creator: the local check run
// with the desktop card drawn offscreen, and the request that refuses once
// the application model is gone.
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/shell/lifecycle/CreatedModuleInstallDialog.h"
#include "app/shell/lifecycle/CreatedModulePlacement.h"
#include "app/shell/lifecycle/ModuleCreatorServices.h"
#include "app/shell/model/AppModel.h"
#include "app/support/MemoryModuleLibrary.h"
#include "app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

class CreatorServices : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    installModuleProgramChecks(dependencies.checks);
    *application = &model();
    installModuleCreatorServices(dependencies, application);
  }
  std::shared_ptr<QPointer<AppModel>> application = std::make_shared<QPointer<AppModel>>();
  ModuleCreatorModel::Dependencies dependencies;
};

TEST_F(CreatorServices, TheLocalCheckDrawsEveryRecipeOffscreen) {
  QStringList stages;
  ModuleCreatorModel::StageReporter report = [&stages](QString stage) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
    stages.append(stage);
    co_return std::expected<void, ModuleCreatorError>{};
  };
  for (int sample : {0, 6}) {
    stages.clear();
    auto checking = dependencies.checkRecipe(sampleRecipe(sample), report, {});
    const auto checked = QCoro::waitFor(checking);
    EXPECT_TRUE(checked) << checked.error().message.toStdString();
    EXPECT_EQ(stages.size(), 3);
  }
  ASSERT_TRUE(dependencies.requests.runCreationRequest);
  ASSERT_TRUE(dependencies.requests.runDraftRequest);
}

TEST_F(CreatorServices, RequestsEndOnceTheApplicationIsGone) {
  *application = nullptr;
  auto asking = dependencies.generateDraft(QStringLiteral("habits"), std::nullopt, {});
  const auto reply = QCoro::waitFor(asking);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), ModuleCreatorError::cancelled());
}


TEST_F(CreatorServices, AnInterleavedMoveSavesTheCreatedModulesPlace) {
  OrvantaTest::MemoryModuleLibrary library;
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = sampleRecipe(0);
  library.document_.installed = {module};
  model().moduleCreator = &library;
  const QString id = QStringLiteral("created:") + module.id.toString(QUuid::WithoutBraces).toUpper();
  auto moving = moveInterleavedModule(&model(), id, std::nullopt, DesktopSide::left);
  const auto order = QCoro::waitFor(moving);
  ASSERT_TRUE(order) << message(order.error()).toStdString();
  ASSERT_FALSE(order->isEmpty());
  EXPECT_EQ(order->last(), id);
  EXPECT_EQ(library.document_.installed[0].desktopSide, DesktopSide::left);
  EXPECT_FALSE(library.document_.installed[0].desktopBefore);
  // Before itself: nothing to do.
  auto refused = moveInterleavedModule(&model(), id, id, DesktopSide::left);
  const auto refusal = QCoro::waitFor(refused);
  ASSERT_FALSE(refusal);
  EXPECT_EQ(message(refusal.error()), QStringLiteral("Invalid app action: Show both modules first and use a target on the destination side"));
  model().moduleCreator = nullptr;
}

TEST(CreatedModuleInstallDialog, ReturnDeclinesAndRecipeTextsStayPlain) {
  CreatedModule module;
  module.recipe = sampleRecipe(0);
  module.recipe.name = QStringLiteral("<b>Habits</b>");
  std::unique_ptr<QMessageBox> box(makeCreatedModuleInstallDialog(module, nullptr));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_TRUE(box->text().contains(QStringLiteral("<b>Habits</b>")));
  ASSERT_TRUE(box->defaultButton());
  EXPECT_NE(box->defaultButton()->objectName(), QStringLiteral("installModule"));
  EXPECT_EQ(box->escapeButton(), box->defaultButton());
  box->adjustSize();
  // Kept in the working folder to look at.
  box->grab().save(QStringLiteral("created-module-install.png"));
}

}  // namespace
