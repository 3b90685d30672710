// A column that is built again (a saved key, a docked chat, a moved module)
// makes a new view of the card: it shows the day's card the study holds
// without asking the provider, and after a failed request asks again.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "app/info/vocabulary/VocabularyFixture.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/info/vocabulary/views/VocabularyModuleViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class VocabularyColumnRebuildTest : public VocabularyFixture {
 protected:
  void SetUp() override {
    if (const char* previous = std::getenv("TESSARINE_VOCABULARY_ENABLED")) previousSwitch_ = previous;
    // The hosted connection, with the study writing its own cards.
    ::setenv("TESSARINE_VOCABULARY_ENABLED", "true", 1);
    history();
    VocabularyStudyModel::Dependencies dependencies;
    dependencies.defaults = &defaults();
    dependencies.historyDefaults = historyDefaults_;
    dependencies.catalogIsEnabled = [] { return false; };
    dependencies.client.managedReply = [this](QString, std::stop_token) -> QCoro::Task<VocabularyResult<QString>> {
      ++asked;
      co_return QString(reply);
    };
    dependencies.client.retryDelay = [](double, std::stop_token) -> QCoro::Task<bool> { co_return true; };
    AppModelServices services;
    services.workServices.vocabularyStudy = std::make_unique<VocabularyStudyModel>(std::move(dependencies));
    // The hosted service configured, so the cards have an effective provider.
    services.billingClient.configuration = {TessarineBillingEnvironment::sandbox, QUrl(QStringLiteral("https://hosted.invalid"))};
    model_ = std::make_unique<AppModel>(defaults(), std::move(services));
    model_->setVocabularyDifficulty(VocabularyDifficulty::beginner);
    installVocabularyModuleViews(study());
  }
  void TearDown() override {
    column_.reset();
    installVocabularyModuleViews(nullptr);
    model_.reset();
    if (previousSwitch_) {
      ::setenv("TESSARINE_VOCABULARY_ENABLED", previousSwitch_->c_str(), 1);
    } else {
      ::unsetenv("TESSARINE_VOCABULARY_ENABLED");
    }
  }
  VocabularyStudyModel* study() { return static_cast<VocabularyStudyModel*>(model_->vocabularyStudy()); }

  // The column built afresh, its card's view made as the column makes it.
  DesktopVocabularyStudyModule* rebuildColumn() {
    column_ = std::make_unique<QWidget>();
    auto* view = qobject_cast<DesktopVocabularyStudyModule*>(moduleView(DesktopModule::vocabularyStudy, *model_, column_.get()));
    column_->resize(360, 420);
    column_->show();
    return view;
  }
  void settle(DesktopVocabularyStudyModule* view) {
    ASSERT_TRUE(processEventsUntil([&] { return view->shownState() == QLatin1String("card") ||
                                                view->shownState() == QLatin1String("error"); }, 5000))
        << view->shownState().toStdString();
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  }

  int asked = 0;
  QString reply = QStringLiteral("no card here");
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<QWidget> column_;
  std::optional<std::string> previousSwitch_;
};

TEST_F(VocabularyColumnRebuildTest, ARebuiltColumnAsksForNothingTheStudyHolds) {
  auto* view = rebuildColumn();
  ASSERT_NE(view, nullptr);
  settle(view);
  ASSERT_EQ(view->shownState(), QStringLiteral("error"));
  // The error panel leads with its warning.
  auto* warning = view->findChild<QLabel*>(QStringLiteral("vocabularyErrorSymbol"));
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->isVisible());
  const int firstStart = asked;
  EXPECT_EQ(firstStart, 4);  // one card and its three retries

  // Without a card for the day, a new view asks again, also for the day,
  // level and connection that just failed.
  for (int rebuild = 1; rebuild <= 2; ++rebuild) {
    view = rebuildColumn();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return asked == firstStart * (rebuild + 1) && !study()->isLoading(); }))
        << asked;
    settle(view);
    EXPECT_EQ(view->shownState(), QStringLiteral("error"));
  }

  // Try Again asks; the card and the next one prepared are then held.
  reply = QStringLiteral(R"({"englishWord": "borrow", "japaneseTranslation": "借りる", "japaneseReading": "かりる",)"
                         R"( "englishSentence": "May I borrow it?", "japaneseSentence": "借りてもいい？"})");
  // Without a card or an error the loading view shows, its spinner over
  // its line.
  const auto failure = study()->errorMessage();
  study()->setErrorMessage(std::nullopt);
  ASSERT_EQ(view->shownState(), QStringLiteral("loading"));
  auto* spinner = view->findChild<QProgressBar*>(QStringLiteral("vocabularyLoadingSpinner"));
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->isVisibleTo(view));
  study()->setErrorMessage(failure);
  view->nextWord();
  settle(view);
  ASSERT_EQ(view->shownState(), QStringLiteral("card"));
  ASSERT_TRUE(processEventsUntil([&] { return !study()->isPreparingNextCard(); }, 5000));
  // Without the next card's failure on show, the footer names the hosted
  // writer and the computer's voice.
  study()->setErrorMessage(std::nullopt);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_EQ(view->footerText(), QStringLiteral("Generated by Orvanta AI \u00B7 computer voice"));
  const int withCard = asked;
  for (int rebuild = 0; rebuild < 3; ++rebuild) {
    view = rebuildColumn();
    settle(view);
    EXPECT_EQ(view->shownState(), QStringLiteral("card"));
  }
  EXPECT_EQ(asked, withCard);

  // The same words with the user's own key, whatever the provider.
  model_->setUsesPersonalAIKeys(true);
  model_->setConfiguredAIProviders(AIProviderSet{AIProvider::anthropic});
  model_->setAIProvider(AIProvider::anthropic);
  view = rebuildColumn();
  settle(view);
  EXPECT_EQ(view->footerText(), QStringLiteral("Generated by Orvanta AI \u00B7 computer voice"));
}

}  // namespace
