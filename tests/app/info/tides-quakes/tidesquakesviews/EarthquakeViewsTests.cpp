// The earthquake card on a manual clock over the loopback server (its
// refreshes, states and rows) and the map window's content.
#include <gtest/gtest.h>

#include <optional>
#include <vector>


#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>
#include <QWheelEvent>

#include <unicode/locid.h>

#include "app/info/tides-quakes/tidesquakes/EarthquakeFixtures.h"
#include "app/info/tides-quakes/views/DesktopEarthquakeModule.h"
#include "app/info/tides-quakes/views/EarthquakeDetailView.h"
#include "app/info/tides-quakes/views/OfflineMapView.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/EventWait.h"
#include "app/support/FreshViewComparison.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"

using namespace Orvanta;
using Json = nlohmann::json;

namespace {

// Drives the card through its public calls and named child widgets, with feeds built here and
// served as canned answers. A feed passes from the server into the card, then into its rows and
// the model's cache; a click on a row puts that quake in the model and calls the map opener. The
// map window's tests need no server: they set the model's selection and look at what the view
// shows. Network answers and layout arrive through the event loop, so a test waits for them before
// it looks. The default locales are process-wide, so tests that change them put them back.
constexpr std::int64_t cardMilliseconds = 1'799'990'000'000;

Json californiaFeatures(int count) {
  Json features = Json::array();
  for (int index = 0; index < count; ++index) {
    // A higher index is both newer, by one second, and stronger, by half a magnitude. With a count
    // of 3, ca0 is 4.0, ca1 is 4.5 and ca2, the newest, is 5.0, so tests can tell the order of the
    // rows from the ids.
    features.push_back(OrvantaTest::usgsFeature("ca" + std::to_string(index), "Near Ridgecrest, CA",
                                                cardMilliseconds + index * 1000, 4.0 + index * 0.5));
  }
  return features;
}

// Gives each test a model placed in Los Angeles and a count of map openings. The card is not made
// here: a test first sets up the server's answers and then calls show(), or builds the card itself
// when something must be set before it appears.
class EarthquakeCard : public OrvantaTest::RegionalEarthquakeFixture {
 protected:
  // The base runs first because the settings store is opened under the home folder and the model
  // takes the clock, both of which come from it.
  void SetUp() override {
    OrvantaTest::RegionalEarthquakeFixture::SetUp();
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home.path().toStdString());
    ASSERT_TRUE(suite.has_value());
    store = std::move(*suite);
    model = std::make_unique<AppModel>(*store);
    model->installClock(clock);
    model->setWeatherLocationName("Los Angeles, California, United States");
    model->setWeatherCountryCode("US");
    model->setWeatherLatitude(34.05);
    model->setWeatherLongitude(-118.24);
    // The opener is installed for the whole module class, not for one card, and it captures this
    // fixture. It must therefore be taken out again in TearDown.
    DesktopEarthquakeModule::installMapOpener([this] { ++mapOpenings; });
  }
  void TearDown() override {
    // The card goes before the model it refers to, and the model before the store it was built on.
    // The members are declared in the order that gives the same sequence.
    card.reset();
    model.reset();
    // An opener left in place would hold a pointer to a destroyed fixture and be called by the
    // next card whose row is clicked.
    DesktopEarthquakeModule::installMapOpener({});
  }

  void show() {
    // Calling this again replaces the card: the new one is built first, then the assignment
    // destroys the old one. Row and button pointers taken from the old card are dangling after
    // that.
    card = std::make_unique<DesktopEarthquakeModule>(*model, client);
    card->resize(320, 400);
    card->show();
  }

  QList<QAbstractButton*> rows() const {
    // The rows are looked up afresh on each call, so a test sees those of the present moment and
    // not ones a newer feed or display count has replaced.
    return card->findChildren<QAbstractButton*>(QStringLiteral("earthquakeRow"));
  }

  std::unique_ptr<UserDefaults> store;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<DesktopEarthquakeModule> card;
  int mapOpenings = 0;
};

}  // namespace

