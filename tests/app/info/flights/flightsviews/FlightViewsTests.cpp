// The Flight card on a manual clock over the loopback server (the settle
// time, a number changed mid-refresh, a current cached record, errors in
// the footer), the card's texts, and Settings → Flight tracker.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include "app/info/flights/flights/FlightFixtures.h"
#include "app/info/flights/views/DesktopFlightTrackerModule.h"
#include "app/info/flights/views/FlightCard.h"
#include "app/info/flights/views/FlightTrackerSettings.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/EventWait.h"
#include "app/support/FreshViewComparison.h"
#include "app/support/PointerHover.h"
#include "app/support/WidgetLayoutFaults.h"

using namespace Orvanta;
using Json = nlohmann::json;
using State = DesktopFlightTrackerModule::LoadState;

namespace {

// Runs the Flight card and its settings section on a real AppModel while the base fixture supplies
// the clock, the HTTP answers and the keyring. A card test queues its answers, shows the module,
// steps the manual clock past the settling time, then spins the real event loop until the state
// changes, because the loopback traffic takes real time. The model outlives a module and carries
// the cached flight from one module to the next. Store, model and module are built in that order,
// each on the one before, and are released in reverse.
class FlightModule : public OrvantaTest::FlightServerFixture {
 protected:
  // The base must be set up first, since the home folder, clock and keyring used below come from
  // it. The number is stored as "nh 105", in lower case with a space, so the tests that expect
  // NH105 also cover its normalising.
  void SetUp() override {
    OrvantaTest::FlightServerFixture::SetUp();
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home.path().toStdString());
    // A fatal failure in SetUp makes googletest skip the test body, so an empty result is never
    // dereferenced.
    ASSERT_TRUE(suite.has_value());
    store = std::move(*suite);
    model = std::make_unique<AppModel>(*store);
    model->installClock(clock);
    keychain->secrets["com.example.flights/access-key"] = QString::fromLatin1(OrvantaTest::flightKey);
    // This model is built without the fixture's keyring, so putting a secret there does not tell
    // it of a key. The flag has to be set by hand.
    model->setHasAviationstackAPIKey(true);
    model->setFlightTrackerIdentifier(QStringLiteral("nh 105"));
  }
  // The module works on the model and the model on the store, so they go in that order. Resetting
  // a module that a test has already dropped, or never made, does nothing.
  void TearDown() override {
    module.reset();
    model.reset();
  }

  // A second call replaces the module but keeps the model. The new module is built before the
  // assignment deletes the old one, so a test that must not have two alive at once resets the old
  // one first.
  void show() {
    module = std::make_unique<DesktopFlightTrackerModule>(*model, tracker);
    module->resize(340, 200);
    module->show();
  }
  QString footer() const { return module->findChild<QLabel*>(QStringLiteral("flightFooter"))->text(); }
  // State::loaded alone does not show that a refresh is over: a module that already has a flight
  // stays loaded while it asks again. Waits that follow a refresh therefore check both.
  bool settled() const { return !module->isRefreshing(); }

  std::unique_ptr<UserDefaults> store;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<DesktopFlightTrackerModule> module;
};

// Everything but the flight number is fixed, so a test that queues two answers can tell by the
// number which one is on the card.
QByteArray activeAnswer(const std::string& iata = "NH105") {
  return OrvantaTest::flightsBody(Json::array({OrvantaTest::aviationstackRecord("active", "2027-01-15T16:30:00+00:00", iata)}));
}

}  // namespace

TEST_F(FlightModule, AsksOnlyOnceTheSettingsHaveSettledForSixTenthsOfASecond) {
  answer(200, activeAnswer());
  show();
  EXPECT_EQ(module->taskIdentity(), "NH105|0|true");
  clock->advance(0.3);
  model->setFlightTrackerIdentifier(QStringLiteral("NH105"));  // the same number: nothing restarts
  // The new interval does restart the wait, at 0.3 s. After the next step 0.8 s have passed since
  // the card was shown but only 0.5 s since this change, so nothing may have gone out; without the
  // restart the request would have left at 0.6 s. The later step of 0.1 s completes the new wait.
  model->setFlightTrackerRefreshInterval(FlightTrackerRefreshInterval::fifteenMinutes);
  clock->advance(0.5);
  // Stepping the manual clock takes no real time, so the event loop gets 30 ms in which a request
  // sent too early could reach the server.
  QTest::qWait(30);
  EXPECT_TRUE(server.requests.isEmpty());
  // Meanwhile a spinner turns over "Loading flight status…".
  auto* loading = module->findChild<QWidget*>(QStringLiteral("flightLoadingIndicator"));
  ASSERT_NE(loading, nullptr);
  EXPECT_NE(loading->findChild<QProgressBar*>(), nullptr);
  EXPECT_EQ(loading->findChild<QLabel*>(QStringLiteral("flightLoading"))->text(), "Loading flight status…");
  clock->advance(0.1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::loaded; }, 10'000));
  EXPECT_EQ(server.requests.size(), 1);
  ASSERT_TRUE(model->cachedTrackedFlight);
  EXPECT_EQ(model->cachedTrackedFlight->status, "active");
  EXPECT_TRUE(footer().startsWith("Updated "));
  // Every fifteen minutes while shown.
  answer(200, activeAnswer());
  // 900 s is 15 × 60. A request is counted once it reaches the server, which can be before its
  // answer is handled, so the wait below also asks for the refresh to have ended.
  clock->advance(900);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2 && settled(); }, 10'000));
}

