// A column that is built again (a saved key, a docked chat, a moved module)
// makes a new view of the card: it shows the day's card the study holds
// without asking the provider, and after a failed request asks again.
#include <QFontMetricsF>
#include <cmath>

#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QProgressBar>
#include <QWidget>

#include "app/info/vocabulary/VocabularyFixture.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/info/vocabulary/views/VocabularyModuleViews.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/support/EventWait.h"
#include "app/support/PointerHover.h"
#include "app/support/QtPrinters.h"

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

  // A new view showing the card the writer's `answer` makes.
  DesktopVocabularyStudyModule* viewOfCard(QString answer) {
    reply = std::move(answer);
    auto* view = rebuildColumn();
    settle(view);
    EXPECT_EQ(view->shownState(), QStringLiteral("card"));
    return view;
  }
  // The writer's reply for "borrow" with these texts.
  static QString borrowCard(const QString& translation = QStringLiteral("借りる"),
                            const QString& englishSentence = QStringLiteral("May I borrow it?"),
                            const QString& japaneseSentence = QStringLiteral("借りてもいい？")) {
    return QStringLiteral(R"({"englishWord": "borrow", "japaneseTranslation": "%1", "japaneseReading": "かりる",)"
                          R"( "englishSentence": "%2", "japaneseSentence": "%3"})")
        .arg(translation, englishSentence, japaneseSentence);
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
  reply = borrowCard();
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
  ASSERT_TRUE(processEventsUntil([&] { return view->shownState() == QLatin1String("card"); }, 5000))
      << view->shownState().toStdString();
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

// The header's level button and NEXT keep their whole size in the card's
// title row and, with no card to take them, in the expanded panel's view;
// both rest in ink 0.58 and turn to the hover colour under the pointer.
TEST_F(VocabularyColumnRebuildTest, TheHeaderKeepsItsControlsWholeInTheCardAndTheExpandedPanel) {
  model_->setVocabularyDifficulty(VocabularyDifficulty::intermediate);
  model_->setUsesDarkDesktopAppearance(true);
  const auto expectWhole = [](const QWidget& holder, const char* where) {
    for (const char* name : {"vocabularyLevelButton", "vocabularyNextButton"}) {
      const auto* button = holder.findChild<HoverButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << where;
      EXPECT_TRUE(button->isVisible()) << where;
      EXPECT_EQ(button->size(), button->sizeHint()) << where << " " << button->shownText().toStdString();
    }
  };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model_->setAppFontSize(size);
    // At Extra Large the card's presentation controls and this header ask
    // for more than the column's card is wide; there the row squeezes both.
    if (size != AppFontSize::extraLarge) {
      column_ = std::make_unique<QWidget>();
      auto* card = new ModuleCard(*model_, DesktopModule::vocabularyStudy, column_.get());
      card->resize(static_cast<int>(desktopColumnWidth) - 28, 420);
      column_->show();
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      expectWhole(*card, "card");
    }


    model_->expandModule(DesktopModule::vocabularyStudy, false);
    DesktopExpandedModuleRoot root(*model_);
    root.resize(720, 520);
    root.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* expanded = root.findChild<DesktopVocabularyStudyModule*>();
    ASSERT_NE(expanded, nullptr);
    auto* header = expanded->findChild<QWidget*>(QStringLiteral("vocabularyHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_GE(expanded->layout()->indexOf(header), 0) << "the header is laid out in the view";
    EXPECT_GE(header->width(), expanded->width() - 24);
    expectWhole(*expanded, "expanded");
    model_->collapseModule(std::nullopt);
  }

  auto* view = rebuildColumn();
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(true).ink;
  for (HoverButton* button : {view->findChild<HoverButton*>(QStringLiteral("vocabularyLevelButton")), view->nextButton()}) {
    EXPECT_EQ(button->titleColor(), withAlpha(ink, 0.58)) << button->shownText().toStdString();
    EXPECT_EQ(button->trailingSymbolColor(), withAlpha(ink, 0.58)) << button->shownText().toStdString();
  }
  auto* level = view->findChild<HoverButton*>(QStringLiteral("vocabularyLevelButton"));
  OrvantaTest::pointerEnters(*level);
  EXPECT_EQ(level->titleColor(), QColor(Qt::white));
  EXPECT_EQ(level->trailingSymbolColor(), QColor(Qt::white));
}

// At every text size, switched while the card is shown, the header's
// chevrons are bold symbols at their scaled sizes, and a long Japanese term
// shrinks (down to 0.72) before it is cut, as the English one does.
TEST_F(VocabularyColumnRebuildTest, TheChevronsAndTheJapaneseTermFollowTheTextSize) {
  model_->setAppFontSize(AppFontSize::small);
  auto* view = viewOfCard(borrowCard(QStringLiteral("借りる").repeated(8)));
  auto* level = view->findChild<HoverButton*>(QStringLiteral("vocabularyLevelButton"));
  auto* japanese = view->findChild<FittingLabel*>(QStringLiteral("vocabularyJapaneseWord"));
  ASSERT_NE(level, nullptr);
  ASSERT_NE(japanese, nullptr);
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model_->setAppFontSize(size);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_EQ(level->symbolSize(), scaledSymbolSide(4.5, scale(size)));
    EXPECT_EQ(view->nextButton()->symbolSize(), scaledSymbolSide(8, scale(size)));
    EXPECT_EQ(level->symbolWeight(), QFont::Bold);
    EXPECT_EQ(view->nextButton()->symbolWeight(), QFont::Bold);
    const QFont natural = scaledFont(14, size, QFont::Medium, FontDesign::rounded);
    ASSERT_GT(QFontMetricsF(natural).horizontalAdvance(japanese->text()), japanese->width());
    EXPECT_LT(japanese->fittedFont().pointSizeF(), natural.pointSizeF());
    EXPECT_GE(japanese->fittedFont().pointSizeF(), natural.pointSizeF() * 0.72 - 0.01);
  }
}

// The sentences stand 5 apart and show at most 4 lines, the error at most
// 3, each cut line ending in "…" (the label keeps the whole text); at
// every text size the height the view reports holds them whole. The
// error's "Try Again" rests in the panel's ink.
TEST_F(VocabularyColumnRebuildTest, LongSentencesAndErrorsEndTheirLastShownLineWithAnEllipsis) {
  const QString longText = QStringLiteral("Every morning I borrow a book from the little library on the corner. ").repeated(6);
  auto* view =
      viewOfCard(borrowCard(QStringLiteral("借りる"), longText, QStringLiteral("毎朝、角の小さな図書館から本を借ります。").repeated(5)));
  auto* english = view->findChild<FirstLinesLabel*>(QStringLiteral("vocabularySentence.englishSentence"));
  auto* japanese = view->findChild<FirstLinesLabel*>(QStringLiteral("vocabularySentence.japaneseSentence"));
  ASSERT_NE(english, nullptr);
  ASSERT_NE(japanese, nullptr);
  EXPECT_EQ(english->text(), longText.trimmed());
  // Each row is its text and its speaker.
  const auto rowBox = [&](QWidget* text, VocabularySpeechTarget target) {
    return text->geometry().united(view->speakerButton(target)->parentWidget()->geometry());
  };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model_->setAppFontSize(size);
    // At a card's width, then as tall as the column makes it from the report.
    view->resize(300, 800);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    ASSERT_TRUE(model_->vocabularyStudyDashboardHeight().has_value());
    view->resize(300, static_cast<int>(std::lround(*model_->vocabularyStudyDashboardHeight() * desktopLayoutScale(size))));
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_EQ(view->height(), view->heightForWidth(view->width()));
    for (FirstLinesLabel* sentence : {english, japanese}) {
      const QStringList lines = sentence->shownLines();
      ASSERT_EQ(lines.size(), 4);
      EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
      EXPECT_FALSE(lines.front().endsWith(QChar(0x2026)));
      EXPECT_EQ(sentence->height(), sentence->heightForWidth(sentence->width()));
    }
    EXPECT_EQ(rowBox(japanese, VocabularySpeechTarget::japaneseSentence).top() -
                  rowBox(english, VocabularySpeechTarget::englishSentence).bottom() - 1,
              5);
  }

  study()->reset();
  study()->setErrorMessage(longText);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  ASSERT_EQ(view->shownState(), QStringLiteral("error"));
  auto* error = view->findChild<FirstLinesLabel*>(QStringLiteral("vocabularyErrorText"));
  ASSERT_NE(error, nullptr);
  const QStringList errorLines = error->shownLines();
  ASSERT_EQ(errorLines.size(), 3);
  EXPECT_TRUE(errorLines.back().endsWith(QChar(0x2026))) << errorLines.back().toStdString();
  auto* tryAgain = view->findChild<HoverButton*>(QStringLiteral("vocabularyTryAgain"));
  ASSERT_NE(tryAgain, nullptr);
  EXPECT_EQ(tryAgain->titleColor(), withAlpha(modulePalette(*model_).ink, 0.56));
}