TEST_F(EarthquakeCard, LoadsOnAppearingShowsTheCountAndRefreshesEveryFiveMinutes) {
  routeUSGS(californiaFeatures(6));
  show();
  EXPECT_EQ(card->state(), DesktopEarthquakeModule::LoadState::loading);
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == DesktopEarthquakeModule::LoadState::loaded; }, 10'000));
  ASSERT_EQ(rows().size(), 4);  // the display count's default
  EXPECT_EQ(rows()[0]->property("eventID").toString(), "ca5");  // newest first
  ASSERT_TRUE(model->cachedEarthquakeFeed);
  // The cache holds the whole feed of six although only four rows are shown. That is why raising
  // the count to 8 can show all six at once, with the request count still at 1.
  EXPECT_EQ(model->cachedEarthquakeFeed->events.size(), 6u);
  model->setEarthquakeDisplayCount(8);
  EXPECT_EQ(rows().size(), 6);
  EXPECT_EQ(server.requests.size(), 1);

  // 299 and then 1 make the 300 seconds of the interval, so a refresh that came a second early
  // would be seen. The short real wait lets a request that was wrongly sent reach the server
  // before the count is read.
  clock->advance(299);
  QTest::qWait(50);
  EXPECT_EQ(server.requests.size(), 1);
  clock->advance(1);
  // The request is counted when it reaches the server, before the card has taken in the answer.
  // Waiting for both keeps the card from being hidden in the middle of this refresh.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2 && !card->isRefreshing(); }, 10'000));

  // Hidden, the card asks for nothing.
  card->hide();
  // Two full intervals, so a card that still refreshed while hidden would have been due.
  clock->advance(600);
  QTest::qWait(50);
  EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(EarthquakeCard, APlaceChangedMidRefreshIsLoadedAfterTheRunningOne) {
  OrvantaTest::CannedResponse slow{200, "application/json", OrvantaTest::usgsBody(californiaFeatures(2))};
  // The pause keeps the first request open long enough for the place to change while it runs.
  slow.pause = std::chrono::milliseconds(300);
  server.route("GET", "/earthquakes/feed/v1.0/summary/2.5_week.geojson", slow);
  show();
  // Once the server has the request, the refresh is known to have started with the old place.
  // Changing the place sooner could let the first load pick up the new one, and nothing would be
  // tested.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10'000));
  model->setWeatherLocationName("San Diego, California, United States");
  model->setWeatherLatitude(32.72);
  clock->advance(0);
  // The wait ends at the first moment it finds a feed and no refresh running. If the card came to
  // rest with the first answer, that feed would still name Los Angeles and the region checks would
  // fail.
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->feed().has_value() && !card->isRefreshing(); }, 10'000));
  EXPECT_EQ(card->feed()->regionName, "San Diego, California, United States");
  EXPECT_EQ(model->cachedEarthquakeFeed->regionName, "San Diego, California, United States");
}

TEST_F(EarthquakeCard, AFailedFirstLoadOffersARetryAndAFailedRefreshKeepsTheList) {
  // Failing answers carry a valid feed too. A card that ignored the status would load one quake
  // from the 500 or the 503, which the state and the row count would show.
  const auto answer = [](int status, int count) {
    return OrvantaTest::CannedResponse{status, "application/json", OrvantaTest::usgsBody(californiaFeatures(count))};
  };
  // The answers are used up in order: 500 for the first load, 200 with three quakes for the retry,
  // 503 for the refresh after it. One more request anywhere would shift them.
  server.responses = {answer(500, 1), answer(200, 3), answer(503, 1)};
  show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == DesktopEarthquakeModule::LoadState::failed; }, 10'000));
  auto* retry = card->findChild<HoverButton*>(QStringLiteral("retryEarthquakes"));
  ASSERT_NE(retry, nullptr);
  // Its text in the caption font and, with its symbol, ink at 62 %.
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model->usesDarkDesktopAppearance());
  EXPECT_EQ(retry->leadingSymbol(), "arrow.clockwise");
  EXPECT_EQ(retry->font(), fixedFont(10, QFont::Normal));
  EXPECT_EQ(retry->titleColor(), hoverForegroundColor(withAlpha(palette.ink, 0.62), true, false, true,
                                                      palette.isForDarkWallpaper));
  // In a column too narrow for its one line the sentence wraps, whole.
  const int oneLine = retry->height();
  card->resize(150, 400);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_LE(retry->width(), 150);
  // Without height-for-width the layout would not ask for a taller button at the narrow width, and
  // the next checks would have no meaning.
  ASSERT_TRUE(retry->hasHeightForWidth());
  EXPECT_GT(retry->heightForWidth(retry->width()), oneLine);
  EXPECT_GE(retry->height(), retry->heightForWidth(retry->width()));
  card->resize(320, 400);
  retry->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == DesktopEarthquakeModule::LoadState::loaded; }, 10'000));
  card->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 3 && !card->isRefreshing(); }, 10'000));
  EXPECT_EQ(card->state(), DesktopEarthquakeModule::LoadState::loaded);
  // Three rows are those of the retry's answer, since the 503 body held one quake.
  EXPECT_EQ(rows().size(), 3);
}