TEST_F(FlightModule, ANumberChangedMidRefreshInManualModeIsFetchedAfterIt) {
  OrvantaTest::CannedResponse slow{200, "application/json", activeAnswer()};
  // The pause is real time, not clock time: it keeps the first refresh open long enough for the
  // number to change under it. The response is appended directly because it needs this pause set.
  slow.pause = std::chrono::milliseconds(300);
  server.responses.append(slow);
  answer(200, activeAnswer("JL1"));
  show();
  clock->advance(0.6);
  // Only once the server has the first request is the change below sure to fall inside a refresh
  // and not inside the settling time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10'000));
  model->setFlightTrackerIdentifier(QStringLiteral("JL1"));
  // This ends the settling time of the new number while the first answer is normally still held
  // back, so the fetch of JL1 has to be remembered until that refresh is done.
  clock->advance(0.6);
  // The wait names JL1, so the late answer for NH105 cannot satisfy it. flight() is tested before
  // it is read because there may be none yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->flight() && module->flight()->flightIATA == "JL1" && settled(); }, 10'000));
  EXPECT_TRUE(server.requests.last().path.contains("flight_iata=JL1"));
}

TEST_F(FlightModule, ACurrentCachedFlightShowsWithoutARequest) {
  answer(200, activeAnswer());
  show();
  clock->advance(0.6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::loaded && settled(); }, 10'000));
  // Only the module goes. The record stays in the model's cachedTrackedFlight, where the next
  // module finds it, and no second answer has been queued.
  module.reset();
  show();
  clock->advance(0.6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::loaded; }, 10'000));
  QTest::qWait(30);  // room for a request that must not go
  EXPECT_EQ(server.requests.size(), 1);
  // The status badge: upper case, tracked 0.45.
  auto* badge = module->findChild<QLabel*>(QStringLiteral("statusBadge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), badge->text().toUpper());
  // QFont keeps letter spacing in steps of 1/64, so 0.45 cannot be held exactly: 0.45 × 64 is
  // 28.8, and 28/64 is 0.4375. One step of tolerance covers that.
  EXPECT_NEAR(badge->font().letterSpacing(), 0.45, 1.0 / 64);
  // The header's cross untracks, and turns red under the pointer.
  auto* untrack = module->findChild<DesktopIconButton*>(QStringLiteral("untrackFlight"));
  ASSERT_NE(untrack, nullptr);
  EXPECT_EQ(untrack->accessibleName(), "Untrack flight");
  EXPECT_EQ(untrack->tints().hovered, QColor(255, 59, 48));
  // The checks follow without a wait, so the click must clear the number, the cached record and
  // the state before it returns.
  untrack->click();
  EXPECT_TRUE(model->flightTrackerIdentifier().isEmpty());
  EXPECT_FALSE(model->cachedTrackedFlight);
  EXPECT_EQ(module->state(), State::idle);
  EXPECT_FALSE(untrack->isEnabled());  // nothing left to untrack
}

TEST_F(FlightModule, FailuresShowTheirTextWithoutTheKey) {
  // With an empty body there is no error to quote, so the text falls back on the HTTP status and
  // its standard phrase. The later 500 has a code and a message in its body, and those take the
  // place of both.
  answer(500, "");
  show();
  clock->advance(0.6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::failed; }, 10'000));
  EXPECT_EQ(module->failure(), "aviationstack error 500: Internal Server Error");
  answer(200, activeAnswer());
  // A direct refresh needs no clock step: the settling time applies to changed settings, not to
  // this call.
  module->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::loaded && settled(); }, 10'000));
  answer(500, R"({"error":{"code":"usage_limit_reached","message":"Your monthly limit has been reached."}})");
  module->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->refreshError().has_value(); }, 10'000));
  // An error on top of a loaded flight leaves the flight in place and goes to refreshError and the
  // footer. The first error had no flight to keep, so it made the whole state failed.
  EXPECT_EQ(module->state(), State::loaded);
  EXPECT_EQ(footer(), "aviationstack error usage_limit_reached: Your monthly limit has been reached.");
  for (const QLabel* label : module->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QLatin1String(OrvantaTest::flightKey)));
  }
  // A key gone from the keyring fails before any request.
  keychain->secrets.clear();
  module->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::failed; }, 10'000));
  EXPECT_EQ(module->failure(), "Add an aviationstack API key in Settings first.");
  // The three are the 500, the 200 and the second 500. The refresh without a key added none.
  EXPECT_EQ(server.requests.size(), 3);
}

