/*
 * Drives the podcast settings widgets against a fake client that holds each search and fetch until
 * the test releases an answer, so the state before and after an answer can be checked separately.
 * The fixture puts that client into the model's catcher and keeps a pointer to it. A test types
 * into a field found by its object name, waits for the request to appear, releases a result or a
 * failure and then inspects the widgets. One test adds a feed by address; the others go through
 * the directory search and check its rows, status lines, colours and symbol sizes.
 */
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLayout>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

#include "PodcastFakes.h"
#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/PodcastArtworkThumbnail.h"
#include "app/info/podcasts/views/PodcastSettings.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
namespace {

using namespace PodcastTesting;

// The model holds the catcher as the lifecycle installs it.
class PodcastSettingsTest : public OrvantaTest::ModelFixture {
 protected:
  // Builds the real catcher around the fake client and a scripted player, so the settings run
  // against the true model logic while requests and playback stay under the test's control.
  std::unique_ptr<AppModel> makeModel() override {
    auto client = std::make_unique<HeldPodcastClient>();
    // Taken before the move below, which empties the unique_ptr. The catcher owns the client from
    // then on, so this pointer is good only as long as the model lives.
    client_ = client.get();
    AppModelServices services;
    services.workServices.podcasts =
        std::make_unique<PodcastCatcherModel>(store(), std::move(client), std::make_unique<ScriptedPlayer>());
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // The settings shown at a settings window's width.
  std::unique_ptr<QWidget> shownSettings(PodcastSettingsDraft& draft) {
    // With no parent, the returned pointer is the sole owner of the widget. It is shown because
    // isVisible() stays false for every child of a hidden window, and several tests wait on that.
    std::unique_ptr<QWidget> settings(podcastSettings(model(), draft, nullptr));
    settings->resize(560, 700);
    settings->show();
    return settings;
  }
  // Null until makeModel has run; the tests build the settings from model() before they touch it.
  HeldPodcastClient* client_ = nullptr;
};

TEST_F(PodcastSettingsTest, AnRSSAddedAddressEmptiesTheFieldAndAFailedOneKeepsIt) {
  PodcastSettingsDraft draft;
  // Left unshown: this test reads texts and enabled states, which do not depend on visibility.
  std::unique_ptr<QWidget> settings(podcastSettings(model(), draft, nullptr));
  auto* address = settings->findChild<QLineEdit*>(QStringLiteral("podcastRSSFeedURL"));
  auto* add = settings->findChild<QPushButton*>(QStringLiteral("podcastAddRSSFeed"));
  auto* feedback = settings->findChild<QLabel*>(QStringLiteral("podcastRSSFeedback"));
  ASSERT_TRUE(address && add && feedback);
  // Blanks alone are no address, so the button must stay disabled although the field is not empty.
  QTest::keyClicks(address, QStringLiteral("   "));
  EXPECT_FALSE(add->isEnabled());

  address->clear();
  // Typed with a blank at either end; the fetch below must carry the trimmed address.
  QTest::keyClicks(address, QStringLiteral(" https://feeds.example/orbit.xml "));
  add->click();
  ASSERT_EQ(client_->fetches.size(), 1u);
  EXPECT_EQ(client_->fetches.front().first, QUrl(QStringLiteral("https://feeds.example/orbit.xml")));
  // While the fetch is held the button is disabled, so the same address cannot be sent twice.
  EXPECT_FALSE(add->isEnabled());
  // The checks follow with no wait between, so the answer must have reached the label, the field
  // and the subscriptions by the time release returns.
  client_->fetches.front().second->release(feedWith(QStringLiteral("Orbit"), {episodeNamed(QStringLiteral("one"))}));
  EXPECT_EQ(feedback->text(), QStringLiteral("Podcast added."));
  EXPECT_TRUE(address->text().isEmpty());
  EXPECT_EQ(model().podcastCatcher()->subscriptions().size(), 1u);

  QTest::keyClicks(address, QStringLiteral("https://feeds.example/big.xml"));
  // Return in the field submits just as the button does.
  QTest::keyClick(address, Qt::Key_Return);
  ASSERT_EQ(client_->fetches.size(), 2u);
  client_->fetches.back().second->release(std::unexpected(PodcastFailure::of(PodcastCatcherError::feedTooLarge)));
  EXPECT_EQ(feedback->text(), QStringLiteral("Podcast feed exceeds the 8 MB limit."));
  // After a failure the address stays in the field and in the draft, so the user can correct it or
  // try again without retyping.
  EXPECT_EQ(address->text(), QStringLiteral("https://feeds.example/big.xml"));
  EXPECT_EQ(draft.podcastRSSFeedURL, QStringLiteral("https://feeds.example/big.xml"));
}

// The directory search's rows on their rounded ground, divided, one line
// each; the error and the added feedback each led by their symbol.
TEST_F(PodcastSettingsTest, TheSearchShowsItsRowsAndItsStatusLinesWithSymbols) {
  PodcastSettingsDraft draft;
  const auto settings = shownSettings(draft);
  auto* query = settings->findChild<QLineEdit*>(QStringLiteral("podcastSettingsQuery"));
  ASSERT_NE(query, nullptr);
  QTest::keyClicks(query, QStringLiteral("orbit"));
  // The search need not start on the key press itself, so the test waits for it to reach the
  // client before answering.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_->searches.empty(); }, 3000));
  // Long enough to overflow the row, so a label that wrapped would show as more than one line.
  const QString longTitle = QStringLiteral("Orbit Hour with an Unusually Long Title That Would Never Fit on One Line of Settings");
  client_->searches.back().second->release(
      std::vector{resultFor(longTitle), resultFor(QStringLiteral("Orbit Two")), resultFor(QStringLiteral("Orbit Three"))});
  auto* list = settings->findChild<QWidget*>(QStringLiteral("podcastSettingsResults"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("podcastSettingsResult")).size(), 3);
  EXPECT_EQ(list->findChildren<QFrame*>(QStringLiteral("podcastSettingsResultDivider")).size(), 2);  // none after the last
  for (const char* name : {"podcastSettingsResultTitle", "podcastSettingsResultAuthor"}) {
    // This loop passes when it finds no label at all; the count of titles after it shows that the
    // name and type really match.
    for (auto* label : list->findChildren<ElidedLineLabel*>(QString::fromLatin1(name))) EXPECT_FALSE(label->wordWrap()) << name;
  }
  EXPECT_EQ(list->findChildren<ElidedLineLabel*>(QStringLiteral("podcastSettingsResultTitle")).size(), 3);

  // Three rows carry a button of this name and findChild returns one of them. Which one does not
  // matter, since the fetch is answered with a feed made up here.
  auto* add = list->findChild<QPushButton*>(QStringLiteral("podcastSettingsAddResult"));
  ASSERT_NE(add, nullptr);
  add->click();
  ASSERT_EQ(client_->fetches.size(), 1u);
  client_->fetches.front().second->release(feedWith(QStringLiteral("Orbit"), {episodeNamed(QStringLiteral("one"))}));
  auto* feedback = settings->findChild<QLabel*>(QStringLiteral("podcastSettingsFeedback"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return feedback->isVisible(); }, 3000));
  EXPECT_EQ(feedback->text(), QStringLiteral("Podcast added."));
  // Looks for the symbol within the text's own parent, so every status line needs a container of
  // its own. A missing label or an empty pixmap gives an empty string, which then fails the
  // comparison with the symbol's name.
  const auto symbolBeside = [](const QLabel* text) {
    const auto* mark = text->parentWidget()->findChild<QLabel*>(QStringLiteral("podcastLineSymbol"));
    return mark && !mark->pixmap().isNull() ? mark->property("symbol").toString() : QString();
  };
  EXPECT_EQ(symbolBeside(feedback), QStringLiteral("checkmark.circle"));