TEST_F(EarthquakeCard, ARefreshAskedForByTheButtonEndsAndLandsAfterTheCardHides) {
  OrvantaTest::CannedResponse slow{200, "application/json", OrvantaTest::usgsBody(californiaFeatures(3))};
  slow.pause = std::chrono::milliseconds(300);
  // One quake first and three in the slow answer, so the event counts below tell which of the two
  // landed.
  server.responses = {{200, "application/json", OrvantaTest::usgsBody(californiaFeatures(1))}, slow};
  show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == DesktopEarthquakeModule::LoadState::loaded; }, 10'000));
  auto* refresh = moduleTitleAccessory(card.get())->findChild<HoverButton*>(QStringLiteral("refreshEarthquakes"));
  ASSERT_NE(refresh, nullptr);
  refresh->click();
  // The card must be hidden during the 300 ms pause: the request has arrived but its answer has
  // not. Hiding it before the request went out would test another case.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 10'000));
  card->hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isRefreshing(); }, 10'000));
  ASSERT_TRUE(card->feed().has_value());
  EXPECT_EQ(card->feed()->events.size(), 3u);
  ASSERT_TRUE(model->cachedEarthquakeFeed);
  EXPECT_EQ(model->cachedEarthquakeFeed->events.size(), 3u);
  // The periodic refresh stays with the hidden card.
  clock->advance(600);
  QTest::qWait(50);
  EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(EarthquakeCard, AtExtraLargeTheCaptionsGrowAndTheFooterEndsInAnEllipsis) {
  // An empty feed still counts as loaded; the card then shows a message in place of rows.
  routeUSGS(Json::array());
  card = std::make_unique<DesktopEarthquakeModule>(*model, client);
  applyingAppFontSize(*card, AppFontSize::extraLarge);
  card->resize(320, 400);
  card->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->state() == DesktopEarthquakeModule::LoadState::loaded; }, 10'000));
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  // The message takes the caption font at the text size, as the retry does.
  EXPECT_EQ(QFontInfo(card->findChild<QLabel*>(QStringLiteral("earthquakeMessage"))->font()).pixelSize(),
            QFontInfo(fixedFont(10 * appFontScale(*card), QFont::Normal)).pixelSize());
  auto* region = dynamic_cast<ElidedLineLabel*>(card->findChild<QLabel*>(QStringLiteral("earthquakeRegion")));
  auto* source = dynamic_cast<ElidedLineLabel*>(card->findChild<QLabel*>(QStringLiteral("earthquakeSource")));
  ASSERT_TRUE(region && source);
  EXPECT_EQ(region->text(), "LOS ANGELES, CALIFORNIA, UNITED STATES");
  EXPECT_EQ(source->text(), "Source: U.S. Geological Survey");
  // Too long for one row together: each has a share, cut with "…" only.
  EXPECT_LE(region->geometry().right(), source->geometry().left());
  EXPECT_LE(source->geometry().right(), region->parentWidget()->width());
  // text() keeps the full sentence while shownText() is what fits. The region has to be cut at
  // this width; the source line may be whole or cut, which the loop below allows for.
  EXPECT_TRUE(region->shownText().endsWith(u'…')) << region->shownText().toStdString();
  for (const ElidedLineLabel* label : {region, source}) {
    const QString shown = label->shownText();
    EXPECT_TRUE(shown == label->text() || shown.endsWith(u'…')) << shown.toStdString();
    EXPECT_GT(label->width(), 0);
  }
  // Wide enough for both lines, so the labels must give up their ellipsis again and not stay cut
  // as they were at 320.
  card->resize(900, 400);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_EQ(region->shownText(), region->text());
  EXPECT_EQ(source->shownText(), source->text());
}

