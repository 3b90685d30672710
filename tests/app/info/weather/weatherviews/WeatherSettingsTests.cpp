// The weather module's settings content: the forecast lengths as a stored
// choice and the location controls driving the model's search; and the
// forecast interval picker the card and the day detail show.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/info/weather/WeatherForecastInterval.h"
#include "app/info/weather/views/WeatherSettings.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

class ScriptedPlaceSearch final : public WeatherLocationSearching {
 public:
  QCoro::Task<WeatherLocationLookup> searchLocation(QString query) override {
    queries.append(query);
    co_return WeatherLocation{QStringLiteral("Kyoto, Japan"), 35.02, 135.75, QStringLiteral("Asia/Tokyo"),
                              QStringLiteral("JP")};
  }
  QStringList queries;
};

class WeatherSettingsContent : public OrvantaTest::ModelFixture {
 protected:
  void TearDown() override {
    content.reset();
    ModelFixture::TearDown();
  }

  QWidget& build() {
    content.reset(weatherSettings(model(), nullptr));
    return *content;
  }

  QList<QAbstractButton*> segmentsOf(const char* name) {
    auto* row = content->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(row, nullptr) << name;
    return row ? row->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
  }

  std::unique_ptr<QWidget> content;
};

}  // namespace

TEST_F(WeatherSettingsContent, OffersTwoToFiveDaysAndStoresTheChoice) {
  build();
  const auto lengths = segmentsOf("weatherForecastDays");
  QStringList titles;
  for (auto* button : lengths) titles.append(button->text());
  EXPECT_EQ(titles, (QStringList{"2 days", "3 days", "4 days", "5 days"}));
  int configured = 0;
  model().desktopMonitorConfigurationHandler = [&configured] { ++configured; };
  lengths[2]->click();
  EXPECT_EQ(model().weatherForecastDays(), 4);
  EXPECT_EQ(store().integer("weatherForecastDays"), 4);
  EXPECT_EQ(configured, 1);
  model().setWeatherForecastDays(2);
  EXPECT_TRUE(lengths[0]->isChecked());
}

TEST_F(WeatherSettingsContent, TheIntervalPickerOffersBothIntervalsAndStoresTheChoice) {
  content.reset(weatherForecastIntervalPicker(store(), nullptr));
  const auto intervals = content->findChildren<QAbstractButton*>();
  ASSERT_EQ(intervals.size(), 2);
  EXPECT_EQ(intervals[0]->text(), "1 hour");
  EXPECT_TRUE(intervals[1]->isChecked());  // nothing stored: three hours
  intervals[0]->click();
  EXPECT_EQ(storedWeatherForecastInterval(store()), WeatherForecastInterval::hourly);
  store().set(QString::fromLatin1(weatherForecastIntervalKey), std::int64_t{2});
  EXPECT_EQ(storedWeatherForecastInterval(store()), WeatherForecastInterval::threeHourly);
}

// The day detail's picker and the card's are bound to one setting: a choice
// in either shows in both.
TEST_F(WeatherSettingsContent, AnIntervalChosenInOnePickerShowsInEveryOther) {
  content.reset(weatherForecastIntervalPicker(store(), nullptr));
  // The dashboard's painted segments, padded as its header draws them.
  const PaintedBoxLook look{.text = Qt::white, .padding = QMargins(7, 1, 7, 1)};
  std::unique_ptr<QWidget> other(weatherForecastIntervalPicker(store(), nullptr, &look));
  EXPECT_EQ(other->width(), 120);
  int wanted = 0;
  for (auto* button : other->findChildren<QAbstractButton*>()) wanted += button->sizeHint().width();
  EXPECT_LE(wanted, 120);  // both labels fit the frame
  const auto here = content->findChildren<QAbstractButton*>();
  const auto there = other->findChildren<QAbstractButton*>();
  ASSERT_EQ(there.size(), 2);
  there[0]->click();
  EXPECT_TRUE(here[0]->isChecked());
  here[1]->click();
  EXPECT_TRUE(there[1]->isChecked());
  EXPECT_EQ(storedWeatherForecastInterval(store()), WeatherForecastInterval::threeHourly);
}