// A stored key whose bytes are not UTF-8 is never sent with replacement
// characters: the flag at start reads no key and a refresh asks nothing.
TEST_F(FlightModule, AStoredKeyThatIsNotTextIsNoKey) {
  const KeychainItem item = AppModel::aviationstackAPIKeyStore();
  // The first value ends in a complete two-byte UTF-8 sequence and counts as a key. In the second,
  // 0xFF and 0xFE can never occur in UTF-8; in the third, 0xC3 opens a sequence whose second byte
  // is missing.
  for (const auto& [bytes, hasKey] : {std::pair{QByteArray("key-\xc3\xa9"), true}, std::pair{QByteArray("key-\xff\xfe"), false},
                                      std::pair{QByteArray("key-\xc3"), false}}) {
    // The bytes go in through rawSecrets because a QString in secrets could not carry an invalid
    // sequence unchanged.
    keychain->rawSecrets[item.service + u'/' + item.account] = bytes;
    AppModelServices services;
    services.keychain = keychain;
    // This keyring answers at once: the flag is read when the model is made.
    AppModel started(*store, std::move(services));
    EXPECT_EQ(started.hasAviationstackAPIKey(), hasKey) << bytes.toHex().data();
  }

  // The model's flag is still true from SetUp, so the refresh gets as far as reading the keyring
  // and fails there. SetUp's valid text entry is still present too, and the raw bytes have to win
  // over it.
  keychain->rawSecrets["com.example.flights/access-key"] = QByteArray("key-\xff\xfe");
  show();
  module->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::failed; }, 10'000));
  EXPECT_EQ(module->failure(), "Add an aviationstack API key in Settings first.");
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(FlightModule, SettingProblemsComeBeforeTheState) {
  show();
  // Five digits are too many for a flight number, so this is refused. Each title is read straight
  // after its setter, with no event loop in between, so the message must change within the call.
  model->setFlightTrackerIdentifier(QStringLiteral("NH12345"));
  auto title = [&] { return module->findChild<QLabel*>(QStringLiteral("flightMessageTitle"))->text(); };
  EXPECT_EQ(title(), "Check the flight number");
  model->setFlightTrackerIdentifier(QString());
  EXPECT_EQ(title(), "Choose a flight");
  // The number is still empty here, so two problems hold at once and the missing key is the one
  // named.
  model->setHasAviationstackAPIKey(false);
  EXPECT_EQ(title(), "Flight API key required");
  // 5 s is far beyond the settling time of 0.6 s, so a request held back only by that wait would
  // have gone out by now.
  clock->advance(5);
  QTest::qWait(30);
  EXPECT_TRUE(server.requests.isEmpty());
}

// The header's refresh and the message's two buttons are plain hover
// buttons: each rests in its ink and turns to the hover colour under the
// pointer; "Set up flight tracking" is the shared settings button.
TEST_F(FlightModule, TheRefreshAndTheMessageButtonsTurnToTheHoverColour) {
  model->setUsesDarkDesktopAppearance(true);
  answer(500, R"({"error":{"code":"usage_limit_reached","message":"Your monthly limit has been reached."}})");
  show();
  module->refresh();
  // No flight was loaded before, so the error becomes the message with its buttons. After a loaded
  // flight it would only reach the footer, and the retry button looked up below belongs to the
  // message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->state() == State::failed && settled(); }, 10'000));
  auto* settings = module->findChild<ModuleSettingsButton*>(QStringLiteral("flightSettings"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->button()->toolTip(), "Settings for Flight tracker");
  EXPECT_EQ(settings->button()->text(), "Set up flight tracking");
  auto* refresh = module->findChild<HoverButton*>(QStringLiteral("refreshFlight"));
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->leadingSymbol(), "arrow.clockwise");
  EXPECT_EQ(refresh->size(), QSize(16, 16));
  // The cast gives null if the shared settings button is not built on a HoverButton, and the
  // assertion in the loop then stops the test.
  for (auto* button : {qobject_cast<HoverButton*>(settings->button()),
                       module->findChild<HoverButton*>(QStringLiteral("retryFlight")), refresh}) {
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->objectName().toStdString() + " " + button->text().toStdString());
    const QColor resting = button->titleColor();
    // The resting ink is translucent while QColor(Qt::white) is fully opaque, so the comparisons
    // below check the change in opacity as well as in colour.
    EXPECT_LT(resting.alphaF(), 0.7);
    OrvantaTest::pointerEnters(*button);
    EXPECT_EQ(button->titleColor(), QColor(Qt::white));
    EXPECT_EQ(button->leadingSymbolColor(), QColor(Qt::white));
    OrvantaTest::pointerLeaves(*button);
    EXPECT_EQ(button->titleColor(), resting);
  }
}

