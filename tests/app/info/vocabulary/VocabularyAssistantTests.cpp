// The assistant's vocabulary commands reach the study: next answers with the
// word now on show, play_audio speaks the card (the Japanese term from its
// hiragana with the ja voice), reset clears it.
#include <QByteArray>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <vector>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/info/vocabulary/VocabularyFixture.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

struct SpokenPhrase {
  QString text;
  QString voice;
};

class RecordingSpeaker final : public VocabularySpeaker {
 public:
  explicit RecordingSpeaker(std::vector<SpokenPhrase>& spoken) : spoken_(spoken) {}
  void speak(const QString& text, const QString& voice) override { spoken_.push_back({text, voice}); }
  void play(const QByteArray&, std::function<void(QString)>) override { spoken_.push_back({"clip", {}}); }
  void stop() override {}

 private:
  std::vector<SpokenPhrase>& spoken_;
};

class VocabularyAssistantTest : public VocabularyFixture {
 protected:
  void SetUp() override {
    if (const char* previous = std::getenv("TESSARINE_VOCABULARY_ENABLED")) previousSwitch_ = previous;
    ::setenv("TESSARINE_VOCABULARY_ENABLED", "true", 1);
  }
  void TearDown() override {
    model_.reset();
    if (previousSwitch_) {
      ::setenv("TESSARINE_VOCABULARY_ENABLED", previousSwitch_->c_str(), 1);
    } else {
      ::unsetenv("TESSARINE_VOCABULARY_ENABLED");
    }
  }

  AppModel& model() {
    if (!model_) {
      history();
      VocabularyStudyModel::Dependencies dependencies;
      dependencies.defaults = &defaults();
      dependencies.historyDefaults = historyDefaults_;
      dependencies.catalog = std::make_shared<VocabularyCatalogClient>(
          [](VocabularyDifficulty, std::int64_t offset,
             std::stop_token) -> QCoro::Task<VocabularyResult<VocabularyCatalogPage>> {
            co_return catalogPage(offset + 1, 2, offset + 2);
          },
          defaults());
      dependencies.speaker = std::make_unique<RecordingSpeaker>(spoken);
      AppModelServices services;
      services.workServices.vocabularyStudy = std::make_unique<VocabularyStudyModel>(std::move(dependencies));
      model_ = std::make_unique<AppModel>(defaults(), std::move(services));
    }
    return *model_;
  }

  QString command(const char* name, const char* arguments = "{}") {
    auto result = finish(controlVocabularyStudy(model(), QString::fromUtf8(name), AIJSONValue::parse(arguments)), 5000);
    return result ? QStringLiteral("ok: ") + *result : QStringLiteral("error: ") + message(result.error());
  }

  std::vector<SpokenPhrase> spoken;
  std::unique_ptr<AppModel> model_;
  std::optional<std::string> previousSwitch_;
};

TEST_F(VocabularyAssistantTest, NextAnswersWithTheNewWordAndTheCardSpeaks) {
  model().setVocabularyDifficulty(VocabularyDifficulty::beginner);
  EXPECT_EQ(command("next"), QStringLiteral("ok: Vocabulary Study: beginner; word1."));
  EXPECT_EQ(command("next"), QStringLiteral("ok: Vocabulary Study: beginner; word2."));
  // A catalogue card without its clip asks the recorded audio, which this
  // study has none of: nothing plays, nothing is spoken.
  EXPECT_EQ(command("play_audio", R"({"target":"japaneseTerm"})"), QStringLiteral("ok: Vocabulary Study: beginner; word2."));
  EXPECT_TRUE(spoken.empty());
  EXPECT_EQ(command("play_audio", R"({"target":"japanese"})"), QStringLiteral("error: Invalid app action: unknown vocabulary audio target"));
  EXPECT_EQ(command("reset"), QStringLiteral("ok: Vocabulary Study: beginner; no card loaded."));
}

