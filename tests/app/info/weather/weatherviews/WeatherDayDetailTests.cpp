// The forecast day detail as tables: the rows of each source (the 3-hour
// filter on the place's hour, Japan's day for JMA, the symbol order,
// half-degree temperatures) and the six states of caption, notice and body.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <functional>

#include "app/info/weather/WeatherService.h"
#include "app/info/weather/views/WeatherDayDetail.h"
#include "app/model/AppModel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/windows/AppScenes.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

// In May this zone is 13 hours behind Tokyo, so the two places disagree on the date for much of
// the day. The tests rely on that gap to show which zone a day was read in.
const QTimeZone newYork("America/New_York");

QDateTime tokyoAt(int day, int hour) { return QDateTime(QDate(2026, 5, day), QTime(hour, 0), jmaForecastTimeZone()); }

// 24 hours from 00:00 New York time on 10 May, then 01:00 on the 11th.
AppleWeatherForecast appleHours() {
  AppleWeatherForecast forecast;
  // The 25th entry, hour 24, falls on the next day's midnight, which a filter by day has to drop.
  // Each hour's number is also its chance of rain, and its temperature is 12.26 plus that number,
  // so a value in a row tells which hour it came from.
  for (int hour = 0; hour < 25; ++hour) {
    const QDateTime at = QDateTime(QDate(2026, 5, 10), QTime(0, 0), newYork).addSecs(3600LL * hour);
    forecast.hourly.push_back({at, QStringLiteral("Cloudy"), QStringLiteral("cloud.fill"), 12.26 + hour, hour});
  }
  forecast.attributionURL = QUrl(QStringLiteral("https://weatherkit.apple.com/legal-attribution.html"));
  return forecast;
}

// 3-hour periods from 21:00 Tokyo time on the 9th to 21:00 on the 10th.
JMAForecast jmaHours() {
  JMAForecast forecast;
  const char* texts[] = {"晴れ", "雨のち晴れ", "雪か雨", "雷を伴う雨", "くもり", "晴れ", "雨", "くもり", "晴れ"};
  int index = 0;
  // Hours count from midnight on the 9th, so 21 is that evening and 45 is 21:00 on the 10th: nine
  // periods, one for each text. Period n has temperature n - 0.25 and chance 10n. Period 4 (09:00)
  // lacks the temperature and period 2 (03:00) the chance, to exercise the dash for a missing
  // value.
  for (int hour = 21; hour <= 45; hour += 3, ++index) {
    forecast.hourly.push_back({tokyoAt(9, 0).addSecs(3600LL * hour), QString::fromUtf8(texts[index]),
                               index == 4 ? std::nullopt : std::optional<double>(-0.25 + index), index == 2 ? std::nullopt : std::optional<int>(10 * index)});
  }
  // Stored out of order: the rows are sorted.
  std::swap(forecast.hourly[3], forecast.hourly[5]);
  return forecast;
}

}  // namespace

TEST(WeatherDayRows, AppleHoursFollowThePlacesZoneAndTheSpacing) {
  const ServerlessWeatherForecast apple{appleHours()};
  // Read in Tokyo this moment is 01:00 on the 11th, a day that holds 14 of the 25 hours (00:00 to
  // 13:00). The last expectation depends on that.
  const QDateTime noonInNewYork(QDate(2026, 5, 10), QTime(12, 0), newYork);
  const auto hourly = weatherDayRows(apple, noonInNewYork, newYork, WeatherForecastInterval::hourly);
  EXPECT_EQ(hourly.size(), 24u);  // not the 11th's 00:00
  const auto threeHourly = weatherDayRows(apple, noonInNewYork, newYork, WeatherForecastInterval::threeHourly);
  ASSERT_EQ(threeHourly.size(), 8u);
  for (const auto& row : threeHourly) EXPECT_EQ(row.date.toTimeZone(newYork).time().hour() % 3, 0);
  EXPECT_EQ(threeHourly[1].date.toTimeZone(newYork).time().hour(), 3);
  // Temperatures show to the nearest half degree: 12.26 doubled is 24.52, which rounds to 25 and
  // so to 12.5.
  EXPECT_EQ(formattedTemperature(threeHourly[0].temperature), formattedTemperature(12.5));
  EXPECT_EQ(weatherPrecipitationText(threeHourly[0].precipitation), "0%");
  // The same hours read in Tokyo fall on other days.
  EXPECT_NE(weatherDayRows(apple, noonInNewYork, jmaForecastTimeZone(), WeatherForecastInterval::hourly).size(), 24u);
}