// The airplane on the progress line is 9 points at the text size, centred
// on the line: its inked width follows the text size (12 px at every size
// before), the line's own marks aside.
TEST_F(FlightModule, TheAirplaneOnTheTrackFollowsTheTextSize) {
  model->setUsesDarkDesktopAppearance(true);
  TrackedFlight flight;
  flight.flightIATA = QStringLiteral("NH105");
  flight.status = QStringLiteral("active");
  QWidget window;
  followingAppFontSize(window, *model);
  std::map<AppFontSize, int> widths;
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model->setAppFontSize(size);
    // The card has a parent but is owned by the unique_ptr. Its destructor takes it out of the
    // window at the end of each pass, so a card of one size is gone before the next is built.
    auto card = std::make_unique<FlightCardView>(*model, flight, &window);
    card->resize(296, card->sizeHint().height());
    window.show();
    card->show();
    QCoreApplication::processEvents();
    auto* track = card->findChild<QWidget*>(QStringLiteral("routeProgress"));
    ASSERT_NE(track, nullptr);
    QImage picture(track->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // DrawChildren without the window background leaves the picture transparent wherever the track
    // draws nothing, so alpha alone tells ink from empty space.
    track->render(&picture, {}, {}, QWidget::DrawChildren);
    // The airplane's ink at 0.78 stands out of the line at 0.18 and the ends at 0.28.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        // Of 255, the airplane's ink comes to about 199, the line's to 46 and the ends' to 71. A
        // limit of 120 keeps the airplane and drops the rest, along with the faintest pixels of
        // its smoothed edge.
        if (qAlpha(picture.pixel(x, y)) < 120) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    // With no inked pixel, right stays at -1 and left at the picture's width, so an airplane that
    // was not drawn fails here and no meaningless width is recorded.
    ASSERT_GE(right, left) << rawValueString(size).toStdString();
    widths[size] = right - left + 1;
    // The limit is 9 points scaled and rounded up, plus one pixel for smoothing: at a scale of 1
    // that is 10 px.
    EXPECT_LE(widths[size], static_cast<int>(std::ceil(9 * scale(size))) + 1) << rawValueString(size).toStdString();
    // Both rows are inclusive, hence the + 1: ink on rows 3 to 8 has its middle at (3 + 8 + 1) / 2
    // = 6.
    EXPECT_NEAR((top + bottom + 1) / 2.0, track->height() * 0.5, 1.0) << rawValueString(size).toStdString();
  }
  EXPECT_LT(widths[AppFontSize::small], widths[AppFontSize::extraLarge]);
  EXPECT_GE(widths[AppFontSize::standard], 6);
}

