// The umbrella rule as a table: JMA at 39 % and 40 %, thunder in today's
// text at 10 %, no period in the window, and Apple Weather at 40 %; the
// row's two texts whole at any width that holds the longer.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include "app/info/weather/views/WeatherRainOutlook.h"
#include "app/kit/symbols/SymbolIcons.h"

#include <functional>

using namespace Orvanta;

namespace {

const QTimeZone tokyo("Asia/Tokyo");
const QDateTime morning(QDate(2026, 5, 10), QTime(9, 0), tokyo);

ServerlessWeatherForecast jma(const char* todayText, std::optional<int> chance) {
  JMAForecast forecast;
  forecast.periods.push_back({QDateTime(QDate(2026, 5, 10), QTime(5, 0), tokyo), QStringLiteral("100"), QString::fromUtf8(todayText)});
  if (chance) forecast.precipitationPeriods.push_back({morning.addSecs(-3600), morning.addSecs(6 * 3600), *chance});
  return {forecast};
}

ServerlessWeatherForecast apple(int chance) {
  AppleWeatherForecast forecast;
  forecast.hourly.push_back({morning.addSecs(3600), QStringLiteral("Rain"), QStringLiteral("cloud.rain"), 14, chance});
  forecast.hourly.push_back({morning.addSecs(13 * 3600), QStringLiteral("Rain"), QStringLiteral("cloud.rain"), 14, 90});
  return {forecast};
}

}  // namespace

TEST(WeatherRainOutlook, AdvisesAnUmbrellaFromFortyPercentOrTodaysRain) {
  struct Case {
    const char* name;
    ServerlessWeatherForecast forecast;
    bool recommended;
    QString summary;
  };
  const Case cases[] = {
      {"jma 39", jma("晴れ", 39), false, QStringLiteral("JMA next 12h · 39% max")},
      {"jma 40", jma("晴れ", 40), true, QStringLiteral("JMA next 12h · 40% max")},
      {"jma thunder", jma("くもり所により雷", 10), true, QStringLiteral("JMA rain in today’s forecast · 10% max")},
      {"jma nothing in the window", jma("くもり", std::nullopt), false, QStringLiteral("JMA next 12h · 0% max")},
      {"apple 40", apple(40), true, QStringLiteral("Weather next 12h · 40% max")},  // 13 h on is outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outlook = weatherRainOutlook(c.forecast, morning);
    EXPECT_EQ(outlook.recommended, c.recommended);
    EXPECT_EQ(rainSummaryText(outlook), c.summary);
    WeatherRainOutlookRow row(outlook, DesktopDashboardPalette::darkWallpaper(), 1.5);
    QStringList texts;
    for (auto* label : row.findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      texts.append(label->text());
      EXPECT_EQ(label->font().pixelSize(), 14);  // the 9-point medium style at the scale, as the card's texts
      EXPECT_EQ(label->font().weight(), QFont::Medium);
    }
    EXPECT_EQ(texts, (QStringList{c.recommended ? "Umbrella recommended" : "No umbrella needed", c.summary}));
  }
}

// The umbrella stands at the row's 9-point size, the slash across it at its
// own 15 points; the row reads as one element of both texts.
TEST(WeatherRainOutlook, TheUmbrellaFollowsTheTextSizeAndTheRowIsOneElement) {
  for (const bool recommended : {true, false}) {
    SCOPED_TRACE(recommended);
    const auto outlook = weatherRainOutlook(recommended ? apple(60) : apple(10), morning);
    ASSERT_EQ(outlook.recommended, recommended);
    int smaller = 0;
    for (const double scale : {1.0, 1.5, 2.0}) {
      WeatherRainOutlookRow row(outlook, DesktopDashboardPalette::darkWallpaper(), scale);
      auto* umbrella = row.findChild<QLabel*>(QStringLiteral("umbrella"));
      ASSERT_NE(umbrella, nullptr);
      const int side = umbrella->pixmap().deviceIndependentSize().toSize().width();
      // A struck umbrella is at least as wide as its slash.
      EXPECT_EQ(side, recommended ? scaledSymbolSide(9, scale) : std::max(scaledSymbolSide(9, scale), 12)) << scale;
      EXPECT_GE(side, smaller);
      smaller = side;

      QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(element->text(QAccessible::Name),
                (recommended ? QStringLiteral("Umbrella recommended, ") : QStringLiteral("No umbrella needed, ")) +
                    rainSummaryText(outlook));
      std::function<int(QAccessibleInterface*)> readable = [&](QAccessibleInterface* part) {
        int count = 0;
        for (int index = 0; index < part->childCount(); ++index) {
          QAccessibleInterface* child = part->child(index);
          if (!child->state().invisible) count += 1 + readable(child);
        }
        return count;
      };
      EXPECT_EQ(readable(element), 0);
    }
  }
}

// Each text reads whole: where the row is too narrow for both, the summary
// takes the line under the advice; where it is wide enough, it stands at
// the row's trailing end beside it.
TEST(WeatherRainOutlook, TheSummaryTakesTheLineBelowRatherThanBeingCut) {
  const auto outlook = weatherRainOutlook(apple(51), morning);
  for (const int width : {520, 220}) {
    SCOPED_TRACE(width);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new WeatherRainOutlookRow(outlook, DesktopDashboardPalette::lightWallpaper(), 1.24, &host);
    column->addWidget(row);
    column->addStretch(1);
    host.resize(width, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QLabel* advice = nullptr;
    QLabel* summary = nullptr;
    for (auto* label : row->findChildren<QLabel*>()) {
      if (label->text() == QStringLiteral("Umbrella recommended")) advice = label;
      if (label->text() == rainSummaryText(outlook)) summary = label;
    }
    ASSERT_TRUE(advice && summary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary->width() >= summary->sizeHint().width(); }, 5000));
    EXPECT_GE(advice->width(), advice->sizeHint().width());
    const QRect adviceAt(advice->mapTo(row, QPoint()), advice->size());
    const QRect summaryAt(summary->mapTo(row, QPoint()), summary->size());
    EXPECT_LE(summaryAt.right(), row->width());
    EXPECT_GE(row->height(), summaryAt.bottom());
    if (width == 520) {
      EXPECT_EQ(summaryAt.right(), row->width() - 1);
      EXPECT_LT(summaryAt.top(), adviceAt.bottom());
    } else {
      EXPECT_GT(summaryAt.top(), adviceAt.bottom());
      EXPECT_EQ(summaryAt.left(), adviceAt.left());
    }
  }
}
