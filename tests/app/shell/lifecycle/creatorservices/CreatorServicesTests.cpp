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
#include "app/shell/lifecycle/ModuleCreatorServices.h"
#include "app/shell/model/AppModel.h"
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