TEST(FlightCardTexts, StatusesTimesDetailsAndTheTrack) {
  const QColor ink(255, 255, 255), theme(10, 132, 255);
  EXPECT_EQ(statusLabel("ACTIVE"), "In flight");
  EXPECT_EQ(statusColor("ACTIVE", ink, theme), theme);
  EXPECT_EQ(statusColor("diverted", ink, theme), QColor(255, 149, 0));
  // A status without a label of its own is shown as it came.
  EXPECT_EQ(statusLabel("en-route"), "en-route");
  FlightAirportStatus departure;
  departure.scheduledAt = KestrelwoodCore::dateFromUnixSeconds(1'714'521'900);  // 2024-05-01 00:05 UTC
  departure.actualAt = KestrelwoodCore::dateFromUnixSeconds(1'714'522'800);     // 00:20
  departure.timeZoneIdentifier = QStringLiteral("Asia/Tokyo");
  // The actual time wins over the scheduled one and is shown in the airport's zone: 00:20 UTC is
  // 09:20 in Tokyo, where the scheduled time would have given 09:05.
  EXPECT_EQ(displayedTime(departure), "09:20");
  EXPECT_EQ(displayedTime(FlightAirportStatus{}), "—");
  departure.gate = QStringLiteral("52");
  departure.delayMinutes = 0;
  // A delay of zero adds no entry, so a punctual flight is not listed as 0 min late.
  EXPECT_EQ(endpointDetails(departure), QStringList{"Gate 52"});
  departure.delayMinutes = 45;
  EXPECT_EQ(endpointDetails(departure), (QStringList{"Gate 52", "45 min late"}));
  EXPECT_EQ(altitudeText(std::nullopt), "In flight");
  EXPECT_EQ(altitudeText(950.6), "951 m");
  // Whole numbers never take a group separator, whatever the locale.
  const QLocale before;
  // Both locales group thousands, one with a comma and the other with a point, so 1205 would come
  // out as 1,205 or 1.205 if the number were formatted through the default locale.
  for (const char* name : {"en_US", "de_DE"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    EXPECT_EQ(speedText(1050), "1050 km/h") << name;
    departure.delayMinutes = 1205;
    EXPECT_EQ(endpointDetails(departure).last(), "1205 min late") << name;
    EXPECT_EQ(altitudeText(10'200), "10200 m") << name;
  }
  // The default locale is shared by the whole process and has to be put back for later tests. The
  // loop uses EXPECT, so a failed check still reaches this line.
  QLocale::setDefault(before);
  departure.delayMinutes = 45;
  EXPECT_EQ(trackAirplaneX(0.5, 100), 50);
  // The airplane stays 6 from either end: at a width of 100 the far limit is 94. At a width of 8
  // that limit would be 2, below the near one, and the near one wins, which gives 6.
  EXPECT_EQ(trackAirplaneX(0.9, 8), 6);
  EXPECT_EQ(trackAirplaneX(1, 100), 94);
  EXPECT_EQ(footerLeftText(std::nullopt, std::nullopt), "");
  // The short time has hours and minutes only, in the C locale too.
  QLocale::setDefault(QLocale::c());
  TrackedFlight fetched;
  fetched.fetchedAt = KestrelwoodCore::dateFromUnixSeconds(1'714'522'800);
  const QString updated = footerLeftText(fetched, std::nullopt);
  QLocale::setDefault(before);
  EXPECT_TRUE(updated.startsWith(u"Updated ")) << updated.toStdString();
  EXPECT_FALSE(updated.contains(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d")))) << updated.toStdString();
}

// The module with a loaded flight and with a message, switched while shown,
// draws what one built in that state draws.
TEST_F(FlightModule, SwitchedWhileShownItLooksAsOneBuiltFresh) {
  answer(200, activeAnswer());
  // The module must be past loading before it is handed over, or a spinner would be compared. One
  // queued answer is enough: the first module caches the flight in the model, and later ones load
  // from there.
  const auto loadedModule = [&](QWidget& panel) {
    auto* made = new DesktopFlightTrackerModule(*model, tracker, &panel);
    panel.show();  // it asks once shown and settled
    clock->advance(0.6);
    // This has to be EXPECT, because ASSERT returns without a value and the lambda must return the
    // module. The panel owns that module through its parent link.
    EXPECT_TRUE(QTest::qWaitFor([&] { return made->state() == State::loaded && !made->isRefreshing(); }, 10'000));
    return made;
  };
  OrvantaTest::expectSwitchedAsBuiltFresh(*model, loadedModule, {340, 240});
  // Without a number the module shows its message at once, so the second builder needs neither a
  // clock step nor a wait.
  model->setFlightTrackerIdentifier(QString());
  OrvantaTest::expectSwitchedAsBuiltFresh(
      *model, [&](QWidget& panel) { return new DesktopFlightTrackerModule(*model, tracker, &panel); }, {340, 240});
}

// Long airport and airline names keep to the card: each ends in "…" on its
// one line (an airport's in at most 92 points at every text size), nothing
// is cut at the edge.
TEST_F(FlightModule, LongNamesEndInAnEllipsisInsideTheCard) {
  TrackedFlight flight;
  flight.flightIATA = QStringLiteral("NH105");
  flight.airlineName = QStringLiteral("All Nippon Airways International Long Name");
  flight.status = QStringLiteral("active");
  flight.departure.iataCode = QStringLiteral("HND");
  flight.departure.airportName = QStringLiteral("Tokyo International (Haneda) Airport Terminal Extra Long");
  flight.arrival.iataCode = QStringLiteral("LAX");
  flight.arrival.airportName = QStringLiteral("Los Angeles International");
  FlightCardView card(*model, flight);
  card.resize(296, card.sizeHint().height());
  card.show();
  QCoreApplication::processEvents();
  // If a long name counted towards the minimum width, the card could not be held at 296. Names
  // must give way to the card and not push it wider.
  EXPECT_LE(card.minimumSizeHint().width(), 296);
  EXPECT_EQ(card.width(), 296);
  EXPECT_EQ(OrvantaTest::layoutFaults(card), QStringList());
  QStringList names;
  for (const QLabel* label : card.findChildren<QLabel*>()) {
    if (label->text() == flight.departure.airportName || label->text() == flight.arrival.airportName) {
      names << label->text();
      EXPECT_LE(label->width(), 92 * 1.0 + 1) << label->text().toStdString();
    }
  }
  // The labels are found by their full text, so shortening may only affect what is drawn and not
  // text(). The count proves that the width check above ran for both airports.
  EXPECT_EQ(names.size(), 2);
  // The arrival's code column stands on its leading edge, as the departure's.
  const auto codes = card.findChildren<QLabel*>(QStringLiteral("airportCode"));
  ASSERT_EQ(codes.size(), 2);
  for (const QLabel* label : card.findChildren<QLabel*>()) {
    if (label->text() == flight.arrival.airportName) EXPECT_EQ(codes[1]->x(), label->x());
  }
  // The endpoint titles are tracked 0.7.
  const auto titles = card.findChildren<QLabel*>(QStringLiteral("endpointTitle"));
  ASSERT_EQ(titles.size(), 2);
  for (const QLabel* title : titles) EXPECT_NEAR(title->font().letterSpacing(), 0.7, 1.0 / 64) << title->text().toStdString();

  // At Extra Large only the names' font grows: their frame stays 92 points.
  QWidget panel;
  model->setAppFontSize(AppFontSize::extraLarge);
  applyingAppFontSize(panel, AppFontSize::extraLarge);
  FlightCardView large(*model, flight, &panel);
  large.resize(large.sizeHint());
  panel.show();
  QCoreApplication::processEvents();
  for (const QLabel* label : large.findChildren<QLabel*>()) {
    if (label->text() == flight.departure.airportName) EXPECT_LE(label->width(), 92);
  }

  // The route row stands on the codes' baseline; the track, without text,
  // on its bottom edge, the airline under it.
  for (const FlightCardView* shown : {&card, &large}) {
    const auto* code = shown->findChild<QLabel*>(QStringLiteral("airportCode"));
    const auto* track = shown->findChild<QWidget*>(QStringLiteral("routeProgress"));
    const auto* airline = shown->findChild<QLabel*>(QStringLiteral("airline"));
    const QFontMetrics metrics(code->font());
    const QRect text = code->contentsRect();
    // The text is centred in its label, so half the spare height comes before the ascent: with 20
    // px of height, a 16 px font and an ascent of 12, the baseline lies 2 + 12 = 14 px below the
    // top. Mapping to the card makes it comparable with widgets that have other parents.
    const int baseline = code->mapTo(shown, QPoint(0, text.top() + (text.height() - metrics.height()) / 2 + metrics.ascent())).y();
    EXPECT_NEAR(track->mapTo(shown, QPoint(0, track->height())).y(), baseline, 1);
    EXPECT_GT(airline->mapTo(shown, QPoint()).y(), baseline);
  }
}

// The header stands in the card's title row; a message's title, detail and
// buttons make one centred column; the footer's symbol is drawn at the
// footer's text size.
TEST_F(FlightModule, TheHeaderJoinsTheTitleRowAndTheMessageStacksItsButtons) {
  answer(200, activeAnswer());
  QWidget panel;
  model->setAppFontSize(AppFontSize::extraLarge);
  applyingAppFontSize(panel, AppFontSize::extraLarge);
  // The module is declared after the panel, so it is destroyed first and leaves its parent in
  // time. In the other order the panel would delete an object that lives on the stack.
  DesktopFlightTrackerModule flights(*model, tracker, &panel);
  auto* accessory = moduleTitleAccessory(&flights);
  ASSERT_NE(accessory, nullptr);
  for (const char* name : {"flightIdentifier", "statusBadge", "untrackFlight", "refreshFlight"}) {
    auto* part = flights.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(part, nullptr) << name;
    EXPECT_TRUE(accessory->isAncestorOf(part)) << name;
  }
  panel.resize(340, 240);
  flights.resize(340, 240);
  panel.show();
  clock->advance(0.6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return flights.state() == State::loaded && !flights.isRefreshing(); }, 10'000));
  // The new state is known before its layout has been applied. The posted events have to run
  // first, or the geometry below would be out of date.
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  // The status badge: a capsule of its text padded 2 above and below,
  // centred on the row rather than stretched to it.
  auto* badge = flights.findChild<QLabel*>(QStringLiteral("statusBadge"));
  EXPECT_EQ(badge->height(), QFontMetrics(badge->font()).height() + 4);
  EXPECT_LE(std::abs(badge->geometry().center().y() - accessory->rect().center().y()), 1);
  answer(500, R"({"error":{"code":"usage_limit_reached","message":"Your monthly limit has been reached."}})");
  flights.refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return flights.refreshError().has_value() && !flights.isRefreshing(); }, 10'000));
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  QLabel* footerSymbol = nullptr;
  for (auto* label : flights.findChildren<QLabel*>()) {
    // The card has symbols of its own. The footer's is told apart by being visible and a direct
    // child of the module.
    if (!label->pixmap().isNull() && label->isVisible() && label->parentWidget() == &flights) footerSymbol = label;
  }
  ASSERT_NE(footerSymbol, nullptr);
  EXPECT_EQ(footerSymbol->pixmap().width(), scaledSymbolSide(8, scale(AppFontSize::extraLarge)));

  keychain->secrets.clear();
  flights.refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return flights.state() == State::failed && !flights.isRefreshing(); }, 10'000));
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  const auto frame = [&](const char* name) {
    auto* widget = flights.findChild<QWidget*>(QString::fromLatin1(name));
    return QRect(widget->mapTo(&flights, QPoint()), widget->size());
  };
  const QRect detail = frame("flightMessageDetail"), settings = frame("flightSettings"), retry = frame("retryFlight");
  // QRect's bottom() is the last row inside, hence the - 1: a detail ending on row 49 and a button
  // starting on row 56 are 6 px apart.
  EXPECT_EQ(settings.top() - detail.bottom() - 1, 6);
  EXPECT_EQ(retry.top() - settings.bottom() - 1, 6);
  EXPECT_LE(std::abs(settings.center().x() - retry.center().x()), 1);
}

// The live row's labels each lead with their symbol: altitude (or on
// ground) and speed with a position, the antenna without one.
TEST_F(FlightModule, TheLiveRowShowsEachLabelWithItsSymbol) {
  TrackedFlight flight;
  flight.flightIATA = QStringLiteral("NH105");
  flight.status = QStringLiteral("active");
  const auto symbols = [&](const TrackedFlight& shown) {
    FlightCardView card(*model, shown);
    QStringList names;
    for (const QWidget* label : card.findChildren<QWidget*>(QStringLiteral("liveLabel"))) {
      const auto* icon = label->findChild<QLabel*>();
      EXPECT_TRUE(icon && !icon->pixmap().isNull());
      names << label->property("symbol").toString();
    }
    return names;
  };
  EXPECT_EQ(symbols(flight), QStringList{"antenna.radiowaves.left.and.right.slash"});
  FlightLivePosition position;
  position.altitudeMeters = 10'200;
  position.horizontalSpeedKilometersPerHour = 870;
  flight.livePosition = position;
  EXPECT_EQ(symbols(flight), (QStringList{"arrow.up.right", "speedometer"}));
  flight.livePosition->isOnGround = true;
  // The altitude is still set, yet only the ground symbol remains, so being on the ground takes
  // the altitude's place. Without a speed, that label is left out.
  flight.livePosition->horizontalSpeedKilometersPerHour.reset();
  EXPECT_EQ(symbols(flight), QStringList{"airplane.arrival"});
}

using FlightSettings = FlightModule;

TEST_F(FlightSettings, TheNumberAsTypedTheIntervalAndTheKey) {
  keychain->secrets.clear();
  model->setHasAviationstackAPIKey(false);
  // The section is given only the model, so this is how it reaches the client that works with the
  // fixture's keyring.
  model->flightTrackerClient = tracker;
  // Declared before the section so that it outlives it. The section has no parent and belongs to
  // the unique_ptr.
  FlightTrackerSettingsDraft keyDraft;
  std::unique_ptr<QWidget> section(flightTrackerSettings(*model, keyDraft, nullptr));
  auto* number = section->findChild<QLineEdit*>(QStringLiteral("flightNumber"));
  QTest::keyClicks(number, QStringLiteral("jl 1"));
  // The field opens with the stored number and typing adds to its end. The model keeps the text
  // exactly as typed, so normalising must happen where the number is used.
  EXPECT_EQ(model->flightTrackerIdentifier(), "nh 105jl 1");
  auto* interval = section->findChild<QComboBox*>(QStringLiteral("flightRefreshInterval"));
  ASSERT_EQ(interval->count(), 4);
  EXPECT_EQ(interval->itemText(0), "Manual");
  interval->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the user,
  // so the test sends it itself.
  emit interval->activated(2);
  EXPECT_EQ(model->flightTrackerRefreshInterval(), FlightTrackerRefreshInterval::thirtyMinutes);

  auto* draft = section->findChild<QLineEdit*>(QStringLiteral("aviationstackKey"));
  auto* save = section->findChild<QPushButton*>(QStringLiteral("saveFlightKey"));
  auto* feedback = section->findChild<QLabel*>(QStringLiteral("flightKeyFeedback"));
  draft->setText(QStringLiteral(" \n "));
  EXPECT_FALSE(save->isEnabled());
  keychain->failing = KeychainError::accessDenied;
  draft->setText(QStringLiteral("  new-key  "));
  save->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback->text().isEmpty(); }, 5000));
  EXPECT_TRUE(feedback->text().startsWith("Keyring error: "));
  // After a failure the draft stays exactly as typed, spaces included, so the second press can
  // save it. Trimming shows only in the stored value.
  EXPECT_EQ(draft->text(), "  new-key  ");
  keychain->failing.reset();
  save->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasAviationstackAPIKey(); }, 5000));
  EXPECT_EQ(keychain->secrets["com.example.flights/access-key"], "new-key");
  EXPECT_TRUE(draft->text().isEmpty());
  EXPECT_EQ(feedback->text(), "Flight API key saved securely in the desktop's keyring.");
  section->findChild<QPushButton*>(QStringLiteral("removeFlightKey"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->hasAviationstackAPIKey(); }, 5000));
  EXPECT_TRUE(keychain->secrets.empty());
  EXPECT_EQ(feedback->text(), "Flight API key removed.");

  // Settings closed while the keyring was still saving: the card learns of the key all the same.
  keychain->answersLater = true;
  draft->setText(QStringLiteral("later-key"));
  save->click();
  // This destroys the field, button and feedback label before the keyring has answered. What runs
  // afterwards must not touch them, and must still set the flag on the model, which lives on.
  section.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasAviationstackAPIKey(); }, 5000));
  EXPECT_EQ(keychain->secrets["com.example.flights/access-key"], "later-key");
}

