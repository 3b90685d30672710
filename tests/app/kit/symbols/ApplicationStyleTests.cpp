// The application's style: a menu bar's overflow button shows a kit symbol,
// and making the bar reads no picture file (the toolkit's reader would load
// every picture plugin on the GUI thread to ask which one reads it).
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kit/symbols/ApplicationStyle.h"

namespace {

bool picturePluginsLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

}  // namespace

TEST(ApplicationStyle, AMenuBarsOverflowButtonShowsASymbolAndLoadsNoPicturePlugin) {
  if (picturePluginsLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the picture plugins";
  Orvanta::installApplicationStyle();
  QMenuBar bar;
  bar.addMenu(QStringLiteral("File"));
  EXPECT_FALSE(picturePluginsLoaded());
  const auto* overflow = bar.findChild<QToolButton*>();
  ASSERT_NE(overflow, nullptr);
  EXPECT_FALSE(overflow->icon().isNull());
}