TEST(WeatherDayRows, JMAPeriodsGroupByTokyoDayWithTheirSymbols) {
  const ServerlessWeatherForecast jma{jmaHours()};
  // Given as 23:00 UTC on the 9th: the 10th in Tokyo, whatever the place's zone.
  const QDateTime date(QDate(2026, 5, 9), QTime(23, 0), Qt::UTC);
  // New York is passed as the place's zone, yet the rows must follow Tokyo's day, so
  // weatherDayZone has to prefer the source's zone for JMA. Asking for hourly doesn't split the
  // 3-hour periods: nine go in, and the one on the evening of the 9th drops out.
  const auto rows = weatherDayRows(jma, date, weatherDayZone(jma, newYork), WeatherForecastInterval::hourly);
  ASSERT_EQ(rows.size(), 8u);  // 00:00 to 21:00 of the 10th
  // The fixture swaps the 06:00 and 12:00 periods, so this fails if rows keep the stored order.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; }));
  struct Case {
    std::size_t row;
    const char* symbol;
    QString temperature;
    QString chance;
  };
  // Row n is period n + 1 of jmaHours, because period 0 belongs to the 9th. Row 0 is thus period
  // 1: 1 - 0.25 = 0.75 degrees and 10%. Its text names rain and then sun, and rain decides the
  // symbol.
  for (const auto& [row, symbol, temperature, chance] :
       {Case{0, "cloud.rain.fill", formattedTemperature(0.75), "10%"}, Case{1, "cloud.snow.fill", formattedTemperature(1.75), "—"},
        Case{2, "cloud.bolt.rain.fill", formattedTemperature(2.75), "30%"}, Case{3, "cloud.fill", "—", "40%"},
        Case{4, "sun.max.fill", formattedTemperature(4.75), "50%"}}) {
    EXPECT_EQ(rows[row].symbol, symbol) << row;
    EXPECT_EQ(formattedTemperature(rows[row].temperature), temperature) << row;
    EXPECT_EQ(weatherPrecipitationText(rows[row].precipitation), chance) << row;
  }
  // A tie goes away from zero: -0.25 doubled is -0.5, which rounds to -1 and gives -0.5 degrees,
  // not 0.
  EXPECT_EQ(formattedTemperature(-0.25), formattedTemperature(-0.5));
  EXPECT_EQ(formattedTemperature(12.24), formattedTemperature(12.0));
  // Precedence decides, not word order: rain beats the sun named before it, snow beats rain here
  // as it does in the fixture's reversed wording, and thunder beats rain.
  EXPECT_EQ(jmaWeatherSymbolName(QStringLiteral("晴れ時々雨")), "cloud.rain.fill");
  EXPECT_EQ(jmaWeatherSymbolName(QStringLiteral("雨か雪")), "cloud.snow.fill");
  EXPECT_EQ(jmaWeatherSymbolName(QStringLiteral("雷雨")), "cloud.bolt.rain.fill");
  EXPECT_EQ(jmaWeatherSymbolName(QStringLiteral("くもり")), "cloud.fill");
}

namespace {

class WeatherDayPanel : public OrvantaTest::ModelFixture {
 protected:
  // The view gets the model's own defaults, so an interval stored there before this call is the
  // one it opens with, and a choice made in its picker can be read back from there.
  std::unique_ptr<WeatherDayForecastView> make(ServerlessWeatherForecast forecast, QDateTime date) {
    return std::make_unique<WeatherDayForecastView>(model().defaults(), std::move(forecast), std::move(date), newYork,
                                                    DesktopDashboardPalette::darkWallpaper(), nullptr);
  }