TEST_F(EarthquakeCard, ARowsTimeIsTheLocalesRelativeDate) {
  // One hour and 30 seconds before second 1,800,000,000, so 1,799,996,370 seconds. The spare half
  // minute keeps the age clear of the edge between minutes and one hour. The LL suffix makes the
  // product 64-bit, as milliseconds of this size overflow 32 bits.
  const std::int64_t hourAgo = (1'800'000'000LL - 3600 - 30) * 1000;
  routeUSGS(Json::array({OrvantaTest::usgsFeature("de1", "Near Ridgecrest, CA", hourAgo, 4.2)}));
  const icu::Locale before = icu::Locale::getDefault();
  // ICU calls return at once when handed a failure code, so the status has to start at
  // U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  // Set before the card exists, so that the row's text is made in German.
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1; }, 10'000));
  const QString detail = rows()[0]->findChild<QLabel*>(QStringLiteral("detail"))->text();
  // The text was copied out first, so the old locale can come back before the check and a failed
  // expectation does not leave German behind.
  icu::Locale::setDefault(before, status);
  EXPECT_TRUE(detail.startsWith(QStringLiteral("vor 1 Stunde"))) << detail.toStdString();
}

TEST_F(EarthquakeCard, TheRefreshControlJoinsTheTitleRowAndTheMapSymbolFollowsTheTextSize) {
  routeUSGS(californiaFeatures(1));
  card = std::make_unique<DesktopEarthquakeModule>(*model, client);
  auto* accessory = moduleTitleAccessory(card.get());
  ASSERT_NE(accessory, nullptr);
  // Checked before the card is shown or resized: the accessory has its size from construction on.
  EXPECT_EQ(accessory->size(), QSize(16, 16));
  EXPECT_NE(accessory->findChild<HoverButton*>(QStringLiteral("refreshEarthquakes")), nullptr);
  applyingAppFontSize(*card, AppFontSize::extraLarge);
  card->resize(320, 400);
  card->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1; }, 10'000));
  auto* map = rows()[0]->findChild<QLabel*>(QStringLiteral("earthquakeMapSymbol"));
  ASSERT_NE(map, nullptr);
  // The symbol is 9 times 1.4, or 12.6, times the text scale, rounded to whole pixels; at a scale
  // of 1 that would be 13.
  EXPECT_EQ(map->pixmap().width(), std::lround(9 * 1.4 * appFontScale(*card)));
  // Makes sure the size above really tests scaling: at a scale of 1 an unscaled symbol would pass
  // as well.
  EXPECT_GT(appFontScale(*card), 1);
}