  // Without this the new word would be appended and the search would be for "orbitbroken".
  query->clear();
  QTest::keyClicks(query, QStringLiteral("broken"));
  // Two means one search per typed word. With a search per key press, the five keys of "orbit"
  // would already have gone past two and this wait would time out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return client_->searches.size() == 2; }, 3000));
  client_->searches.back().second->release(std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidDirectoryResponse)));
  auto* error = settings->findChild<QLabel*>(QStringLiteral("podcastSettingsError"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), message(PodcastCatcherError::invalidDirectoryResponse));
  EXPECT_EQ(symbolBeside(error), QStringLiteral("exclamationmark.triangle"));
  // The error takes the place of the earlier success; the two lines must not stand together.
  EXPECT_FALSE(feedback->isVisible());
}

// The search's rows in the window's own appearance: the artwork's
// placeholder in the secondary colour on the quaternary fill, the list's
// ground of the same fill; the dividers inside the rows' margins, the title
// in the callout size at semibold, "Add Podcast" at the small control size.
TEST_F(PodcastSettingsTest, TheSearchRowsTakeTheWindowsAppearanceAndSizes) {
  PodcastSettingsDraft draft;
  const auto settings = shownSettings(draft);
  auto* query = settings->findChild<QLineEdit*>(QStringLiteral("podcastSettingsQuery"));
  ASSERT_NE(query, nullptr);
  QTest::keyClicks(query, QStringLiteral("orbit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_->searches.empty(); }, 3000));
  // Two results are the fewest that produce a divider to measure.
  client_->searches.back().second->release(
      std::vector{resultFor(QStringLiteral("Orbit One")), resultFor(QStringLiteral("Orbit Two"))});
  auto* list = settings->findChild<QWidget*>(QStringLiteral("podcastSettingsResults"));
  ASSERT_NE(list, nullptr);
  // Sizes are checked as ratios of the application font, so the test holds on any desktop: with a
  // 10 point body the title has 9.2 points and the button about 8.46.
  const double body = QApplication::font().pointSizeF();
  auto* title = list->findChild<QLabel*>(QStringLiteral("podcastSettingsResultTitle"));
  EXPECT_NEAR(title->font().pointSizeF(), body * 0.92, 0.01);
  EXPECT_EQ(title->font().weight(), QFont::DemiBold);
  auto* add = list->findChild<QPushButton*>(QStringLiteral("podcastSettingsAddResult"));
  EXPECT_NEAR(add->font().pointSizeF(), body * 11.0 / 13.0, 0.01);
  auto* divider = list->findChild<QFrame*>(QStringLiteral("podcastSettingsResultDivider"));
  auto* row = list->findChild<QWidget*>(QStringLiteral("podcastSettingsResult"));
  // Lays the rows out at once. Without it the geometry read below could still be the one from
  // before the results arrived.
  list->layout()->activate();
  EXPECT_EQ(divider->geometry().left(), 10);
  EXPECT_EQ(divider->geometry().left(), row->geometry().left());
  EXPECT_EQ(divider->geometry().right(), row->geometry().right());
  // QRect::right() is left + width - 1, hence the extra one: in a list 540 wide, a divider from 10
  // to 529 leaves 540 - 1 - 529 = 10 on the right, equal to the left margin.
  EXPECT_EQ(list->width() - 1 - divider->geometry().right(), 10);

  auto* artwork = list->findChild<QWidget*>(QStringLiteral("podcastSettingsResultArtwork"));
  ASSERT_NE(artwork, nullptr);
  // Renders onto a transparent picture and without DrawWindowBackground, so a translucent fill
  // keeps its own alpha instead of being blended with the window's colour.
  const auto drawn = [](QWidget& widget) {
    QPixmap picture(widget.size());
    picture.fill(Qt::transparent);
    widget.render(&picture, {}, {}, QWidget::DrawChildren);
    return picture;
  };
  // Within the rounding of blending and premultiplied pixels.
  const auto near = [](const QColor& shown, const QColor& wanted) {
    return std::abs(shown.red() - wanted.red()) <= 10 && std::abs(shown.green() - wanted.green()) <= 10 &&
           std::abs(shown.blue() - wanted.blue()) <= 10 && std::abs(shown.alpha() - wanted.alpha()) <= 12;
  };
  // The palette and the fills change with the appearance, so both the picture and the wanted
  // colours are taken afresh inside every step.
  ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QPixmap picture = drawn(*artwork);
    const QColor symbol = OrvantaTest::inkOf(picture);
    const QColor secondary = artwork->palette().color(QPalette::PlaceholderText);
    EXPECT_TRUE(near(symbol, secondary)) << symbol.name(QColor::HexArgb).toStdString() << " for "
                                         << secondary.name(QColor::HexArgb).toStdString();
    // Sampled at the top middle, one pixel in, where the fill must show without the symbol over
    // it.
    const QColor fill = picture.toImage().pixelColor(artwork->width() / 2, 1);
    EXPECT_TRUE(near(fill, quaternaryFill(dark))) << fill.name(QColor::HexArgb).toStdString();
    if (dark) {
      const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts");
      QDir().mkpath(folder);
      // No check reads this picture, and a failed save does not fail the test.
      settings->grab().save(folder + QStringLiteral("/podcast-settings-search-dark.png"));
    }
    // The list's ground carries 0.35 of the fill's alpha: a fill of 0.2 would give 0.07. Two
    // pixels from the top the sample lies above the first row's content, and only the alpha is
    // compared.
    QColor ground = drawn(*list).toImage().pixelColor(list->width() / 2, 2);
    QColor wanted = quaternaryFill(dark);
    EXPECT_NEAR(ground.alphaF(), wanted.alphaF() * 0.35, 0.01);
  }));
}