TEST_F(VocabularyAssistantTest, TheCardFollowsTheStudy) {
  model().setVocabularyDifficulty(VocabularyDifficulty::beginner);
  auto* study = static_cast<VocabularyStudyModel*>(model().vocabularyStudy());
  DesktopVocabularyStudyModule view(model(), *study);
  // Built but never shown, the card asks for nothing.
  QCoreApplication::processEvents();
  model().setVocabularyDifficulty(VocabularyDifficulty::intermediate);
  QCoreApplication::processEvents();
  EXPECT_FALSE(study->isLoading());
  EXPECT_FALSE(study->shownCard().has_value());
  model().setVocabularyDifficulty(VocabularyDifficulty::beginner);
  view.show();
  // The catalogue's hosted connection is found, and the day's card loads.
  ASSERT_TRUE(processEventsUntil([&] { return view.shownState() == QLatin1String("card"); }, 5000));
  EXPECT_EQ(study->shownCard()->englishWord, QStringLiteral("word1"));
  EXPECT_EQ(view.footerText(), QStringLiteral("via Parallax Digest"));
  EXPECT_TRUE(view.nextButton()->isEnabled());
  view.nextWord();
  ASSERT_TRUE(processEventsUntil([&] { return study->shownCard()->englishWord == QLatin1String("word2"); }, 5000));
  EXPECT_TRUE(vocabularyStudyKey(model()).contains(QStringLiteral(":beginner:")));
  model().setVocabularyDifficulty(VocabularyDifficulty::expert);
  // A new level clears the card and loads that level's.
  ASSERT_TRUE(processEventsUntil([&] { return view.shownState() == QLatin1String("card"); }, 5000));
}

// The level and NEXT stand in the card's title row; the level popover lists
// every level with a check on the chosen one, and a choice closes it; the
// xAI model is part of the study key, so changing it looks the day up again.
TEST_F(VocabularyAssistantTest, TheHeaderRowsLevelPopoverAndTheXAIModelReload) {
  model().setVocabularyDifficulty(VocabularyDifficulty::beginner);
  model().setUsesPersonalAIKeys(true);
  model().setConfiguredAIProviders(AIProviderSet{AIProvider::xAI});
  model().setAIProvider(AIProvider::xAI);
  auto* study = static_cast<VocabularyStudyModel*>(model().vocabularyStudy());
  DesktopVocabularyStudyModule view(model(), *study);
  auto* header = moduleTitleAccessory(&view);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);  // title, level, spacer, NEXT
  auto* level = header->findChild<HoverButton*>(QStringLiteral("vocabularyLevelButton"));
  ASSERT_NE(level, nullptr);
  // The level on its capsule of ink at 8 %.
  EXPECT_EQ(level->groundColor(),
            withAlpha(modulePalette(model()).ink, 0.08));
  EXPECT_EQ(header->findChild<HoverButton*>(QStringLiteral("vocabularyNextButton")), view.nextButton());
  view.show();
  ASSERT_TRUE(processEventsUntil([&] { return view.shownState() == QLatin1String("card"); }, 5000));
  EXPECT_EQ(view.nextButton()->text(), QStringLiteral("NEXT"));

  view.findChild<HoverButton*>(QStringLiteral("vocabularyLevelButton"))->click();
  QPointer<QWidget> popover = view.levelPopover();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->width(), 150);
  const auto rows = popover->findChildren<HoverButton*>();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(popover->layout()->spacing(), 2);
  for (auto* row : rows) {
    EXPECT_EQ(row->trailingSymbol().isEmpty(), row->objectName() != QLatin1String("vocabularyLevel.beginner"))
        << row->objectName().toStdString();
  }
  popover->findChild<HoverButton*>(QStringLiteral("vocabularyLevel.advanced"))->click();
  EXPECT_EQ(model().vocabularyDifficulty(), VocabularyDifficulty::advanced);
  ASSERT_TRUE(processEventsUntil([&] { return popover.isNull(); }, 2000));
  ASSERT_TRUE(processEventsUntil([&] { return view.shownState() == QLatin1String("card"); }, 5000));

  QSignalSpy lookedUp(&view, &DesktopVocabularyStudyModule::connectionLookedUp);
  model().setXAIModel(model().xAIModel() + QStringLiteral("-next"));
  // At once, not on the clock's next tick (which recomputes the key too).
  EXPECT_EQ(lookedUp.size(), 1);
}

TEST(VocabularySpeech, AGeneratedCardIsSpokenInItsLanguages) {
  const VocabularyStudyCard card{"borrow", QStringLiteral("借りる"), QStringLiteral("かりる"), "May I borrow it?",
                                 QStringLiteral("借りてもいい？"), std::nullopt};
  EXPECT_EQ(speechText(card, VocabularySpeechTarget::japaneseTerm, AIProvider::xAI), QStringLiteral("借りる (かりる)"));
  EXPECT_EQ(speechText(card, VocabularySpeechTarget::japaneseTerm, AIProvider::openAI), QStringLiteral("借りる"));
  EXPECT_EQ(speechVoice(VocabularySpeechTarget::englishSentence), QStringLiteral("en-us"));
  EXPECT_EQ(speechVoice(VocabularySpeechTarget::japaneseSentence), QStringLiteral("ja"));
}

}  // namespace
