// The forecast panels' choices as tables: which 3-hour and hourly periods
// make today's strip, the day chips' kinds, "TODAY" only first, the area's
// name by language; and the panels' notices when data is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QToolButton>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/hover/ControlHover.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/PointerHover.h"

#include "app/info/weather/WeatherService.h"
#include "app/info/weather/views/WeatherDayDetail.h"
#include "app/info/weather/views/WeatherForecastPanels.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

const QTimeZone& panelTokyo() { return jmaForecastTimeZone(); }

QStringList labelTexts(const QWidget& widget) {
  QStringList texts;
  for (auto* label : widget.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts.append(label->text());
  }
  return texts;
}

}  // namespace

TEST(WeatherForecastPanels, TodaysThreeHourStripStartsHalfAnHourBackAndStopsAtFive) {
  const QDateTime now(QDate(2026, 5, 10), QTime(9, 0), panelTokyo());
  JMAForecast forecast;
  forecast.hourly.push_back({now.addSecs(-31 * 60), QStringLiteral("晴"), 20.0, 0});
  forecast.hourly.push_back({now.addSecs(-29 * 60), QStringLiteral("晴"), 20.0, 0});
  for (int step = 1; step <= 5; ++step) forecast.hourly.push_back({now.addSecs(step * 3600LL), {}, {}, {}});
  forecast.hourly.push_back({QDateTime(QDate(2026, 5, 11), QTime(0, 0), panelTokyo()), {}, {}, {}});
  const auto periods = todayThreeHourPeriods(forecast, now);
  ASSERT_EQ(periods.size(), 5u);  // six qualify
  EXPECT_EQ(periods.front().date, now.addSecs(-29 * 60));

  JMAForecast late;
  late.hourly.push_back({QDateTime(QDate(2026, 5, 11), QTime(0, 0), panelTokyo()), {}, {}, {}});
  EXPECT_TRUE(todayThreeHourPeriods(late, QDateTime(QDate(2026, 5, 10), QTime(23, 0), panelTokyo())).empty());
}

TEST(WeatherForecastPanels, HourlyStripKeepsTheStepInThePlacesZoneAndRollsToTomorrow) {
  const QTimeZone paris("Europe/Paris");
  AppleWeatherForecast forecast;
  for (int hour = 0; hour < 48; ++hour) {
    forecast.hourly.push_back({QDateTime(QDate(2026, 5, 10), QTime(0, 0), paris).addSecs(3600LL * hour), {}, {}, 0, 0});
  }
  struct Case {
    const char* name;
    QTime at;
    WeatherForecastInterval interval;
    std::vector<int> hours;
  };
  for (const auto& c : {Case{"3 hours", QTime(7, 10), WeatherForecastInterval::threeHourly, {9, 12, 15, 18, 21}},
                        Case{"1 hour", QTime(7, 10), WeatherForecastInterval::hourly, {7, 8, 9, 10, 11}},
                        Case{"late, 3 hours", QTime(22, 40), WeatherForecastInterval::threeHourly, {0, 3, 6, 9, 12}}}) {
    const auto kept = todayHourlyPeriods(forecast, QDateTime(QDate(2026, 5, 10), c.at, paris), paris, c.interval);
    std::vector<int> hours;
    for (const auto& period : kept) hours.push_back(period.date.toTimeZone(paris).time().hour());
    EXPECT_EQ(hours, c.hours) << c.name;
  }
}

TEST(WeatherForecastPanels, DayChipsTakeTheirKindFromTextThenCode) {
  struct Case {
    const char* code;
    const char* text;
    const char* symbol;
  };
  for (const auto& c : {Case{"100", "晴れ", "sun.max.fill"}, Case{"101", "", "cloud.sun.fill"},
                        Case{"200", "", "cloud.fill"}, Case{"202", "", "cloud.sun.fill"},
                        Case{"300", "", "cloud.rain.fill"}, Case{"400", "", "cloud.snow.fill"},
                        Case{"119", "", "cloud.bolt.rain.fill"}, Case{"450", "", "cloud.bolt.rain.fill"},
                        Case{"500", "", "cloud.fill"}, Case{"", "", "cloud.fill"}, Case{"x1", "", "cloud.fill"},
                        Case{"+300", "", "cloud.rain.fill"}, Case{"100", "晴れ時々雨で雷を伴う", "cloud.bolt.rain.fill"},
                        Case{"100", "晴れ一時雨", "cloud.rain.fill"}}) {
    const JMAForecastPeriod period{{}, QString::fromUtf8(c.code), QString::fromUtf8(c.text)};
    EXPECT_EQ(weatherSymbolName(jmaDayCategory(period)), c.symbol) << c.code << " " << c.text;
  }
  JMAForecast forecast;
  forecast.areaName = QStringLiteral("東京地方");
  forecast.areaEnglishName = QStringLiteral("Tokyo");
  EXPECT_EQ(localizedAreaName(forecast, {QStringLiteral("ja-JP")}), "東京地方");
  EXPECT_EQ(localizedAreaName(forecast, {QStringLiteral("en-US"), QStringLiteral("ja")}), "Tokyo");
  EXPECT_EQ(localizedAreaName(forecast, {}), "Tokyo");
}