// The study reports its height where it is shown: in the expanded panel the
// panel keeps it and is as tall as it plus 28; in a column the model keeps
// it; neither place writes the other's.
TEST_F(VocabularyColumnRebuildTest, TheExpandedPanelKeepsTheHeightItsStudyReports) {
  model_->setVocabularyStudyDashboardHeight(std::nullopt);
  model_->expandModule(DesktopModule::vocabularyStudy, false);
  {
    DesktopExpandedModuleRoot root(*model_);
    root.resize(720, 520);
    root.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* expanded = root.findChild<DesktopVocabularyStudyModule*>();
    ASSERT_NE(expanded, nullptr);
    settle(expanded);
    EXPECT_EQ(model_->vocabularyStudyDashboardHeight(), std::nullopt) << "the panel wrote the column's height";
    const int reported = expanded->heightForWidth(expanded->width());
    const auto* content = root.contentScrollArea()->widget();
    EXPECT_EQ(content->height(), reported + 28);
  }
  model_->collapseModule(std::nullopt);

  auto* view = rebuildColumn();
  settle(view);
  ASSERT_TRUE(model_->vocabularyStudyDashboardHeight().has_value());
  EXPECT_EQ(*model_->vocabularyStudyDashboardHeight(), view->heightForWidth(view->width()));
}


