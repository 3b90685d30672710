#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PodcastFakes.h"
#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/PodcastSettings.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
namespace {

using namespace PodcastTesting;

// The model holds the catcher as the lifecycle installs it.
class PodcastSettingsTest : public OrvantaTest::ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    auto client = std::make_unique<HeldPodcastClient>();
    client_ = client.get();
    AppModelServices services;
    services.workServices.podcasts =
        std::make_unique<PodcastCatcherModel>(store(), std::move(client), std::make_unique<ScriptedPlayer>());
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  HeldPodcastClient* client_ = nullptr;
};

TEST_F(PodcastSettingsTest, AnRSSAddedAddressEmptiesTheFieldAndAFailedOneKeepsIt) {
  PodcastSettingsDraft draft;
  std::unique_ptr<QWidget> settings(podcastSettings(model(), draft, nullptr));
  auto* address = settings->findChild<QLineEdit*>(QStringLiteral("podcastRSSFeedURL"));
  auto* add = settings->findChild<QPushButton*>(QStringLiteral("podcastAddRSSFeed"));
  auto* feedback = settings->findChild<QLabel*>(QStringLiteral("podcastRSSFeedback"));
  ASSERT_TRUE(address && add && feedback);
  QTest::keyClicks(address, QStringLiteral("   "));
  EXPECT_FALSE(add->isEnabled());

  address->clear();
  QTest::keyClicks(address, QStringLiteral(" https://feeds.example/orbit.xml "));
  add->click();
  ASSERT_EQ(client_->fetches.size(), 1u);
  EXPECT_EQ(client_->fetches.front().first, QUrl(QStringLiteral("https://feeds.example/orbit.xml")));
  EXPECT_FALSE(add->isEnabled());
  client_->fetches.front().second->release(feedWith(QStringLiteral("Orbit"), {episodeNamed(QStringLiteral("one"))}));
  EXPECT_EQ(feedback->text(), QStringLiteral("Podcast added."));
  EXPECT_TRUE(address->text().isEmpty());
  EXPECT_EQ(model().podcastCatcher()->subscriptions().size(), 1u);

  QTest::keyClicks(address, QStringLiteral("https://feeds.example/big.xml"));
  QTest::keyClick(address, Qt::Key_Return);
  ASSERT_EQ(client_->fetches.size(), 2u);
  client_->fetches.back().second->release(std::unexpected(PodcastFailure::of(PodcastCatcherError::feedTooLarge)));
  EXPECT_EQ(feedback->text(), QStringLiteral("Podcast feed exceeds the 8 MB limit."));
  EXPECT_EQ(address->text(), QStringLiteral("https://feeds.example/big.xml"));
  EXPECT_EQ(draft.podcastRSSFeedURL, QStringLiteral("https://feeds.example/big.xml"));
}

}  // namespace
}  // namespace Orvanta