// At the width the settings give a module, the key's status keeps one line
// beside its buttons, with a key and without, and overlaps neither.
TEST_F(FlightSettings, TheKeyStatusKeepsOneLineBesideItsButtons) {
  model->flightTrackerClient = tracker;
  FlightTrackerSettingsDraft keyDraft;
  std::unique_ptr<QWidget> section(flightTrackerSettings(*model, keyDraft, nullptr));
  const auto* status = section->findChild<QLabel*>(QStringLiteral("flightKeyStatus"));
  const auto* remove = section->findChild<QPushButton*>(QStringLiteral("removeFlightKey"));
  const auto* signUp = section->findChild<QAbstractButton*>(QStringLiteral("flightKeySignUp"));
  ASSERT_NE(signUp, nullptr);
  section->resize(640, 300);
  section->show();
  for (const bool has : {false, true}) {
    SCOPED_TRACE(has ? "with a key" : "without a key");
    model->setHasAviationstackAPIKey(has);
    // Applies the pending layout now, without the event loop, so that the widths and positions
    // below belong to the status just set.
    section->layout()->activate();
    EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(status->text()))
        << "wrapped onto a second line: " << status->text().toStdString();
    EXPECT_FALSE(status->geometry().intersects(signUp->geometry()));
    EXPECT_EQ(remove->isVisible(), has);
    // Without a key the remove button is hidden and its geometry means nothing, so the overlap is
    // checked only with one.
    if (has) EXPECT_FALSE(status->geometry().intersects(remove->geometry()));
    const auto* symbol = section->findChild<QLabel*>(QStringLiteral("flightKeyStatusSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->property("symbol").toString(), has ? "checkmark.shield" : "key.slash");
    EXPECT_FALSE(symbol->pixmap().isNull());
  }
}

// The key's status symbol stands as large as its caption at each text size
// the open section is switched to, as a section built at that size has it.
TEST_F(FlightSettings, TheKeyStatusSymbolFollowsATextSizeSwitch) {
  model->flightTrackerClient = tracker;
  const auto symbolSize = [](const QWidget& section) {
    // The size is taken free of the screen's pixel ratio, so it can be compared with a font size
    // on any display.
    return section.findChild<QLabel*>(QStringLiteral("flightKeyStatusSymbol"))->pixmap().deviceIndependentSize().toSize();
  };
  FlightTrackerSettingsDraft keyDraft;
  std::unique_ptr<QWidget> section(flightTrackerSettings(*model, keyDraft, nullptr));
  applyingAppFontSize(*section, AppFontSize::standard);
  section->show();
  const QSize standard = symbolSize(*section);
  // The section starts at standard, so the first step is a real change, and returning to standard
  // at the end shows that nothing of the other sizes is left behind.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(static_cast<int>(size));
    applyingAppFontSize(*section, size);
    const auto* status = section->findChild<QLabel*>(QStringLiteral("flightKeyStatus"));
    EXPECT_EQ(symbolSize(*section).height(), QFontInfo(status->font()).pixelSize());
    if (size == AppFontSize::extraLarge) EXPECT_GT(symbolSize(*section).height(), standard.height());
    FlightTrackerSettingsDraft freshDraft;
    std::unique_ptr<QWidget> fresh(flightTrackerSettings(*model, freshDraft, nullptr));
    applyingAppFontSize(*fresh, size);
    fresh->show();
    EXPECT_EQ(symbolSize(*section), symbolSize(*fresh));
  }
}