// A keyring whose key can be replaced behind the model's back.
class ReplaceableKeyring final : public KeychainStore {
 public:
  QString key = QStringLiteral("key-A");
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_return std::optional<QString>(key);
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override { co_return {}; }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override { co_return {}; }
};

// The view keeps no key: a key replaced in the keyring while the provider
// set stays the same is the one NEXT uses.
TEST_F(VocabularyFixture, NextReadsTheKeyAfresh) {
  std::optional<std::string> previousSwitch;
  if (const char* previous = std::getenv("TESSARINE_VOCABULARY_ENABLED")) previousSwitch = previous;
  ::setenv("TESSARINE_VOCABULARY_ENABLED", "false", 1);
  const auto restore = qScopeGuard([&] {
    if (previousSwitch) {
      ::setenv("TESSARINE_VOCABULARY_ENABLED", previousSwitch->c_str(), 1);
    } else {
      ::unsetenv("TESSARINE_VOCABULARY_ENABLED");
    }
  });
  history();
  QStringList keys;
  VocabularyStudyModel::Dependencies dependencies;
  dependencies.defaults = &defaults();
  dependencies.historyDefaults = historyDefaults_;
  dependencies.catalogIsEnabled = [] { return false; };
  dependencies.client.personalReply = [&keys](VocabularyStudyConnection connection, QString,
                                              std::stop_token) -> QCoro::Task<VocabularyResult<QString>> {
    keys.append(connection.apiKey);
    co_return QStringLiteral(R"({"englishWord": "word%1", "japaneseTranslation": "借りる", "japaneseReading": "かりる",)"
                             R"( "englishSentence": "A sentence.", "japaneseSentence": "文。"})")
        .arg(keys.size());
  };
  dependencies.client.retryDelay = [](double, std::stop_token) -> QCoro::Task<bool> { co_return true; };
  auto keyring = std::make_shared<ReplaceableKeyring>();
  AppModelServices services;
  services.keychain = keyring;
  services.workServices.vocabularyStudy = std::make_unique<VocabularyStudyModel>(std::move(dependencies));
  AppModel model(defaults(), std::move(services));
  model.setUsesPersonalAIKeys(true);
  model.setConfiguredAIProviders(AIProviderSet{AIProvider::openAI});
  model.setAIProvider(AIProvider::openAI);
  auto* study = static_cast<VocabularyStudyModel*>(model.vocabularyStudy());
  {
    DesktopVocabularyStudyModule view(model, *study);
    view.resize(360, 420);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.shownState() == QLatin1String("card") && !study->isPreparingNextCard(); }, 5000));
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.back(), QStringLiteral("key-A"));
    ASSERT_EQ(view.connection()->apiKey, QStringLiteral("key-A"));

    keyring->key = QStringLiteral("key-B");
    const qsizetype before = keys.size();
    view.nextWord();
    ASSERT_TRUE(processEventsUntil([&] { return keys.size() > before; }, 5000));
    EXPECT_EQ(keys.mid(before), QStringList(keys.size() - before, QStringLiteral("key-B")));
    EXPECT_EQ(view.connection()->apiKey, QStringLiteral("key-B"));
    ASSERT_TRUE(processEventsUntil([&] { return !study->isLoading() && !study->isPreparingNextCard(); }, 5000));
  }
  study->reset();
}

}  // namespace