using WeatherPanelWidgets = OrvantaTest::ModelFixture;

TEST_F(WeatherPanelWidgets, ShowTodayOnlyOnTheFirstChipAndTheirNotices) {
  const QDateTime now(QDate(2026, 5, 10), QTime(9, 0), panelTokyo());
  JMAForecast forecast;
  forecast.publishingOffice = QStringLiteral("気象庁");
  forecast.periods = {{now, QStringLiteral("300"), QStringLiteral("雨で雷を伴う")},
                      {now.addDays(1), QStringLiteral("100"), QStringLiteral("晴れ")},
                      {now.addDays(2), QStringLiteral("100"), QStringLiteral("晴れ")}};
  WeatherPanelInputs inputs;
  inputs.now = now;
  inputs.forecastDays = 9;  // more than there are: all of them
  inputs.showsDetails = true;
  std::optional<QDateTime> selected;
  inputs.selectDay = [&](QDateTime date) { selected = date; };
  std::unique_ptr<QWidget> panel(jmaForecastPanel(forecast, inputs, nullptr));
  const auto chips = panel->findChildren<QAbstractButton*>(QStringLiteral("weatherDayChip"));
  ASSERT_EQ(chips.size(), 3);
  EXPECT_TRUE(chips[0]->accessibleName().startsWith("TODAY, "));
  EXPECT_FALSE(chips[1]->accessibleName().startsWith("TODAY"));
  chips[1]->click();
  EXPECT_EQ(selected, now.addDays(1));
  const QStringList texts = labelTexts(*panel);
  EXPECT_TRUE(texts.contains("THUNDERSTORMS POSSIBLE"));
  EXPECT_TRUE(texts.contains("3-hour forecast unavailable"));  // no 3-hour period today
  EXPECT_TRUE(texts.contains("Source: Japan Meteorological Agency · 気象庁"));
  EXPECT_EQ(panel->findChildren<QLabel*>(QStringLiteral("weatherDetailRow")).size(), 3);
  for (auto* row : panel->findChildren<QLabel*>(QStringLiteral("weatherDetailRow"))) {
    EXPECT_FALSE(row->text().startsWith("TODAY"));
  }

  // The hourly interval: loading, then the fallback with Retry after a failure.
  inputs.interval = WeatherForecastInterval::hourly;
  panel.reset(jmaForecastPanel(forecast, inputs, nullptr));
  EXPECT_TRUE(labelTexts(*panel).contains("Loading hourly forecast…"));
  EXPECT_TRUE(labelTexts(*panel).contains("Forecast: JMA"));
  inputs.hourlyFailed = true;
  panel.reset(jmaForecastPanel(forecast, inputs, nullptr));
  EXPECT_NE(panel->findChild<HourlyForecastFallbackNotice*>(), nullptr);
  inputs.hourlyForecast = AppleWeatherForecast{};
  panel.reset(jmaForecastPanel(forecast, inputs, nullptr));
  EXPECT_TRUE(labelTexts(*panel).contains("Hourly: Apple Weather · Daily: JMA"));
}