// Under the pointer the refresh symbol turns from the control grey to pure
// white or black, and a row's neutral inks (place, detail, magnitude, map
// symbol) take the hover colour while a yellow magnitude keeps its own, with
// no ground drawn under the row; a long place ends in "…" on its one line.
TEST_F(EarthquakeCard, TheRefreshButtonAndTheRowsTakeTheHoverLook) {
  Json features = californiaFeatures(3);  // magnitudes 4.0, 4.5 and 5.0
  // One second older than ca0, so it sorts last, and with it the feed has exactly the four quakes
  // the default display count shows.
  features.push_back(OrvantaTest::usgsFeature("long", "120 km WSW of a very long named place near Ridgecrest, CA",
                                              cardMilliseconds - 1000, 4.2));
  routeUSGS(features);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    // Set before show(), so each pass builds its card in the appearance under test.
    model->setUsesDarkDesktopAppearance(dark);
    show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 4; }, 10'000));
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());  // the rows laid out
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    const QColor full = dark ? QColor(Qt::white) : QColor(Qt::black);
    auto* refresh = moduleTitleAccessory(card.get())->findChild<HoverButton*>(QStringLiteral("refreshEarthquakes"));
    ASSERT_NE(refresh, nullptr);
    OrvantaTest::pointerLeaves(*refresh);  // shown where the pointer rests
    EXPECT_EQ(refresh->leadingSymbolColor(), controlForegroundColor(dark, false, true));
    OrvantaTest::pointerEnters(*refresh);
    EXPECT_EQ(refresh->leadingSymbolColor(), full);
    OrvantaTest::pointerLeaves(*refresh);

    for (QAbstractButton* row : rows()) {
      auto* place = row->findChild<ElidedLineLabel*>(QStringLiteral("earthquakePlace"));
      auto* detail = row->findChild<QLabel*>(QStringLiteral("detail"));
      auto* magnitude = row->findChild<QLabel*>(QStringLiteral("magnitude"));
      auto* map = row->findChild<QLabel*>(QStringLiteral("earthquakeMapSymbol"));
      ASSERT_TRUE(place && detail && magnitude && map);
      const QColor restingMagnitude = OrvantaTest::textInk(*magnitude);
      // Read before the pointer enters. Magnitudes 4.0, 4.2 and 4.5 rest in ink at 0.72 and must
      // change under the pointer; 5.0 is yellow and must not.
      const bool neutral = restingMagnitude == withAlpha(ink, 0.72);
      EXPECT_EQ(OrvantaTest::textInk(*place), withAlpha(ink, 0.78));
      OrvantaTest::pointerEnters(*row);
      // The row itself, without its labels, paints nothing under the pointer.
      QImage ground(row->size(), QImage::Format_ARGB32_Premultiplied);
      ground.fill(Qt::transparent);
      const QImage clear = ground.copy();
      // Empty render flags leave out the window background and the children, which are both drawn
      // by default. What remains is the row's own painting, and the image must still equal the
      // clear copy.
      row->render(&ground, {}, {}, QWidget::RenderFlags());
      EXPECT_EQ(ground, clear);
      EXPECT_EQ(OrvantaTest::textInk(*place), full);
      EXPECT_EQ(OrvantaTest::textInk(*detail), full);
      EXPECT_EQ(OrvantaTest::textInk(*magnitude), neutral ? full : restingMagnitude) << magnitude->text().toStdString();
      // Compared without alpha: only the symbol's hue is in question here.
      EXPECT_EQ(OrvantaTest::pictureInk(*map).rgb(), full.rgb());
      OrvantaTest::pointerLeaves(*row);
      EXPECT_EQ(OrvantaTest::textInk(*detail), withAlpha(ink, 0.48));
      if (place->text().startsWith(u"120 km")) {
        EXPECT_TRUE(place->shownText().endsWith(u'…')) << place->shownText().toStdString();
        EXPECT_LE(place->geometry().right(), map->geometry().left());
      }
    }
  }
}

// The card with its rows, and the map window's content, switched while
// shown, draw what ones built in that state draw.
TEST_F(EarthquakeCard, SwitchedWhileShownItLooksAsOneBuiltFresh) {
  routeUSGS(californiaFeatures(3));
  std::vector<DesktopEarthquakeModule*> cards;
  OrvantaTest::expectSwitchedAsBuiltFresh(*model, [&](QWidget& panel) {
    // The panel is the card's parent and deletes it, so a plain new is right here.
    auto* made = new DesktopEarthquakeModule(*model, client, &panel);
    cards.push_back(made);
    // Compared once its rows are in: it loads on appearing.
    panel.show();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return made->state() == DesktopEarthquakeModule::LoadState::loaded; }, 10'000));
    return made;
  }, {320, 400});
  EarthquakeEvent event;
  event.id = QStringLiteral("E1");
  event.place = QStringLiteral("Off the East Coast of Chiba");
  event.magnitude = 5.4;
  event.depthKilometers = 30;
  event.latitude = 35.7;
  event.longitude = 140.9;
  event.detailURL = QUrl(QStringLiteral("https://quakes.example/E1"));
  // Selected before the detail views are built, so what is compared is the map with its link and
  // not the empty state.
  model->setSelectedEarthquakeEvent(event);
  OrvantaTest::expectSwitchedAsBuiltFresh(*model, [&](QWidget& panel) { return new EarthquakeDetailView(*model, &panel); },
                                          {640, 500});
}