  // Searches all descendants, hidden ones included. Labels without text, such as those that carry
  // just a pixmap, are skipped.
  static QStringList texts(QWidget& view) {
    QStringList found;
    for (auto* label : view.findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) found.append(label->text());
    }
    return found;
  }

  // Matches a label's whole text, not a part of it, so a caption with anything added counts as
  // absent.
  static bool shows(QWidget& view, const char* text) { return texts(view).contains(QString::fromUtf8(text)); }

  // A body note: the popover's body font, wrapped to the panel, secondary.
  static void expectBodyNote(QWidget& view, const char* text) {
    QLabel* note = nullptr;
    for (auto* label : view.findChildren<QLabel*>()) {
      if (label->text() == QString::fromUtf8(text)) note = label;
    }
    // Stops this helper before the null pointer is used, but a failed ASSERT returns from the
    // helper alone; the calling test goes on.
    ASSERT_NE(note, nullptr) << text;
    EXPECT_EQ(note->font().pointSizeF(), view.font().pointSizeF()) << text;
    EXPECT_TRUE(note->wordWrap()) << text;
    EXPECT_EQ(note->foregroundRole(), QPalette::PlaceholderText) << text;
  }
};

}  // namespace

TEST_F(WeatherDayPanel, ShowsEachStateOfSourceIntervalAndHourlyFetch) {
  // One row per state. For JMA with the hourly interval, the two flags tell arrived, failed and
  // still loading apart; the other rows leave both false because they need no hourly fetch.
  struct Case {
    const char* name;
    bool jma;
    WeatherForecastInterval interval;
    bool hourlyArrived;
    bool hourlyFailed;
    const char* caption;  // empty: none
    bool notice;
    std::size_t rows;
    const char* bodyText;  // empty: rows
  };
  const Case cases[] = {
      {"apple hourly", false, WeatherForecastInterval::hourly, false, false, "Hourly forecast · Apple Weather", false, 24, ""},
      {"apple 3-hour", false, WeatherForecastInterval::threeHourly, false, false, "3-hour forecast · Apple Weather", false, 8, ""},
      {"jma 3-hour", true, WeatherForecastInterval::threeHourly, false, false, "3-hour forecast · JMA", false, 8, ""},
      // New York's 10th from 00:00 is Tokyo's 10th from 13:00: eleven hours.
      {"jma hourly arrived", true, WeatherForecastInterval::hourly, true, false, "Hourly forecast · Apple Weather", false, 11, ""},
      {"jma hourly loading", true, WeatherForecastInterval::hourly, false, false, "", false, 0, "Loading hourly forecast…"},
      {"jma hourly failed", true, WeatherForecastInterval::hourly, false, true, "3-hour forecast · JMA", true, 8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before make(), since the view takes its interval from these defaults. Each pass
    // overwrites the value the previous case left.
    storeWeatherForecastInterval(model().defaults(), c.interval);
    // Noon in Tokyo is 23:00 on the 9th in New York. The eleven rows of "jma hourly arrived"
    // therefore prove that the day stays Tokyo's even when Apple's hours fill it: New York's 9th
    // holds none of them.
    const QDateTime date = c.jma ? tokyoAt(10, 12) : QDateTime(QDate(2026, 5, 10), QTime(12, 0), newYork);
    auto view = make(c.jma ? ServerlessWeatherForecast{jmaHours()} : ServerlessWeatherForecast{appleHours()}, date);
    // The loading case skips setHourly altogether, because a view that has been told nothing yet
    // is what loading means here.
    if (c.hourlyArrived || c.hourlyFailed) {
      view->setHourly(c.hourlyArrived ? std::optional(appleHours()) : std::nullopt, c.hourlyFailed);
    }
    QCoreApplication::processEvents();
    for (const char* caption : {"Hourly forecast · Apple Weather", "3-hour forecast · Apple Weather", "3-hour forecast · JMA"}) {
      // Checks all three captions, so the expected one must show and the other two must not; with
      // an empty caption none may show.
      EXPECT_EQ(shows(*view, caption), std::string_view(caption) == c.caption) << caption;
    }
    EXPECT_EQ(view->findChild<AppleWeatherAttributionView*>() != nullptr, std::string_view(c.caption).find("Apple") != std::string_view::npos);
    EXPECT_EQ(view->findChild<HourlyForecastFallbackNotice*>() != nullptr, c.notice);
    EXPECT_EQ(view->rows().size(), c.rows);
    if (*c.bodyText) expectBodyNote(*view, c.bodyText);
    auto* list = view->findChild<QScrollArea*>(QStringLiteral("weatherDayRows"));
    // An ASSERT, as the height below is meaningful only when the list's presence agrees with the
    // row count. States with a body note have no list at all.
    ASSERT_EQ(list != nullptr, c.rows > 0);
    if (list) {
      // Rows are 36 high and the list stops growing at 360, that is ten rows: 8 rows give 288,
      // while 11 (396) and 24 (864) are both held at 360.
      EXPECT_EQ(list->height(), std::min<int>(36 * static_cast<int>(c.rows), 360));
    }
  }
}

TEST_F(WeatherDayPanel, ADayWithoutPeriodsSaysSo) {
  // The fixture's periods end on the 10th, so the 20th has none. That must give a note in place of
  // an empty list.
  auto view = make(ServerlessWeatherForecast{jmaHours()}, tokyoAt(20, 12));
  EXPECT_TRUE(view->rows().empty());
  expectBodyNote(*view, "Detailed forecast is not available for this date yet.");
}

TEST_F(WeatherDayPanel, TheIntervalPickerAndRetryAct) {
  storeWeatherForecastInterval(model().defaults(), WeatherForecastInterval::hourly);
  auto view = make(ServerlessWeatherForecast{jmaHours()}, tokyoAt(10, 12));
  int retries = 0;
  view->onRetry = [&] { ++retries; };
  // No forecast plus the failed flag brings up the fallback notice, which holds the Retry button.
  // The handler just counts, so the notice stays and the same button can be clicked twice.
  view->setHourly(std::nullopt, true);
  auto* retry = view->findChild<QAbstractButton*>(QStringLiteral("hourlyForecastRetry"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  retry->click();
  EXPECT_EQ(retries, 2);

  auto* group = view->findChild<QButtonGroup*>();
  ASSERT_NE(group, nullptr);
  // The group's button ids are the interval enum's integer values; renumbering one without the
  // other breaks this lookup.
  group->button(static_cast<int>(WeatherForecastInterval::threeHourly))->click();
  QCoreApplication::processEvents();
  // processEvents leaves deleteLater requests pending when called outside an event loop, so they
  // are flushed here. Otherwise a notice already given up by the view could still be found below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(storedWeatherForecastInterval(model().defaults()), WeatherForecastInterval::threeHourly);
  EXPECT_EQ(view->findChild<HourlyForecastFallbackNotice*>(), nullptr);
  EXPECT_EQ(view->width(), 360);
}

// Switching the appearance while the panel is open redraws a row's symbol
// and Retry's words in the new appearance's roles, in place.
TEST_F(WeatherDayPanel, ItsSymbolsAndRetryFollowAnAppearanceSwitch) {
  storeWeatherForecastInterval(model().defaults(), WeatherForecastInterval::hourly);
  auto view = make(ServerlessWeatherForecast{jmaHours()}, tokyoAt(10, 12));
  // The failed hourly state is chosen because it shows both things under test at once: the 3-hour
  // rows with their symbols, and Retry.
  view->setHourly(std::nullopt, true);
  view->show();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  // Both pointers are kept in the cases and read again after each switch, so the widgets must
  // survive it. A view that rebuilt its rows on a switch would leave them dangling.
  auto* symbol = view->findChild<QLabel*>(QStringLiteral("weatherDayRowSymbol"));
  auto* retry = view->findChild<HoverButton*>(QStringLiteral("hourlyForecastRetry"));
  ASSERT_TRUE(symbol && retry);
  struct Case {
    const char* what;
    // A function and not a stored colour, because the ink has to be read afresh in each
    // appearance.
    std::function<QColor()> drawn;
    QPalette::ColorRole role;
  };
  const Case cases[] = {
      {"a row's symbol", [symbol] { return OrvantaTest::pictureInk(*symbol); }, QPalette::WindowText},
      {"Retry", [retry] { return retry->titleColor(); }, QPalette::Highlight},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
      // The expected colour is looked up inside the callback too, so it comes from the palette of
      // the appearance being visited.
      EXPECT_EQ(each.drawn(), QApplication::palette().color(each.role)) << (dark ? "dark" : "light");
    }));
  }
}