// The interval picker is at the mini control size, 9 points at the
// standard text size, in the day detail and in a card alike: it grows
// and shrinks with the window's text size, switched while shown as when
// built at that size, and its two segments share its frame, each label
// whole within its half.
TEST_F(WeatherSettingsContent, TheIntervalPickerFollowsTheTextSizeWhileShown) {
  QWidget window;
  followingAppFontSize(window, model());
  auto* column = new QVBoxLayout(&window);
  column->addWidget(weatherForecastIntervalPicker(store(), &window));
  // The card's segments: outlined and padded as its header draws them.
  const PaintedBoxLook look{.text = Qt::white, .border = Qt::gray, .padding = QMargins(7, 1, 7, 1)};
  column->addWidget(weatherForecastIntervalPicker(store(), &window, &look));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto pickers = window.findChildren<QWidget*>("weatherForecastInterval");
  ASSERT_EQ(pickers.size(), 2);
  for (const auto size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    const std::string at = rawValueString(size).toStdString();
    model().setAppFontSize(size);
    QWidget fresh;
    applyingAppFontSize(fresh, size);
    std::unique_ptr<QWidget> detailBuilt(weatherForecastIntervalPicker(store(), &fresh));
    std::unique_ptr<QWidget> cardBuilt(weatherForecastIntervalPicker(store(), &fresh, &look));
    for (const auto& [shown, built] : {std::pair{pickers[0], detailBuilt.get()}, std::pair{pickers[1], cardBuilt.get()}}) {
      const auto segments = shown->findChildren<QAbstractButton*>();
      const auto freshSegments = built->findChildren<QAbstractButton*>();
      ASSERT_EQ(segments.size(), 2) << at;
      EXPECT_EQ(shown->width(), 120) << at;
      for (int index = 0; index < 2; ++index) {
        QAbstractButton* segment = segments[index];
        EXPECT_NEAR(segment->font().pointSizeF(), scaledFont(9, size, QFont::Normal).pointSizeF(), 0.01) << at;
        EXPECT_EQ(segment->sizeHint(), freshSegments[index]->sizeHint()) << at;
        // The segments share the frame; each label fits its half inside the outline.
        EXPECT_EQ(segment->width(), 60) << at;
        EXPECT_LE(segment->fontMetrics().horizontalAdvance(segment->text()) + 2, segment->width()) << at;
      }
    }
  }
}

TEST_F(WeatherSettingsContent, SetSearchesTheTypedPlaceOnceAndShowsIt) {
  ScriptedPlaceSearch search;
  model().weatherClient = &search;
  build();
  auto* query = content->findChild<QLineEdit*>("weatherLocationQuery");
  auto* set = content->findChild<QPushButton*>("setWeatherLocation");
  auto* name = content->findChild<QLabel*>("weatherLocationName");
  ASSERT_TRUE(query && set && name);
  query->setText(QStringLiteral(" K "));
  EXPECT_FALSE(set->isEnabled());  // one character after trimming
  query->setText(QStringLiteral("京都"));
  EXPECT_TRUE(set->isEnabled());  // two characters as the user sees them
  query->setText(QStringLiteral("Kyoto"));
  EXPECT_TRUE(search.queries.isEmpty());  // typing alone never searches
  set->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isUpdatingWeatherLocation() && !search.queries.isEmpty(); }, 5000));
  EXPECT_EQ(search.queries, QStringList{"Kyoto"});
  EXPECT_EQ(name->text(), "Kyoto, Japan");
  EXPECT_EQ(store().string("weatherLocationName"), "Kyoto, Japan");
  EXPECT_EQ(store().string("weatherTimeZoneIdentifier"), "Asia/Tokyo");
  model().weatherClient = nullptr;
}

TEST_F(WeatherSettingsContent, UseCurrentLocationDrawsTheIconSetsLocationSymbol) {
  // Whatever icon theme the desktop has, or none.
  QIcon::setThemeName(QStringLiteral("no-such-theme"));
  build();
  auto* useCurrent = content->findChild<QPushButton*>("useCurrentWeatherLocation");
  ASSERT_NE(useCurrent, nullptr);
  EXPECT_FALSE(useCurrent->icon().isNull());
  EXPECT_FALSE(useCurrent->icon().pixmap(16, 16).isNull());
}