TEST_F(EarthquakeCard, ARowSelectsItsQuakeAndOpensTheMapUnlessTheModulesAreReordered) {
  routeUSGS(californiaFeatures(3));
  show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 3; }, 10'000));
  // With the newest first the rows are ca2, ca1, ca0, so index 1 is ca1.
  QTest::mouseClick(rows()[1], Qt::LeftButton);
  ASSERT_TRUE(model->selectedEarthquakeEvent);
  EXPECT_EQ(model->selectedEarthquakeEvent->id, "ca1");
  EXPECT_EQ(mapOpenings, 1);
  model->setIsReorderingDesktopModules(true);
  // The same shown card must react to the model's change; its rows are not rebuilt by the test.
  EXPECT_FALSE(rows()[0]->isEnabled());
}

TEST(EarthquakeCardRules, MagnitudeColoursAndIntensities) {
  const QColor ink(255, 255, 255);
  // Both limits belong to the upper colour: 6.0 is orange, 5.99 and 5.0 are yellow, and 4.99 falls
  // back to the ink passed in, at 0.72. The detail view has colours of its own and takes no ink.
  EXPECT_EQ(DesktopEarthquakeModule::magnitudeColor(6.0, ink), QColor(255, 149, 0));
  EXPECT_EQ(DesktopEarthquakeModule::magnitudeColor(5.99, ink), QColor(255, 204, 0));
  EXPECT_EQ(DesktopEarthquakeModule::magnitudeColor(5.0, ink), QColor(255, 204, 0));
  EXPECT_EQ(DesktopEarthquakeModule::magnitudeColor(4.99, ink).alphaF(), withAlpha(ink, 0.72).alphaF());
  EXPECT_EQ(EarthquakeDetailView::magnitudeColor(6.0), QColor(255, 59, 48));
  EXPECT_EQ(EarthquakeDetailView::magnitudeColor(4.99), QColor(0, 122, 255));
  // A default-constructed QLocale copies the present default, which is what the last line
  // restores.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  // The suffix is put into words only under a Japanese default locale: "5-" becomes 5弱, while in
  // English it stays as it came.
  EXPECT_EQ(DesktopEarthquakeModule::displayIntensity("5-"), "5弱");
  EXPECT_EQ(DesktopEarthquakeModule::displayIntensity("6+"), "6強");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(DesktopEarthquakeModule::displayIntensity("5-"), "5-");
  QLocale::setDefault(saved);
}

namespace {

class EarthquakeMapWindow : public OrvantaTest::ModelFixture {
 protected:
  // The coordinates come and go together: without a latitude there is no longitude either, which
  // gives a quake that has no epicentre to show.
  EarthquakeEvent quake(const char* id, std::optional<double> latitude) {
    EarthquakeEvent event;
    event.id = id;
    event.place = "Off the East Coast of Chiba";
    event.magnitude = 5.4;
    event.latitude = latitude;
    event.longitude = latitude ? std::optional(140.9) : std::nullopt;
    return event;
  }
  QString placeholderTitle(QWidget& view) {
    auto* title = view.findChild<QLabel*>(QStringLiteral("placeholderTitle"));
    // A missing placeholder gives an empty string, so a test fails on the comparison and does not
    // crash on a null label.
    return title ? title->text() : QString();
  }
};

}  // namespace