// Switching the appearance while the section is open redraws the key's
// status in place: the missing key's symbol and words in the secondary role
// of the new appearance, a saved key's in its own green in both.
TEST_F(FlightSettings, TheKeyStatusFollowsAnAppearanceSwitch) {
  model->flightTrackerClient = tracker;
  FlightTrackerSettingsDraft keyDraft;
  std::unique_ptr<QWidget> section(flightTrackerSettings(*model, keyDraft, nullptr));
  section->show();
  const auto* status = section->findChild<QLabel*>(QStringLiteral("flightKeyStatus"));
  const auto* symbol = section->findChild<QLabel*>(QStringLiteral("flightKeyStatusSymbol"));
  ASSERT_TRUE(status && symbol);
  const QColor saved(52, 199, 89);
  struct Case {
    const char* what;
    bool hasKey;
    const QLabel* part;
    bool picture;  // else the words
    QColor fixed;  // else the secondary role
  };
  // The order matters: the section stays open throughout, and the last case comes after the saved
  // key's, so the symbol has to go back from its fixed green to the palette's colour.
  const std::vector<Case> cases{
      {"no key's symbol", false, symbol, true, {}},
      {"no key's words", false, status, false, {}},
      {"saved key's symbol", true, symbol, true, saved},
      {"saved key's words", true, status, false, saved},
      {"no key's symbol after a removal", false, symbol, true, {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    model->setHasAviationstackAPIKey(each.hasKey);
    ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
      const QColor drawn = each.picture ? OrvantaTest::pictureInk(*each.part) : OrvantaTest::textInk(*each.part);
      // A default QColor is invalid and marks the cases that follow the palette. The palette is
      // read inside the callback because it differs between the two appearances.
      const QColor wanted =
          each.fixed.isValid() ? each.fixed : QApplication::palette().color(QPalette::PlaceholderText);
      EXPECT_EQ(drawn, wanted) << (dark ? "dark" : "light");
    }));
  }
}