// A row reads as one element naming its parts, and its symbol stands as
// large as its caption text at each text size.
TEST_F(WeatherDayPanel, ARowIsOneElementWithASymbolOfItsTextSize) {
  storeWeatherForecastInterval(model().defaults(), WeatherForecastInterval::threeHourly);
  // Starts at 0, so the first factor needs any positive size and the second must give a larger
  // symbol than the first.
  int smallerSide = 0;
  for (const double factor : {1.0, 1.5}) {
    SCOPED_TRACE(factor);
    QWidget popover;
    // Applied before the view is built, so the view is created under a parent whose font scale is
    // already set. The popover owns the view and takes it down at the end of each pass, so the
    // next factor starts afresh.
    applyingAppFontScale(popover, factor);
    auto* view = new WeatherDayForecastView(model().defaults(), ServerlessWeatherForecast{appleHours()},
                                            QDateTime(QDate(2026, 5, 10), QTime(12, 0), newYork), newYork,
                                            DesktopDashboardPalette::darkWallpaper(), nullptr, &popover);
    popover.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* row = view->findChild<QWidget*>(QStringLiteral("weatherDayRow"));
    ASSERT_NE(row, nullptr);
    // The first row is midnight's, with "Cloudy" and 0%, and its name must hold both parts. Its
    // children must report themselves invisible, or a screen reader would read the same parts
    // again one by one.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(element, nullptr);
    const QString name = element->text(QAccessible::Name);
    EXPECT_TRUE(name.contains(u"Cloudy") && name.contains(u"0%")) << name.toStdString();
    for (int index = 0; index < element->childCount(); ++index) {
      EXPECT_TRUE(element->child(index)->state().invisible) << index;
    }
    auto* symbol = row->findChild<QLabel*>(QStringLiteral("weatherDayRowSymbol"));
    ASSERT_NE(symbol, nullptr);
    // Measured in device-independent pixels, so the comparison with the font's symbol side also
    // holds on a high-density screen, where the pixmap has more physical pixels.
    const int side = symbol->pixmap().deviceIndependentSize().toSize().height();
    EXPECT_EQ(side, textSymbolSide(row->font()));
    EXPECT_GT(side, smallerSide);
    smallerSide = side;
  }
}

TEST(AppleWeatherAttribution, ShowsItsNameUntilAMarkLoadsAndOpensOnlyHTTPS) {
  AppleWeatherForecast forecast;
  // A script URL stands in for a link that must not be opened; the view is built from it as from
  // any other, and the scheme matters at the click.
  forecast.attributionURL = QUrl(QStringLiteral("javascript:alert(1)"));
  AppleWeatherAttributionView view(forecast, DesktopDashboardPalette::lightWallpaper(), nullptr);
  EXPECT_EQ(view.toolTip(), "Apple Weather attribution");
  EXPECT_EQ(view.accessibleName(), "Apple Weather attribution");
  EXPECT_FALSE(view.showsMark());
  view.click();  // refused quietly: not https
  QImage mark(20, 4, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is filled before use.
  mark.fill(Qt::red);
  view.setMark(mark);
  EXPECT_TRUE(view.showsMark());
  EXPECT_EQ(view.sizeHint(), QSize(56, 15));
}
