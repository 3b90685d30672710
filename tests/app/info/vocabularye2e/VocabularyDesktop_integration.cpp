// The Vocabulary card on the two-screen dummy X server, with the catalogue
// on against a loopback hosted service: the day's card shows, its English
// speaker plays the recorded clip into a private sound server's null sink,
// and the assistant's `next` answers with the word that follows. A
// screenshot is kept under test-artifacts/.
//
// The release build trusts only the system's certificates, so a second run
// of this executable (on the xcb platform) runs the model, the desktop and
// the card as the application wires them, over the loopback service.
#include "TestPaths.h"
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/hosted/TessarineBillingConfiguration.h"
#include "app/assistant/hosted/TessarineBillingKeychainStore.h"
#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/common/DesktopModule.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/info/vocabulary/views/VocabularyModuleViews.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/support/FixedBillingCredential.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/MediaFixtures.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Set only for the second run. Where it is empty the desktop test skips itself, so the first run
// never opens the card's windows.
constexpr const char* childVariable = "ORVANTA_VOCABULARY_DESKTOP";

// A catalogue page of 24 cards from `offset`, as the hosted service sends it.
QByteArray cataloguePage(qint64 offset) {
  QJsonArray cards;
  // Offset 0 gives records 1 to 24 and a next offset of 24; offset 24 then gives 25 to 48. A next
  // offset is always sent, so the catalogue has no last page.
  for (qint64 record = offset + 1; record <= offset + 24; ++record) {
    cards.append(QJsonObject{
        {"englishWord", QStringLiteral("word%1").arg(record)},
        {"japaneseTranslation", QStringLiteral("言葉%1").arg(record)},
        {"japaneseReading", QStringLiteral("ことば")},
        {"englishSentence", QStringLiteral("The word%1 is in a sentence.").arg(record)},
        {"japaneseSentence", QStringLiteral("例文です。")},
        {"catalogSource", QJsonObject{{"source", "pd-reference-382"}, {"sourceRecordID", record},
                                      {"revision", "r1"}, {"frequencyBand", 3}}},
    });
  }
  return QJsonDocument(QJsonObject{{"revision", "r1"}, {"nextOffset", offset + 24}, {"cards", cards}})
      .toJson(QJsonDocument::Compact);
}

class VocabularyDesktop : public PrivateSoundServerTest {
 protected:
  void SetUp() override {
    // Skips before the base SetUp, so the first run does not start a sound server for nothing.
    if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "started by VocabularyOnTwoScreens";
    PrivateSoundServerTest::SetUp();
  }
};