// While the keyring holds a save the button says so and takes no second
// press, removal waits too; then the outcome shows, a failure as a success.
TEST_F(FlightSettings, AKeySaveTheKeyringHoldsShowsItselfAndThenItsOutcome) {
  keychain->secrets.clear();
  // The flag is set although the keyring is empty. That gives the section a remove button from the
  // start, and lets the failed save be checked against a keyring that must still hold nothing.
  model->setHasAviationstackAPIKey(true);
  model->flightTrackerClient = tracker;
  FlightTrackerSettingsDraft keyDraft;
  std::unique_ptr<QWidget> section(flightTrackerSettings(*model, keyDraft, nullptr));
  auto* draft = section->findChild<QLineEdit*>(QStringLiteral("aviationstackKey"));
  auto* save = section->findChild<QPushButton*>(QStringLiteral("saveFlightKey"));
  auto* remove = section->findChild<QPushButton*>(QStringLiteral("removeFlightKey"));
  auto* feedback = section->findChild<QLabel*>(QStringLiteral("flightKeyFeedback"));
  // The failure has to come first: after the success the keyring holds a key, and the check for an
  // empty one would no longer work.
  const std::optional<KeychainError> outcomes[] = {KeychainError::accessDenied, std::nullopt};
  for (const auto& failure : outcomes) {
    keychain->failing = failure;
    keychain->heldSave = std::make_shared<OrvantaTest::HeldKeyringAnswer>();
    draft->setText(QStringLiteral("held-key"));
    save->click();
    EXPECT_EQ(save->text(), "Saving…");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    // A disabled button ignores click(), so neither press may have any effect. A removal that was
    // queued instead would delete the key straight after the save, which the stored value checked
    // below would reveal.
    save->click();
    remove->click();
    // Taking the hold off the keyring first keeps it from catching another save, while the local
    // pointer keeps the held answer alive until it is released.
    const auto held = std::exchange(keychain->heldSave, nullptr);
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->text() == "Save Key"; }, 5000));
    EXPECT_TRUE(remove->isEnabled());
    if (failure) {
      EXPECT_TRUE(feedback->text().startsWith("Keyring error: ")) << feedback->text().toStdString();
      EXPECT_TRUE(save->isEnabled()) << "the draft stays for another try";
      EXPECT_TRUE(keychain->secrets.empty());
    } else {
      EXPECT_EQ(feedback->text(), "Flight API key saved securely in the desktop's keyring.");
      EXPECT_EQ(keychain->secrets["com.example.flights/access-key"], "held-key") << "one save, not removed after";
      // The cleared draft falls under the same rule as one of blanks only: with nothing to save,
      // the button stays disabled.
      EXPECT_FALSE(save->isEnabled()) << "the saved draft is cleared";
    }
  }
}
