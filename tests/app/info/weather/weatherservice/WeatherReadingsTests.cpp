// The weather service's vocabulary: categories from JMA codes and texts, the
// day category, the precipitation windows of both providers, the
// temperature text and forecast equality.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include "app/info/weather/WeatherService.h"

using namespace Orvanta;

namespace {

// Pins how forecasts are read into categories, rain mentions, precipitation chances and
// temperature text, using small forecasts built in memory. The times come from tokyo(), which
// gives whole hours on Tokyo's calendar, so each test can place a query just inside or just
// outside a day or a window. The fixture holds the default locale steady around each test, since
// the temperature text depends on it.
QDateTime tokyo(int day, int hour) {
  return QDateTime(QDate(2026, 5, day), QTime(hour, 0), QTimeZone("Asia/Tokyo"));
}

class WeatherReadings : public ::testing::Test {
 protected:
  // The default locale is shared by the whole process. Fixing it here keeps the decimal point
  // independent of the machine, and TearDown also undoes the switch to German made in the
  // temperature test.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

}  // namespace

TEST_F(WeatherReadings, CodesAndTextsGiveTheirCategories) {
  using C = JMAWeatherCategory;
  // The whole text must be a number in ASCII digits: a leading plus is accepted, while a space, a
  // letter, Arabic-Indic digits or a value too large for an integer fall back to overcast.
  // Specific codes come before their hundreds: 119, 240 and 450 are thunderstorms although 100,
  // 200 and 400 are clear, overcast and snow.
  const std::pair<const char*, C> codes[] = {
      {"100", C::clear},     {"101", C::partlyCloudy}, {"201", C::partlyCloudy}, {"200", C::overcast},
      {"300", C::rain},      {"313", C::rain},         {"400", C::snow},         {"119", C::thunderstorms},
      {"450", C::thunderstorms}, {"240", C::thunderstorms}, {"500", C::overcast}, {"", C::overcast},
      {"1a0", C::overcast},  {"+100", C::clear},       {"-100", C::overcast},    {"+", C::overcast},
      {"99999999999999999999", C::overcast}, {" 100", C::overcast}, {"\u0661\u0660\u0660", C::overcast}};
  for (const auto& [code, category] : codes) EXPECT_EQ(weatherCategoryForCode(QString::fromUtf8(code)), category) << code;

  // Snow and rain: snow by the weather rule, rain by the precipitation rule.
  EXPECT_EQ(weatherCategoryForText(QStringLiteral("雪か雨")), C::snow);
  EXPECT_EQ(precipitationCategoryForText(QStringLiteral("雪か雨")), C::rain);
  // Thunder outranks the rain named before it, under both rules.
  EXPECT_EQ(weatherCategoryForText(QStringLiteral("雨で雷を伴う")), C::thunderstorms);
  EXPECT_EQ(precipitationCategoryForText(QStringLiteral("雨で雷を伴う")), C::thunderstorms);
  EXPECT_EQ(weatherCategoryForText(QStringLiteral("晴れ")), C::clear);
  EXPECT_EQ(precipitationCategoryForText(QStringLiteral("晴れ")), std::nullopt);
  EXPECT_EQ(weatherCategoryForText(QStringLiteral("くもり")), C::overcast);
  EXPECT_EQ(label(C::partlyCloudy), "Partly cloudy");
}

TEST_F(WeatherReadings, TheDayCategoryReadsOnlyThatTokyoDay) {
  JMAForecast forecast;
  forecast.periods = {{tokyo(10, 17), "100", QStringLiteral("晴れ")},
                      {tokyo(11, 0), "300", QStringLiteral("雨")},
                      {tokyo(12, 0), "300", QStringLiteral("雷雨")}};
  EXPECT_EQ(weatherCategory(forecast, tokyo(10, 8)), std::nullopt);  // clear is not a precipitation
  // The period starts at 00:00 and the query is 23:00, so the calendar day is matched, not the
  // hour.
  EXPECT_EQ(weatherCategory(forecast, tokyo(11, 23)), JMAWeatherCategory::rain);
  // 20:00 UTC on the 11th is the 12th in Tokyo.
  EXPECT_EQ(weatherCategory(forecast, QDateTime(QDate(2026, 5, 11), QTime(20, 0), QTimeZone::utc())),
            JMAWeatherCategory::thunderstorms);
  EXPECT_EQ(weatherCategory(forecast, tokyo(13, 12)), std::nullopt);

  const WeatherForecastService service;
  EXPECT_EQ(service.rainMention(forecast, tokyo(11, 1)), JMARainMention::rain);
  EXPECT_EQ(service.rainMention(forecast, tokyo(12, 1)), JMARainMention::thunder);
  EXPECT_EQ(service.rainMention(forecast, tokyo(10, 20)), std::nullopt);
}

TEST_F(WeatherReadings, PrecipitationWindowsOverlapForJMAAndHoldInstantsForWeatherKit) {
  JMAForecast jma;
  jma.precipitationPeriods = {{tokyo(10, 6), tokyo(10, 12), 30}, {tokyo(10, 12), tokyo(10, 18), 50}};
  // 11:00 to 23:00 touches both periods, and the larger of 30 and 50 wins.
  EXPECT_EQ(maximumPrecipitationProbability(jma, tokyo(10, 11), 12), 50);
  EXPECT_EQ(maximumPrecipitationProbability(jma, tokyo(10, 7), 1), 30);
  // Touching ends do not overlap: this window starts at 18:00, when the last period ends, and the
  // next one ends at 06:00, when the first begins.
  EXPECT_EQ(maximumPrecipitationProbability(jma, tokyo(10, 18), 12), std::nullopt);
  EXPECT_EQ(maximumPrecipitationProbability(jma, tokyo(10, 0), 6), std::nullopt);

  AppleWeatherForecast apple;
  // The hours 00:00 to 03:00 get the chances 10, 20, 30 and 40.
  for (int hour = 0; hour < 4; ++hour) apple.hourly.push_back({tokyo(10, hour), {}, {}, 0, 10 * (hour + 1)});
  EXPECT_EQ(maximumPrecipitationProbability(apple, tokyo(10, 1), 2), 30);  // 01:00 in, 03:00 out
  EXPECT_EQ(maximumPrecipitationProbability(apple, tokyo(10, 5), 2), std::nullopt);
  EXPECT_EQ(WeatherForecastService().maximumPrecipitationProbability(apple, tokyo(10, 0), 12), 40);
}

TEST_F(WeatherReadings, TemperaturesRoundToHalfDegrees) {
  // Halves round away from zero: 12.75 doubles to 25.5, becomes 26 and gives 13, while -2.25
  // doubles to -4.5, becomes -5 and gives -2.5. A small negative such as -0.2 must not print as
  // "-0", and a missing or non-finite value gives a dash.
  const std::pair<std::optional<double>, const char*> cases[] = {
      {12.24, "12°C"},  {12.3, "12.5°C"}, {12.75, "13°C"}, {-0.2, "0°C"}, {-2.25, "-2.5°C"},
      {std::nullopt, "—"}, {std::numeric_limits<double>::infinity(), "—"}, {std::nan(""), "—"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(formattedTemperature(value), QString::fromUtf8(text)) << text;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(formattedTemperature(12.5), QString::fromUtf8("12,5°C"));
}

TEST_F(WeatherReadings, ForecastsOfDifferentProvidersNeverCompareEqual) {
  // Both forecasts are empty, so the provider is the one thing that differs.
  EXPECT_NE(ServerlessWeatherForecast{JMAForecast{}}, ServerlessWeatherForecast{AppleWeatherForecast{}});
  AppleWeatherForecast a;
  a.hourly.push_back({tokyo(10, 1), QStringLiteral("Clear"), QStringLiteral("sun.max"), 10, 0});
  AppleWeatherForecast b = a;
  EXPECT_EQ(ServerlessWeatherForecast{a}, ServerlessWeatherForecast{b});
  b.hourly[0].symbolName = QStringLiteral("moon");
  EXPECT_NE(a, b);
  EXPECT_EQ(message(WeatherServiceError::outsideJMAForecastArea), "JMA forecasts are available for locations in Japan.");
}