TEST_F(VocabularyDesktop, ShowsTheCatalogueCardPlaysItsClipAndTheAssistantMovesOn) {
  if (IsSkipped() || HasFatalFailure()) return;
  MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  // A generated tone of a second and a half, so the sink has a steady sound to be heard and no
  // recording needs to be kept with the tests.
  const auto clipPath = media.make(QStringLiteral("word.mp3"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1.5",
                                                               "-c:a", "libmp3lame", "-b:a", "64k"});
  ASSERT_TRUE(clipPath.has_value()) << clipPath.error().toStdString();
  QFile clipFile(*clipPath);
  ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
  const QByteArray clip = clipFile.readAll();

  RecordedReplyServer service;
  ASSERT_TRUE(service.start()) << "openssl is missing";
  int clipsServed = 0;
  service.answer = [&](const RecordedRequest& request) -> std::optional<CannedResponse> {
    // Clip downloads come first, as they are the only GET answered. After them only posts to the
    // vocabulary path count: a "catalog" action gets a page, and every other action is answered as
    // a request for a clip's address.
    if (request.method == "GET" && request.path.startsWith("/ios/self-test-audio/")) {
      ++clipsServed;
      return CannedResponse{200, "audio/mpeg", clip};
    }
    if (request.method != "POST" || request.path != "/api/tessarine/vocabulary") return std::nullopt;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (body.value("action") == QLatin1String("catalog")) {
      return CannedResponse{200, "application/json", cataloguePage(body.value("offset").toInteger())};
    }
    // The address points back at this server, under the path the first branch serves. Record 7
    // gives a file name starting with "7-" followed by the requested target.
    QUrl url = service.baseURL();
    url.setPath(QStringLiteral("/ios/self-test-audio/%1-%2.mp3")
                    .arg(body.value("sourceRecordID").toInteger())
                    .arg(body.value("target").toString()));
    // The byte count must be the clip's real size, since a download of another length is refused,
    // and the expiry must lie ahead.
    const QJsonObject resolution{
        {"availability", "available"},
        {"url", url.toString()},
        {"expiresAt", QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate)},
        {"objectIdentity", "clip"},
        {"etag", "\"t1\""},
        {"byteCount", clip.size()},
    };
    return CannedResponse{200, "application/json", QJsonDocument(resolution).toJson(QJsonDocument::Compact)};
  };
  ::setenv("TESSARINE_VOCABULARY_ENABLED", "true", 1);
  ::setenv("TESSARINE_BILLING_MODE", "sandbox", 1);
  ::setenv("TESSARINE_VOCABULARY_AUDIO_HOST", QStringLiteral("127.0.0.1:%1").arg(service.serverPort()).toUtf8(), 1);

  TemporaryConfigHome home;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
  ASSERT_TRUE(defaults.has_value());
  // Every module but this one is hidden, so the desktop holds nothing else that could load data or
  // cover the card.
  for (const auto& keys : Settings::moduleSettingKeys()) {
    (*defaults)->set(keys.visibilityKey, keys.module == DesktopModule::vocabularyStudy);
  }
  (*defaults)->set("vocabularyStudySide", QStringLiteral("left"));
  (*defaults)->set("desktopDisplayMode", QStringLiteral("mirror"));
  (*defaults)->set("usesDarkDesktopAppearance", true);
  (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
  (*defaults)->set("vocabularyDifficulty", QStringLiteral("intermediate"));
  (*defaults)->set(tessarineBillingBaseURLKey, service.origin());

  // The configuration is taken from the defaults filled above, so the service's origin has to be
  // stored before this.
  TessarineBillingClient billing(currentTessarineBillingConfiguration(**defaults), std::make_shared<OrvantaTest::FixedBillingCredential>(),
                                 sharedURLSession());
  // Stops here with a clear cause if the settings did not take, instead of after the long wait for
  // a card.
  ASSERT_TRUE(billing.configuration.isEnabled());
  auto owned = VocabularyStudyModel::standard(**defaults, billing);
  // Ownership moves on into the services and then the model, so this plain pointer is kept for the
  // checks below. It is good for as long as the model lives.
  VocabularyStudyModel* study = owned.get();
  installVocabularyModuleViews(study);
  AppModelServices services;
  services.billingClient = billing;
  services.workServices.vocabularyStudy = std::move(owned);
  AppModel model(**defaults, std::move(services));
  QtScreenProvider screens;
  // The delegate uses the defaults and the screens by reference. Declared after them and after the
  // model, it is destroyed before all three.
  AppDelegate delegate(**defaults, screens);
  delegate.connect(model);

  // The card, once the day's word is on it.
  DesktopVocabularyStudyModule* card = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Polled over all widgets because the desktop creates its windows by itself. A card still
        // loading does not count: it must be visible and in its "card" state. If several qualify,
        // the last one found is used, and the rest of the test stays with it.
        for (auto* widget : QApplication::allWidgets()) {
          auto* view = qobject_cast<DesktopVocabularyStudyModule*>(widget);
          if (view && view->isVisible() && view->shownState() == QLatin1String("card")) card = view;
        }
        return card != nullptr;
      },
      30000))
      << "the Vocabulary card showed no word";
  const QString firstWord = study->shownCard()->englishWord;
  EXPECT_TRUE(firstWord.startsWith(QStringLiteral("word"))) << firstWord.toStdString();
  // The label is kept, because the end of the test expects this same label to change to the second
  // word.
  auto* shownWord = card->findChild<FittingLabel*>(QStringLiteral("vocabularyEnglishWord"));
  ASSERT_NE(shownWord, nullptr);
  EXPECT_EQ(shownWord->text(), firstWord);

  QByteArray recorded;  // outlives the recorder, which writes into it
  ChildProcess recorder;
  recordTheSinkMonitor(recorder, recorded, 1);
  if (HasFatalFailure()) return;
  // What was recorded before the click is left out, so only later sound can satisfy the check.
  const auto scanned = static_cast<std::size_t>(recorded.size()) / sizeof(float);
  auto* speaker = card->findChild<QWidget*>(QStringLiteral("vocabularySpeaker.englishTerm"));
  ASSERT_NE(speaker, nullptr);
  QTest::mouseClick(speaker, Qt::LeftButton, {}, speaker->rect().center());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The pointer and the count are read anew at each poll, as the growing buffer may move.
        // Capping the start at the count keeps the range valid even if no new samples have come
        // in.
        const auto* samples = reinterpret_cast<const float*>(recorded.constData());
        const auto count = static_cast<std::size_t>(recorded.size()) / sizeof(float);
        return std::any_of(samples + std::min(scanned, count), samples + count,
                           [](float s) { return std::fabs(s) > 0.05f; });
      },
      15000))
      << "the clip never reached the sink";
  // Sound in the sink does not say where it came from; this count ties it to a clip fetched from
  // the service.
  EXPECT_GE(clipsServed, 1);
  const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  // The exit code is not looked at, so a screenshot that could not be taken does not fail the
  // test.
  QProcess::execute("import", {"-window", "root", QString::fromStdString((artifacts / "vocabulary-card.png").string())});

  // The assistant's next: the reply names the word the card now shows.
  auto next = finish(controlVocabularyStudy(model, QStringLiteral("next"), AIJSONValue::parse("{}")), 20000);
  ASSERT_TRUE(next.has_value()) << message(next.error()).toStdString();
  const QString secondWord = study->shownCard()->englishWord;
  EXPECT_NE(secondWord, firstWord);
  // The level is the one stored in the defaults above. If the card had moved on to word2, the
  // reply would read "Vocabulary Study: intermediate; word2."
  EXPECT_EQ(*next, QStringLiteral("Vocabulary Study: intermediate; %1.").arg(secondWord));
  // The label may be updated a little after the model, so it gets some time to follow.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownWord->text() == secondWord; }, 5000));
}

class VocabularyOnTwoScreens : public DummyScreensParentRun {
 protected:
  void SetUp() override { start(childVariable, {"xwininfo", "import"}, 222); }
};

TEST_F(VocabularyOnTwoScreens, TheCardShowsAWordAndItsSpeakerIsHeard) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The filter keeps the child to the desktop tests. Without it the child would also run this test
  // and start a further child.
  runChildOnDummyScreens(server_, childVariable, QStringLiteral("VocabularyDesktop.*"), 1);
}

}  // namespace