TEST_F(EarthquakeMapWindow, FollowsTheSelectionAndKeepsTheCameraForTheSameQuake) {
  EarthquakeDetailView view(model());
  view.resize(640, 500);
  view.show();
  EXPECT_EQ(placeholderTitle(view), "No earthquake selected");
  EXPECT_GE(view.minimumWidth(), 480);

  model().setSelectedEarthquakeEvent(quake("E1", 35.7));
  ASSERT_NE(view.map(), nullptr);
  // The marker's point depends on the map's size, which is settled only after the posted layout
  // events have run.
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the map was not laid out";
  const auto tip = view.map()->markerPoint();
  ASSERT_TRUE(tip);
  EXPECT_NEAR(tip->x(), view.map()->width() / 2.0, 1.0);
  // One wheel step of 120 away from the centre, so the camera differs from the one the quake was
  // opened with. sendEvent delivers it before returning, and the camera can be read right after.
  QWheelEvent zoom(QPointF(10, 10), view.map()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.map(), &zoom);
  const MapRect zoomed = view.map()->camera();

  EarthquakeEvent revised = quake("E1", 35.7);
  revised.magnitude = 5.6;
  model().setSelectedEarthquakeEvent(revised);
  EXPECT_EQ(view.map()->camera(), zoomed);
  // E2 stands at the same coordinates as E1, so only its id differs. The id decides whether the
  // camera is kept: the revised E1 kept it despite its new magnitude.
  model().setSelectedEarthquakeEvent(quake("E2", 35.7));
  EXPECT_NE(view.map()->camera(), zoomed);

  model().setSelectedEarthquakeEvent(quake("E3", std::nullopt));
  // The map is gone when there is no epicentre, so view.map() must be asked again after each
  // change of selection and its result not be held.
  EXPECT_EQ(view.map(), nullptr);
  EXPECT_EQ(placeholderTitle(view), "Epicenter unavailable");
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("officialDetails")), nullptr);
}

// Switching the appearance while the window is open redraws the empty
// state's symbol and the official details link's symbol in place.
TEST_F(EarthquakeMapWindow, ItsSymbolsFollowAnAppearanceSwitch) {
  EarthquakeDetailView view(model());
  view.resize(640, 500);
  view.show();
  EarthquakeEvent linked = quake("E1", 35.7);
  linked.detailURL = QUrl(QStringLiteral("https://quakes.example/E1"));
  struct Case {
    const char* what;
    std::optional<EarthquakeEvent> selected;
    const char* name;
    QPalette::ColorRole role;
  };
  const std::vector<Case> cases{
      {"no earthquake selected", std::nullopt, "placeholderSymbol", QPalette::PlaceholderText},
      {"official details", linked, "officialDetails", QPalette::ButtonText},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    model().setSelectedEarthquakeEvent(each.selected);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* widget = view.findChild<QWidget*>(QString::fromLatin1(each.name));
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
      const auto* button = qobject_cast<QAbstractButton*>(widget);
      // The link is a button with an icon and the empty state's symbol is a label with a picture,
      // so each is read its own way. A new case must name one of these two kinds, as the cast is
      // not checked.
      const QColor drawn = button ? OrvantaTest::iconInk(*button) : OrvantaTest::pictureInk(*static_cast<QLabel*>(widget));
      EXPECT_EQ(drawn, QApplication::palette().color(each.role)) << (dark ? "dark" : "light");
    }));
  }
}