// Switching the appearance while the settings are open redraws the status
// lines' symbols and the added result's checkmark in the new appearance's
// roles, in place.
TEST_F(PodcastSettingsTest, TheStatusSymbolsFollowAnAppearanceSwitch) {
  PodcastSettingsDraft draft;
  const auto settings = shownSettings(draft);
  auto* query = settings->findChild<QLineEdit*>(QStringLiteral("podcastSettingsQuery"));
  ASSERT_NE(query, nullptr);
  // Counts the searches after clearing and before typing, then waits for one more, so it works
  // however many searches earlier cases have made. The result is returned for the caller to assert
  // on.
  const auto search = [&](const QString& text) {
    query->clear();
    const std::size_t before = client_->searches.size();
    QTest::keyClicks(query, text);
    return OrvantaTest::waitUntil([&] { return client_->searches.size() > before; });
  };
  // A failed ASSERT in these steps leaves only the lambda; the test then fails again at its wait
  // for the symbol.
  const auto found = [&] {
    ASSERT_TRUE(search(QStringLiteral("orbit")));
    client_->searches.back().second->release(std::vector{resultFor(QStringLiteral("Orbit"))});
  };
  // Builds on the found state: the search offers the podcast with its add button, and the released
  // feed completes the subscription.
  const auto added = [&] {
    found();
    auto* add = settings->findChild<QPushButton*>(QStringLiteral("podcastSettingsAddResult"));
    ASSERT_NE(add, nullptr);
    add->click();
    ASSERT_FALSE(client_->fetches.empty());
    client_->fetches.back().second->release(feedWith(QStringLiteral("Orbit"), {episodeNamed(QStringLiteral("one"))}));
  };
  const auto failed = [&] {
    ASSERT_TRUE(search(QStringLiteral("broken")));
    client_->searches.back().second->release(
        std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidDirectoryResponse)));
  };
  // The symbol that leads a status line.
  const auto symbolBeside = [&](const char* name) {
    // Returns a lookup and not a label, because the label may not exist yet when the cases are
    // listed. It gives null until the status text is visible, which is what the loop waits for.
    return [&settings, name]() -> const QLabel* {
      const auto* text = settings->findChild<QLabel*>(QString::fromLatin1(name));
      return text && text->isVisible() ? text->parentWidget()->findChild<QLabel*>(QStringLiteral("podcastLineSymbol"))
                                       : nullptr;
    };
  };
  const auto addedMark = [&settings]() -> const QLabel* {
    return settings->findChild<QLabel*>(QStringLiteral("podcastSettingsResultAdded"));
  };
  // One state to check: how to reach it, how to find its symbol once there, and the palette role
  // the symbol must be drawn in.
  struct Case {
    const char* what;
    std::function<void()> reach;
    std::function<const QLabel*()> find;
    QPalette::ColorRole role;
  };
  // The order matters. The first case subscribes to the podcast, and the second searches for it
  // again and finds the checkmark of a followed one; run first, it would find an add button
  // instead.
  const std::vector<Case> cases{
      {"Podcast added.", added, symbolBeside("podcastSettingsFeedback"), QPalette::PlaceholderText},
      {"a followed podcast's checkmark", found, addedMark, QPalette::Highlight},
      {"a failed search", failed, symbolBeside("podcastSettingsError"), QPalette::PlaceholderText},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    each.reach();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return each.find() != nullptr; }));
    // Fetched once, before the walk, so the label itself must outlast the switch and be redrawn; a
    // rebuilt line would leave this pointer dangling.
    const QLabel* symbol = each.find();
    ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
      // The application palette is read within the step, after the switch, so the wanted colour is
      // the new appearance's.
      EXPECT_EQ(OrvantaTest::pictureInk(*symbol), QApplication::palette().color(each.role))
          << (dark ? "dark" : "light");
    }));
  }
}

