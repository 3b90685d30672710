// The data-source disclosure names the forecast service this build reaches
// outside Japan and links its sources page beside the other three, every
// link within the sheet's fixed width; its rows keep their titles whole and
// redraw their symbols when the text size or the appearance changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <functional>
#include <memory>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"
#include "app/shell/settings/AboutSettingsPage.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/EventWait.h"

using namespace Orvanta;

namespace {

QList<QLabel*> named(const QWidget& sheet, const char* name) {
  return sheet.findChildren<QLabel*>(QString::fromLatin1(name));
}

// `check` over a sheet opened over a window at Small, then at Extra Large.
void atSmallAndExtraLarge(const std::function<void(APIUsageDisclosureView&)>& check) {
  QWidget window;
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    applyingAppFontSize(window, size);
    APIUsageDisclosureView sheet(&window);
    sheet.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    check(sheet);
  }
}

}  // namespace

TEST(DataSourcesDisclosure, NamesTheForecastServiceAndFitsItsFourLinks) {
  const QList<APIUsageRow> rows = apiUsageRows();
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(QString::fromUtf8(rows.front().provider), QStringLiteral("JMA in Japan · Apple Weather elsewhere"));
  EXPECT_TRUE(rows.front().detail.contains(QStringLiteral("WeatherKit key"))) << rows.front().detail.toStdString();
  for (const auto& row : rows) EXPECT_TRUE(isKnownSymbol(QString::fromUtf8(row.symbol))) << row.title << ": " << row.symbol;

  atSmallAndExtraLarge([](APIUsageDisclosureView& sheet) {
    QStringList labels;
    for (auto* link : sheet.findChildren<HoverButton*>(QStringLiteral("providerLink"))) {
      labels.append(link->text());
      const int left = link->mapTo(&sheet, QPoint(0, 0)).x();
      EXPECT_TRUE(left >= 0 && left + link->width() <= sheet.width()) << link->text().toStdString();
      EXPECT_GE(link->width(), link->sizeHint().width()) << link->text().toStdString();
      // A link's colour, with no panel under the pointer.
      EXPECT_EQ(link->titleColor(), link->palette().color(QPalette::Link));
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("View JMA terms"), QStringLiteral("View Apple Weather sources"),
                                   QStringLiteral("View NOAA services"), QStringLiteral("View X developer terms")}));
  });
}

// Each row's title keeps one line and its whole width beside the provider,
// which starts on the title's baseline and never overlaps it.
TEST(DataSourcesDisclosure, TitlesKeepOneWholeLineBesideTheirProviders) {
  atSmallAndExtraLarge([](APIUsageDisclosureView& sheet) {
    const auto titles = named(sheet, "apiUsageRowTitle");
    const auto providers = named(sheet, "apiUsageRowProvider");
    ASSERT_EQ(titles.size(), apiUsageRows().size());
    ASSERT_EQ(providers.size(), titles.size());
    for (qsizetype index = 0; index < titles.size(); ++index) {
      const QLabel* title = titles[index];
      const QLabel* provider = providers[index];
      SCOPED_TRACE(title->text().toStdString());
      EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
      EXPECT_LE(title->height(), title->fontMetrics().height() + 1);
      EXPECT_FALSE(title->geometry().intersects(provider->geometry()));
      const int titleBaseline = title->y() + title->contentsRect().top() + title->fontMetrics().ascent();
      const int providerBaseline = provider->y() + provider->contentsRect().top() + provider->fontMetrics().ascent();
      EXPECT_NEAR(titleBaseline, providerBaseline, 1);
      EXPECT_LE(provider->geometry().right(), provider->parentWidget()->contentsRect().right());
      // It wraps only where the line has no room for it.
      const int line = provider->geometry().right() - title->x();
      const int needed = title->fontMetrics().horizontalAdvance(title->text()) + 8 +
                         provider->fontMetrics().horizontalAdvance(provider->text());
      if (needed < line) {
        EXPECT_LE(provider->contentsRect().height(), provider->fontMetrics().height() + 1);
      }
    }
  });
}

// A text-size or appearance switch while the sheet is open leaves its
// symbols as a sheet opened in that state draws them: as large as their
// texts, in the accent of the appearance.
TEST(DataSourcesDisclosure, SymbolsFollowASwitchWhileOpen) {
  QWidget window;
  applyingAppFontSize(window, AppFontSize::standard);
  auto open = std::make_unique<APIUsageDisclosureView>(&window);
  open->show();
  const auto drawn = [](const APIUsageDisclosureView& sheet) {
    QList<std::pair<QSize, QColor>> symbols;
    for (auto* label : named(sheet, "apiUsageSymbol") + named(sheet, "apiUsageRowSymbol")) {
      symbols.append({label->pixmap().deviceIndependentSize().toSize(), OrvantaTest::pictureInk(*label)});
    }
    return symbols;
  };
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    applyingAppFontSize(window, size);
    ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
      SCOPED_TRACE(dark ? "dark" : "light");
      APIUsageDisclosureView fresh(&window);
      fresh.show();
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      const auto expected = drawn(fresh);
      ASSERT_EQ(expected.size(), apiUsageRows().size() + 1);
      EXPECT_EQ(drawn(*open), expected);
      const auto* heading = named(fresh, "apiUsageSymbol").front();
      EXPECT_EQ(expected.front().first.width(), textSymbolSide(heading->font()));
      EXPECT_EQ(expected.front().second, heading->palette().color(QPalette::Highlight));
    }));
  }
  const auto* row = named(*open, "apiUsageRowSymbol").front();
  EXPECT_EQ(row->pixmap().deviceIndependentSize().width(), qRound(16 * appFontScale(window)));
}