TEST_F(WeatherPanelWidgets, HeadersTrackByTheirSectionAndTheSourceBadgeIsAFilledCapsule) {
  const QDateTime now(QDate(2026, 5, 10), QTime(9, 0), panelTokyo());
  JMAForecast forecast;
  forecast.periods = {{now, QStringLiteral("100"), QStringLiteral("晴れ")}};
  WeatherPanelInputs inputs;
  inputs.now = now;
  struct Case {
    const char* name;
    WeatherForecastInterval interval;
    const char* todayText;
    const char* trailing;
    double tracking;
  };
  // The whole header line is tracked: its title and its trailing text.
  for (const auto& c : {Case{"3-hour", WeatherForecastInterval::threeHourly, "晴れ", "JMA", 0.45},
                        Case{"3-hour with a notice", WeatherForecastInterval::threeHourly, "雨", "RAIN POSSIBLE", 0.45},
                        Case{"hourly", WeatherForecastInterval::hourly, "晴れ", "Cloudy", 0.35}}) {
    SCOPED_TRACE(c.name);
    inputs.interval = c.interval;
    AppleWeatherForecast hourly;
    hourly.currentCondition = QStringLiteral("Cloudy");
    inputs.hourlyForecast = hourly;
    JMAForecast today = forecast;
    today.periods[0].weatherText = QString::fromUtf8(c.todayText);
    std::unique_ptr<QWidget> panel(jmaForecastPanel(today, inputs, nullptr));
    auto* title = panel->findChild<QLabel*>(QStringLiteral("weatherSectionTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->font().letterSpacing(), c.tracking, 1.0 / 64);  // Qt keeps 1/64 steps
    QLabel* trailing = nullptr;
    for (auto* label : title->parentWidget()->findChildren<QLabel*>()) {
      if (label->text() == QString::fromUtf8(c.trailing)) trailing = label;
    }
    ASSERT_NE(trailing, nullptr);
    EXPECT_NEAR(trailing->font().letterSpacing(), c.tracking, 1.0 / 64);
  }
  inputs.hourlyForecast = AppleWeatherForecast{};

  std::unique_ptr<QWidget> panel(jmaForecastPanel(forecast, inputs, nullptr));
  auto* badge = panel->findChild<QLabel*>(QStringLiteral("weatherSourceBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->font().pixelSize(), 8);
  EXPECT_EQ(badge->font().weight(), QFont::Bold);
  badge->resize(badge->sizeHint());
  QImage picture(badge->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  badge->render(&picture, {}, {}, QWidget::DrawChildren);
  // Round ends: the corner stays clear, the middle of the left edge is filled.
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  EXPECT_GT(qAlpha(picture.pixel(1, picture.height() / 2)), 0);
}

TEST_F(WeatherPanelWidgets, StatusRowsKeepTheSystemCaptionAndTheirFrameAtEveryTextSize) {
  const QDateTime now(QDate(2026, 5, 10), QTime(9, 0), panelTokyo());
  JMAForecast forecast;
  forecast.periods = {{now, QStringLiteral("100"), QStringLiteral("晴れ")}};
  const QFont caption2 = fixedFont(10, QFont::Normal);
  for (const double scale : {0.88, 1.0, 1.36}) {
    SCOPED_TRACE(scale);
    WeatherPanelInputs inputs;
    inputs.now = now;
    inputs.scale = scale;
    for (const auto interval : {WeatherForecastInterval::threeHourly, WeatherForecastInterval::hourly}) {
      inputs.interval = interval;
      std::unique_ptr<QWidget> panel(jmaForecastPanel(forecast, inputs, nullptr));
      auto* row = panel->findChild<QWidget*>(QStringLiteral("weatherStatusRow"));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->accessibleName(), interval == WeatherForecastInterval::hourly ? "Loading hourly forecast…"
                                                                                   : "3-hour forecast unavailable");
      EXPECT_EQ(row->minimumHeight(), 54);
      EXPECT_EQ(row->maximumHeight(), 54);
      for (auto* label : row->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) EXPECT_EQ(label->font().pointSizeF(), caption2.pointSizeF());
      }
    }
  }
  std::unique_ptr<QWidget> dashboardRow(weatherStatusRow(QStringLiteral("Loading local forecast…"),
                                                         QStringLiteral("cloud.sun"), {}, 67, nullptr));
  EXPECT_EQ(dashboardRow->maximumHeight(), 67);
}

// Assistive technology reaches the widget and none of its parts.
static testing::AssertionResult readsAsOneElement(QWidget& widget) {
  for (auto* part : widget.findChildren<QWidget*>()) {
    bool hidden = false;
    for (QWidget* up = part; up && up != &widget; up = up->parentWidget()) hidden = hidden || isHiddenFromAccessibility(*up);
    if (!hidden) return testing::AssertionFailure() << part->metaObject()->className() << " " << part->objectName().toStdString();
  }
  return testing::AssertionSuccess();
}

static const QLabel* labelReading(const QWidget& widget, const QString& text) {
  for (auto* label : widget.findChildren<QLabel*>()) {
    if (label->text() == text) return label;
  }
  return nullptr;
}

static const QLabel* symbolOf(const QWidget& widget) {
  for (auto* label : widget.findChildren<QLabel*>()) {
    if (!label->pixmap().isNull()) return label;
  }
  return nullptr;
}

TEST_F(WeatherPanelWidgets, CellsAndChipsReadAsOneElementAndChipsAreCapsules) {
  const QDateTime now(QDate(2026, 5, 10), QTime(9, 0), panelTokyo());
  JMAForecast jma;
  jma.periods = {{now, QStringLiteral("300"), QStringLiteral("雨で雷を伴う")}};
  jma.hourly = {{now.addSecs(3600), QStringLiteral("晴れ"), 21.0, 30}};
  WeatherPanelInputs inputs;
  inputs.now = now;
  inputs.palette = DesktopDashboardPalette::darkWallpaper();
  std::unique_ptr<QWidget> panel(jmaForecastPanel(jma, inputs, nullptr));
  auto* cell = panel->findChild<QWidget*>(QStringLiteral("weatherStripCell"));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->accessibleName(), QStringList({weatherHourLabel(now.addSecs(3600), panelTokyo()), "晴れ",
                                                 formattedTemperature(21.0), "30%"})
                                        .join(", "));
  auto* jmaChip = panel->findChild<HoverButton*>(QStringLiteral("weatherDayChip"));
  ASSERT_NE(jmaChip, nullptr);
  EXPECT_EQ(jmaChip->accessibleName(), "TODAY, " + localizedLabel(JMAWeatherCategory::thunderstorms));
  EXPECT_TRUE(readsAsOneElement(*cell));
  EXPECT_TRUE(readsAsOneElement(*jmaChip));
  // Only JMA's day label is tracked; under the pointer it turns pure white
  // while the symbol keeps its kind's colour.
  const QLabel* jmaDay = labelReading(*jmaChip, QStringLiteral("TODAY"));
  ASSERT_NE(jmaDay, nullptr);
  EXPECT_GT(jmaDay->font().letterSpacing(), 0);
  const QColor jmaSymbol = OrvantaTest::pictureInk(*symbolOf(*jmaChip));
  OrvantaTest::pointerEnters(*jmaChip);
  EXPECT_EQ(OrvantaTest::textInk(*jmaDay), QColor(Qt::white));
  EXPECT_EQ(OrvantaTest::pictureInk(*symbolOf(*jmaChip)).rgb(), jmaSymbol.rgb());
  OrvantaTest::pointerLeaves(*jmaChip);
  EXPECT_NEAR(OrvantaTest::textInk(*jmaDay).alphaF(), 0.62, 0.005);

  AppleWeatherForecast apple;
  apple.currentTemperatureCelsius = 18;
  apple.currentCondition = QStringLiteral("Drizzle");
  apple.daily = {{now, QStringLiteral("Drizzle"), QStringLiteral("cloud.drizzle"), 19, 11}};
  inputs.placeZone = panelTokyo();
  inputs.showsDetails = true;
  inputs.palette = DesktopDashboardPalette::darkWallpaper();
  panel.reset(appleForecastPanel(apple, inputs, nullptr));
  auto* appleChip = panel->findChild<HoverButton*>(QStringLiteral("weatherDayChip"));
  ASSERT_NE(appleChip, nullptr);
  const QString highLow = formattedTemperature(19) + " / " + formattedTemperature(11);
  EXPECT_EQ(appleChip->accessibleName(), "TODAY, Drizzle, " + highLow);
  EXPECT_TRUE(readsAsOneElement(*appleChip));
  const QLabel* appleDay = labelReading(*appleChip, QStringLiteral("TODAY"));
  const QLabel* appleFigures = labelReading(*appleChip, highLow);
  ASSERT_NE(appleDay, nullptr);
  ASSERT_NE(appleFigures, nullptr);
  EXPECT_EQ(appleDay->font().letterSpacing(), 0);
  // Its symbol and temperatures are the strip's ink: they take the hover too.
  OrvantaTest::pointerEnters(*appleChip);
  for (const QLabel* part : {appleDay, appleFigures}) {
    EXPECT_EQ(OrvantaTest::textInk(*part), QColor(Qt::white)) << part->text().toStdString();
  }
  EXPECT_EQ(OrvantaTest::pictureInk(*symbolOf(*appleChip)).rgb(), QColor(Qt::white).rgb());
  OrvantaTest::pointerLeaves(*appleChip);
  EXPECT_NEAR(OrvantaTest::textInk(*appleFigures).alphaF(), 0.42, 0.005);
  const QString current = formattedTemperature(18) + QStringLiteral(" · Drizzle");
  const QLabel* currentLine = nullptr;
  for (auto* label : panel->findChildren<QLabel*>()) {
    if (label->text() == current) currentLine = label;
  }
  ASSERT_NE(currentLine, nullptr);
  EXPECT_NEAR(currentLine->palette().color(QPalette::WindowText).alphaF(), 0.82, 0.005);

  // Taller than 18 px the ends stay round: a corner square of a 9 px radius
  // would be filled at (3, 3), a capsule's is clear. Out of its strip, whose
  // layout would set its height back.
  const std::unique_ptr<HoverButton> chip(appleChip);
  chip->setParent(nullptr);
  chip->resize(80, 40);
  QImage picture(chip->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  chip->render(&picture, {}, {}, QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(picture.pixel(3, 3)), 0);
  EXPECT_GT(qAlpha(picture.pixel(1, 20)), 0);
  EXPECT_GT(qAlpha(picture.pixel(40, 3)), 0);
}
