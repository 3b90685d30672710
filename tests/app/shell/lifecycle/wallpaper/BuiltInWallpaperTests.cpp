// The built-in desktop pictures: automatic matching ends at a picture of
// the user's own, a chosen appearance is set on the screens or put back
// when that fails, and the first picture turns on the default animated
// wallpaper only when none was ever stored.
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <stop_token>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/shell/lifecycle/wallpaper/WallpaperFakes.h"

namespace {

using namespace Orvanta;

// Each test starts with a new fake service and no model. The model is made on the first call of
// `model()`, so a test can put values in the store beforehand.
class BuiltInWallpaperTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {
 protected:
  // Makes the model once and returns the same one afterwards, with the fake service already set.
  // Every step of a test therefore acts on one state. A test that needs a model without a service
  // calls `makeModel()` itself.
  AppModel& model() {
    if (!model_) {
      model_ = &makeModel();
      model_->wallpaperService = service_;
    }
    return *model_;
  }

  // Shared with the model, so a test can set `failure` or read `applied` here while the model uses
  // the same object.
  std::shared_ptr<OrvantaTest::FakeWallpaperService> service_ = std::make_shared<OrvantaTest::FakeWallpaperService>();
  AppModel* model_ = nullptr;
};

TEST_F(BuiltInWallpaperTest, OnlyAPictureOfTheUsersOwnEndsAutomaticMatching) {
  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  model().desktopPicturesDidChange({"/pictures/dark.png", "/pictures/light.png"});
  EXPECT_TRUE(model().automaticallyMatchesSystemWallpaperAppearance());

  // One picture of the user's own among several is enough: the first path is still a built-in one,
  // yet matching ends, in the model and in the store.
  model().desktopPicturesDidChange({"/pictures/dark.png", "/home/user/beach.jpg"});
  EXPECT_FALSE(model().automaticallyMatchesSystemWallpaperAppearance());
  EXPECT_FALSE(store().boolValue(QStringLiteral("automaticallyMatchesSystemWallpaperAppearance")));
}

TEST_F(BuiltInWallpaperTest, FirstPictureTurnsOnTheDefaultAnimatedWallpaperOnce) {
  // The default is applied only while this key is absent, so the test would prove nothing if a
  // value were already there.
  ASSERT_FALSE(store().data(QStringLiteral("desktopAnimatedWallpaper")).has_value());
  auto dark = QCoro::waitFor(model().applyBuiltInWallpaper(DesktopWallpaperAppearance::dark,
                                                           BuiltInWallpaperChoice::automaticMatching));
  ASSERT_TRUE(dark.has_value());
  EXPECT_EQ(*dark, "/pictures/dark.png");
  EXPECT_TRUE(model().usesDarkDesktopAppearance());
  // The default takes its hue from the theme colour, so the hue is replaced before the whole
  // configurations are compared.
  auto expected = AppModel::defaultBuiltInAnimatedWallpaper();
  expected.hue = model().tessarineThemeColor().wallpaperHue();
  EXPECT_EQ(model().desktopAnimatedWallpaper(), expected);
  // The comparison above would also hold for a default that is switched off; these two lines pin
  // that it is on and which animation it runs.
  EXPECT_TRUE(model().desktopAnimatedWallpaper().isEnabled);
  EXPECT_EQ(model().desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fractalTerrain);
  ASSERT_TRUE(store().data(QStringLiteral("desktopAnimatedWallpaper")).has_value());

  // Once a configuration is stored, later pictures leave it alone.
  model().modifyDesktopAnimatedWallpaper([](auto& configuration) { configuration.isEnabled = false; });
  ASSERT_TRUE(QCoro::waitFor(
      model().applyBuiltInWallpaper(DesktopWallpaperAppearance::light, BuiltInWallpaperChoice::automaticMatching)));
  // Applying the default again would set this back to true. The appearance below does change,
  // which shows that the second call took effect.
  EXPECT_FALSE(model().desktopAnimatedWallpaper().isEnabled);
  EXPECT_FALSE(model().usesDarkDesktopAppearance());
}

TEST_F(BuiltInWallpaperTest, StoredDataOfAnyContentCountsAsAConfiguration) {
  // Stored before the first `model()` call, so the bytes are present when the model is made. That
  // the key exists decides, not what it holds.
  storeValues({{QStringLiteral("desktopAnimatedWallpaper"), QByteArray("unreadable")}});
  const auto before = model().desktopAnimatedWallpaper();
  ASSERT_TRUE(QCoro::waitFor(
      model().applyBuiltInWallpaper(DesktopWallpaperAppearance::dark, BuiltInWallpaperChoice::automaticMatching)));
  EXPECT_EQ(model().desktopAnimatedWallpaper(), before);
}

TEST_F(BuiltInWallpaperTest, FailureRestoresTheAppearanceButTheUsersChoiceStillEndsMatching) {
  model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
  // With `failure` set the call returns this message as its error. The appearance goes back to
  // light, but matching, on until now, stays off because the choice was the user's.
  service_->failure = QStringLiteral("The desktop picture could not be set.");
  auto result =
      QCoro::waitFor(model().applyBuiltInWallpaper(DesktopWallpaperAppearance::dark, BuiltInWallpaperChoice::user));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "The desktop picture could not be set.");
  EXPECT_FALSE(model().usesDarkDesktopAppearance());
  EXPECT_FALSE(store().boolValue(QStringLiteral("usesDarkDesktopAppearance")));
  EXPECT_FALSE(model().automaticallyMatchesSystemWallpaperAppearance());
  // A failed first picture stores no default, so the key stays absent.
  EXPECT_FALSE(store().data(QStringLiteral("desktopAnimatedWallpaper")).has_value());
}

TEST_F(BuiltInWallpaperTest, CancellationRestoresTheAppearanceAndSetsNoPicture) {
  // Starts from dark, because a restored light appearance could not be told from a new model's.
  model().setUsesDarkDesktopAppearance(true);
  std::stop_source stop;
  auto task = model().applyBuiltInWallpaper(DesktopWallpaperAppearance::light, BuiltInWallpaperChoice::user,
                                            stop.get_token());
  // The appearance switches at once; the pictures wait for the next turn.
  EXPECT_FALSE(model().usesDarkDesktopAppearance());
  // Stopped before `waitFor` lets the task go on, so the request arrives after the appearance has
  // switched but before a picture is set.
  stop.request_stop();
  auto result = QCoro::waitFor(std::move(task));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, DesktopWallpaperError::Kind::cancelled);
  EXPECT_TRUE(model().usesDarkDesktopAppearance());
  EXPECT_TRUE(service_->applied.empty());
}

TEST_F(BuiltInWallpaperTest, WithoutAServiceNothingChanges) {
  // Made directly, since `model()` would give it the fake service.
  auto& bare = makeModel();
  auto result =
      QCoro::waitFor(bare.applyBuiltInWallpaper(DesktopWallpaperAppearance::dark, BuiltInWallpaperChoice::user));
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(bare.usesDarkDesktopAppearance());
  bare.setAutomaticallyMatchesSystemWallpaperAppearance(true);
  // The same kind of path ends matching in a model that has a service; here it is left on.
  bare.desktopPicturesDidChange({"/home/user/beach.jpg"});
  EXPECT_TRUE(bare.automaticallyMatchesSystemWallpaperAppearance());
}

}  // namespace