// The search's symbols are as large as the texts beside them at every text
// size, following a switch while shown: the added line's, the clear
// button's and the followed podcast's checkmark.
TEST_F(PodcastSettingsTest, TheSearchSymbolsFollowTheTextSize) {
  QWidget window;
  // The size is set on the window around the settings, as a starting point that differs from both
  // sizes tested below, so every step is a real change.
  applyingAppFontSize(window, AppFontSize::standard);
  PodcastSettingsDraft draft;
  auto* settings = podcastSettings(model(), draft, &window);
  window.resize(560, 700);
  window.show();
  auto* query = settings->findChild<QLineEdit*>(QStringLiteral("podcastSettingsQuery"));
  ASSERT_NE(query, nullptr);
  QTest::keyClicks(query, QStringLiteral("orbit"));
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !client_->searches.empty(); }));
  client_->searches.back().second->release(std::vector{resultFor(QStringLiteral("Orbit"))});
  auto* add = settings->findChild<QPushButton*>(QStringLiteral("podcastSettingsAddResult"));
  ASSERT_NE(add, nullptr);
  add->click();
  ASSERT_FALSE(client_->fetches.empty());
  client_->fetches.back().second->release(feedWith(QStringLiteral("Orbit"), {episodeNamed(QStringLiteral("one"))}));
  auto* feedback = settings->findChild<QLabel*>(QStringLiteral("podcastSettingsFeedback"));
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return feedback->isVisible(); }));
  // Width in device-independent pixels: on a display with a scale of 2, a pixmap 32 pixels wide
  // counts as 16, which is the unit the expected side is in.
  const auto side = [](const QLabel& label) { return label.pixmap().deviceIndependentSize().toSize().width(); };
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    applyingAppFontSize(window, size);
    const auto* line = feedback->parentWidget()->findChild<QLabel*>(QStringLiteral("podcastLineSymbol"));
    ASSERT_NE(line, nullptr);
    // The wanted side comes from the label's current font, so the check also fails if the text
    // grew and the symbol kept its old size.
    EXPECT_EQ(side(*line), textSymbolSide(feedback->font()));
    const auto* clear = settings->findChild<QAbstractButton*>(QStringLiteral("podcastSettingsClear"));
    // The clear button is measured against the font of the field it empties, not that of the
    // status line.
    EXPECT_EQ(clear->iconSize().width(), textSymbolSide(query->font()));
    EXPECT_EQ(OrvantaTest::iconInk(*clear), systemRed());
  }
  // Found again, the podcast is marked as followed.
  query->clear();
  // Taken after the clear, so the wait below ends on the search for the retyped word and not on
  // one already answered.
  const std::size_t searches = client_->searches.size();
  QTest::keyClicks(query, QStringLiteral("orbit"));
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return client_->searches.size() > searches; }));
  client_->searches.back().second->release(std::vector{resultFor(QStringLiteral("Orbit"))});
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    applyingAppFontSize(window, size);
    // Looked up again at each size, so it does not matter whether the switch redraws the row or
    // rebuilds it.
    const auto* mark = settings->findChild<QLabel*>(QStringLiteral("podcastSettingsResultAdded"));
    ASSERT_NE(mark, nullptr);
    // This checkmark is measured against the window's own font, where the other symbols follow the
    // font of the text they stand beside.
    EXPECT_EQ(side(*mark), textSymbolSide(window.font()));
  }
}

}  // namespace
}  // namespace Orvanta
