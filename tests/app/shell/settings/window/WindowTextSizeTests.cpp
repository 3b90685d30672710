// The settings window and a module's documentation window take the text
// size as the scenes open them: the body text, the text styles relative to
// it and the documentation's symbols, and they follow a change of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include "SettingsFixture.h"
#include "app/kit/windows/AppScenes.h"
#include "app/shell/settings/SettingsView.h"

using namespace Orvanta;

using WindowTextSize = OrvantaTest::SettingsFixture;

TEST_F(WindowTextSize, TextStylesAndSymbolsKeepTheirFactorsAtEveryTextSize) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  const double body = QApplication::font().pointSizeF();
  ASSERT_GT(body, 0);
  model().setAppFontSize(AppFontSize::extraLarge);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  auto* header = settings->findChild<QWidget*>(QStringLiteral("sectionHeader"));
  ASSERT_NE(header, nullptr);
  auto* caption = header->findChild<QLabel*>(QStringLiteral("text"));
  ASSERT_NE(caption, nullptr);
  EXPECT_NEAR(settings->font().pointSizeF(), body * 1.36, 0.01);
  // A section header is the caption style: 0.85 of the body text.
  EXPECT_NEAR(caption->font().pointSizeF(), body * 1.36 * 0.85, 0.01);

  auto* documentation = scenes.openWindow(AppScene::moduleDocumentation, DesktopModule::clock);
  ASSERT_NE(documentation, nullptr);
  auto* symbol = documentation->findChild<QLabel*>(QStringLiteral("documentSymbol"));
  ASSERT_NE(symbol, nullptr);
  // The symbol is 32 points at the text size, in its 54-point tile.
  EXPECT_EQ(symbol->pixmap().width(), 44);
  EXPECT_EQ(symbol->size(), QSize(54, 54));

  model().setAppFontSize(AppFontSize::small);
  EXPECT_NEAR(caption->font().pointSizeF(), body * 0.88 * 0.85, 0.01);
  EXPECT_EQ(symbol->pixmap().width(), 28);
  model().setAppFontSize(AppFontSize::standard);
  EXPECT_NEAR(caption->font().pointSizeF(), body * 0.85, 0.01);
  EXPECT_EQ(symbol->pixmap().width(), 32);
}

// The search's results are made as the query is typed: at the window's text
// size, and following a change of it while they show.
TEST_F(WindowTextSize, SearchResultsTakeAndFollowTheTextSize) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  const double body = QApplication::font().pointSizeF();
  model().setAppFontSize(AppFontSize::extraLarge);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  auto* field = settings->findChild<QLineEdit*>(QStringLiteral("settingsSearchField"));
  auto* results = settings->findChild<QWidget*>(QStringLiteral("settingsSearchResults"));
  ASSERT_TRUE(field && results);
  const auto rowSizes = [&] {
    QList<double> sizes;
    for (auto* row : results->findChildren<QPushButton*>()) sizes.append(row->font().pointSizeF());
    return sizes;
  };
  QTest::keyClicks(field, QStringLiteral("wallpaper"));
  ASSERT_FALSE(rowSizes().isEmpty());
  for (const double size : rowSizes()) EXPECT_NEAR(size, body * 1.36, 0.01);
  model().setAppFontSize(AppFontSize::small);
  for (const double size : rowSizes()) EXPECT_NEAR(size, body * 0.88, 0.01);
  // The empty result's caption: 0.85 of the body text.
  QTest::keyClicks(field, QStringLiteral("zzzz"));
  auto* none = results->findChild<QLabel*>();
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->text().startsWith(QStringLiteral("No settings found")));
  EXPECT_NEAR(none->font().pointSizeF(), body * 0.88 * 0.85, 0.01);
  model().setAppFontSize(AppFontSize::standard);
}
