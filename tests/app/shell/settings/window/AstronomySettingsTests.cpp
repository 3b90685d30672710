// Settings → Tides and → Moon through the module settings page: the location
// note in both, the navigation warning only for the tides.
#include <gtest/gtest.h>

#include <QLabel>

#include "SettingsFixture.h"
#include "app/shell/settings/ModuleSettingsContent.h"

using namespace Orvanta;

using AstronomySettings = OrvantaTest::SettingsFixture;

TEST_F(AstronomySettings, TidesWarnAgainstNavigationAndBothNameTheirPlace) {
  auto texts = [this](DesktopModule module) {
    std::unique_ptr<QWidget> content(moduleSettingsContent(module, state(), nullptr));
    QStringList shown;
    for (auto* label : content->findChildren<QLabel*>()) shown << label->text();
    return shown.join(u'\n');
  };
  const QString tides = texts(DesktopModule::tides);
  const QString moon = texts(DesktopModule::moon);
  for (const QString& text : {tides, moon}) {
    EXPECT_TRUE(text.contains(QStringLiteral("Uses the location configured under Modules → Local weather."))) << text.toStdString();
  }
  EXPECT_TRUE(tides.contains(QStringLiteral("must not be used for navigation")));
  EXPECT_FALSE(moon.contains(QStringLiteral("navigation")));
}