// The header's badge and caption follow the text size while the window is
// open, as a fresh window would show them; a long place wraps; the time
// has hours and minutes only, even in the C locale.
TEST_F(EarthquakeMapWindow, TheHeaderFollowsTheTextSizeAndShowsTheWholePlace) {
  const QLocale saved;
  // Qt's C locale has seconds in its short time form, where 12:00 reads 12:00:00, so it shows
  // whether the caption leaves them out.
  QLocale::setDefault(QLocale::c());
  EarthquakeDetailView view(model());
  view.resize(480, 500);
  view.show();
  EarthquakeEvent event = quake("E1", 35.7);
  event.place = QStringLiteral("Off the East Coast of Chiba Prefecture, near the Boso Peninsula, Japan");
  event.depthKilometers = 30;
  event.occurredAt = KestrelwoodCore::dateFromUnixSeconds(1778414400);
  model().setSelectedEarthquakeEvent(event);
  QLocale::setDefault(saved);
  const auto fonts = [](const EarthquakeDetailView& shown) {
    return std::pair(shown.findChild<QLabel*>(QStringLiteral("magnitudeBadge"))->font(),
                     shown.findChild<QLabel*>(QStringLiteral("caption"))->font());
  };
  // Larger first and then smaller, so the header has to shrink as well as grow. Each time a view
  // built at that size must have the same fonts.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small}) {
    model().setAppFontSize(size);
    const auto [badge, caption] = fonts(view);
    EXPECT_EQ(badge, fixedFont(22 * scale(size), QFont::Bold));
    EXPECT_EQ(caption, fixedFont(10 * scale(size), QFont::Normal));
    EarthquakeDetailView fresh(model());
    EXPECT_EQ(fonts(fresh), fonts(view));
  }
  auto* caption = view.findChild<QLabel*>(QStringLiteral("caption"));
  EXPECT_EQ(caption->foregroundRole(), QPalette::PlaceholderText);
  // Matches a digit followed by two groups of two digits, as in 12:00:00; a plain 12:00 does not
  // match.
  EXPECT_FALSE(caption->text().contains(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d"))))
      << caption->text().toStdString();
  auto* place = view.findChild<QLabel*>(QStringLiteral("place"));
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_TRUE(place->wordWrap());
  EXPECT_GE(place->height(), place->heightForWidth(place->width()));
  EXPECT_GT(place->heightForWidth(place->width()), place->fontMetrics().height());  // two lines at least
}

// The window's header names the time in the abbreviated date style, and the
// map turns and tilts under a right-button drag with the epicentre's pin,
// titled with the magnitude, upright where it was.
TEST_F(EarthquakeMapWindow, TheMapTurnsAndTiltsUnderItsTitledPin) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EarthquakeDetailView view(model());
  view.resize(640, 500);
  view.show();
  EarthquakeEvent event = quake("E1", 35.7);
  event.occurredAt = KestrelwoodCore::dateFromUnixSeconds(1778414400);  // 2026-05-10 12:00 UTC
  model().setSelectedEarthquakeEvent(event);
  const auto* caption = view.findChild<QLabel*>(QStringLiteral("caption"));
  ASSERT_NE(caption, nullptr);
  // Noon UTC on 10 May is still in May 2026 in every time zone, so only the month and the year are
  // checked and not the day.
  EXPECT_TRUE(caption->text().startsWith(u"May "_qs)) << caption->text().toStdString();
  EXPECT_TRUE(caption->text().contains(u", 2026 "_qs)) << caption->text().toStdString();
  QLocale::setDefault(saved);

  OfflineMapView* map = view.map();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents()) << "the map was not laid out";
  const auto before = map->markerPoint();
  ASSERT_TRUE(before);
  // Off the centre by 40 pixels each way, so the drag does not start on the pin.
  const QPoint start(map->width() / 2 + 40, map->height() / 2 + 40);
  QTest::mousePress(map, Qt::RightButton, {}, start);
  // Built by hand to carry what a move during a drag has: no button as its cause, and the right
  // one held.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(50, -50)), map->mapToGlobal(QPointF(start + QPoint(50, -50))),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(map, &move);
  QTest::mouseRelease(map, Qt::RightButton, {}, start + QPoint(50, -50));
  // The drag went 50 pixels right and 50 up. From a flat map with north up, 20 degrees each is 0.4
  // degrees a pixel.
  EXPECT_NEAR(map->heading(), 20, 1e-9);
  EXPECT_NEAR(map->pitch(), 20, 1e-9);
  // Turned and tilted about the centre, where the epicentre stands.
  const auto after = map->markerPoint();
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->x(), before->x(), 2.0);
  EXPECT_NEAR(after->y(), before->y(), 2.0);
  // The heading wraps into a full turn, so -30 becomes 330, while the pitch is held at its limit,
  // so 90 becomes 60.
  map->setHeadingAndPitch(-30, 90);
  EXPECT_NEAR(map->heading(), 330, 1e-9);
  EXPECT_EQ(map->pitch(), 60);
  // Grabbing makes the map paint itself at the steepest tilt, which reading the angles alone would
  // not do.
  const QImage drawn = map->grab().toImage();
  EXPECT_FALSE(drawn.isNull());

  // The same quake keeps the turned camera.
  model().setSelectedEarthquakeEvent(event);
  EXPECT_NEAR(view.map()->heading(), 330, 1e-9);
}

