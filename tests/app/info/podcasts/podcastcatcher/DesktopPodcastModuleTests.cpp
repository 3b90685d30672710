#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <utility>
#include <vector>

#include "PodcastFakes.h"
#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/DesktopPodcastModule.h"
#include "app/info/podcasts/views/PodcastArtworkThumbnail.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include <QThreadPool>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/model/AppModel.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/ScrollingColumn.h"

namespace Orvanta {
namespace {

using namespace PodcastTesting;

class DesktopPodcastModuleTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    auto client = std::make_unique<HeldPodcastClient>();
    client_ = client.get();
    catcher_ = std::make_unique<PodcastCatcherModel>(store(), std::move(client), std::make_unique<ScriptedPlayer>());
    card_ = std::make_unique<DesktopPodcastModule>(model(), *catcher_);
    card_->resize(320, 220);
    card_->show();
  }
  void TearDown() override {
    card_.reset();
    catcher_.reset();
    // Artwork addresses still being resolved end (cancelled) before the test does.
    OrvantaTest::finishPoolWork();
    ModelFixture::TearDown();
  }
  template <typename T>
  T* child(const char* name) const {
    return card_->findChild<T*>(QString::fromLatin1(name));
  }

  HeldPodcastClient* client_ = nullptr;
  std::unique_ptr<PodcastCatcherModel> catcher_;
  std::unique_ptr<DesktopPodcastModule> card_;
};

TEST_F(DesktopPodcastModuleTest, SearchesOnceTheQueryRestsThenAddsAndPlays) {
  EXPECT_TRUE(child<QWidget>("podcastEmptyState")->isVisible());
  EXPECT_FALSE(child<QWidget>("podcastPlayerCard")->isVisible());
  card_->setShowingPodcastSearch(true);
  ASSERT_TRUE(card_->isShowingPodcastSearch());
  for (const char* typed : {"o", "or", "orb", "orbit"}) card_->setSearchQuery(QString::fromLatin1(typed));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_->searches.empty(); }, 3000));
  ASSERT_EQ(client_->searches.size(), 1u);
  EXPECT_EQ(client_->searches.front().first, QStringLiteral("orbit"));
  client_->searches.front().second->release(std::vector{resultFor(QStringLiteral("Orbit Hour"))});

  // The popover is a window of its own: its ADD button subscribes.
  QFrame* popover = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("podcastSearchPopover")) popover = qobject_cast<QFrame*>(window);
  }
  ASSERT_NE(popover, nullptr);
  auto* add = popover->findChild<HoverButton*>(QStringLiteral("podcastAddResult"));
  ASSERT_NE(add, nullptr);
  // A result row stands 25 high at the standard text size.
  EXPECT_EQ(popover->findChild<QWidget*>(QStringLiteral("podcastSearchResult"))->minimumHeight(), 25);
  add->click();
  ASSERT_EQ(client_->fetches.size(), 1u);
  client_->fetches.front().second->release(
      feedWith(QStringLiteral("Orbit Hour"), {episodeNamed(QStringLiteral("Pilot"), 754)}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card_->isShowingPodcastSearch(); }, 2000));
  EXPECT_TRUE(card_->searchQuery().isEmpty());
  EXPECT_FALSE(child<QWidget>("podcastEmptyState")->isVisible());
  EXPECT_TRUE(child<QWidget>("podcastPlayerCard")->isVisible());
  EXPECT_EQ(child<QLabel>("podcastPlayerTitle")->text(), QStringLiteral("Select an episode"));
  EXPECT_EQ(child<QLabel>("podcastTotal")->text(), QStringLiteral("--:--"));

  catcher_->play(catcher_->episodes().front());
  EXPECT_EQ(child<QLabel>("podcastPlayerTitle")->text(), QStringLiteral("Pilot"));
  EXPECT_EQ(child<QLabel>("podcastTotal")->text(), QStringLiteral("12:34"));
  child<HoverButton>("podcastForward")->click();
  EXPECT_EQ(catcher_->currentTime(), 5);
  EXPECT_EQ(child<QLabel>("podcastElapsed")->text(), QStringLiteral("0:05"));
  catcher_->removeSelectedSubscription();
  EXPECT_TRUE(child<QWidget>("podcastEmptyState")->isVisible());
}

// The empty card's hint is the platform's caption at every text size, in
// the secondary ink of either appearance.
TEST_F(DesktopPodcastModuleTest, TheEmptyHintKeepsThePlatformCaptionAtEveryTextSize) {
  QLabel* hint = nullptr;
  for (auto* label : child<QWidget>("podcastEmptyState")->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Find a show to start listening.")) hint = label;
  }
  ASSERT_NE(hint, nullptr);
  const QFont caption = fixedFont(10, QFont::Normal);
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    model().setAppFontSize(size);
    EXPECT_EQ(hint->font().pointSizeF(), caption.pointSizeF()) << rawValueString(size).toStdString();
    EXPECT_EQ(hint->font().weight(), QFont::Normal);
  }
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = hint->palette().color(QPalette::WindowText);
    EXPECT_NEAR(ink.alphaF(), 0.5, 0.01) << dark;
    EXPECT_EQ(ink.rgb(), DesktopDashboardPalette::forDarkAppearance(dark).ink.rgb()) << dark;
  }
}

// The header's search and remove buttons stand in the card's title row;
// the episode picker is its own label (title, then the spinner while the
// feed loads or else a chevron) and its menus mark only the current item.
TEST_F(DesktopPodcastModuleTest, TheHeaderAndTheEpisodePickerAsTheCardShowsThem) {
  QWidget* header = moduleTitleAccessory(card_.get());
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->findChild<HoverButton*>(QStringLiteral("podcastSearchButton")), nullptr);
  EXPECT_NE(header->findChild<HoverButton*>(QStringLiteral("podcastRemoveButton")), nullptr);

  const auto feed = feedWith(QStringLiteral("Orbit Hour"),
                             {episodeNamed(QStringLiteral("Pilot"), 754), episodeNamed(QStringLiteral("Two"))});
  auto adding = catcher_->addSearchResult(resultFor(QStringLiteral("Orbit Hour")));
  client_->fetches.back().second->release(feed);
  // Reloading the show: the spinner takes the chevron's place.
  auto reloading = catcher_->selectSubscription(catcher_->subscriptions().front().id);
  const auto* spinner = child<QWidget>("podcastEpisodeSpinner");
  const auto* chevron = child<QWidget>("podcastEpisodeChevron");
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_FALSE(chevron->isVisible());
  client_->fetches.back().second->release(feed);
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_TRUE(chevron->isVisible());
  auto* picker = child<QToolButton>("podcastEpisodePicker");
  EXPECT_TRUE(picker->text().isEmpty());
  EXPECT_EQ(child<QLabel>("podcastEpisodeTitle")->text(), QStringLiteral("Select an episode"));
  EXPECT_EQ(child<QLabel>("podcastEpisodeTitle")->font().weight(), QFont::DemiBold);
  catcher_->play(catcher_->episodes().front());
  EXPECT_EQ(child<QLabel>("podcastEpisodeTitle")->text(), QStringLiteral("Pilot"));
  const QList<QAction*> items = picker->menu()->actions();
  ASSERT_EQ(items.size(), 2);
  for (const QAction* item : items) EXPECT_FALSE(item->isCheckable()) << item->text().toStdString();
  EXPECT_FALSE(items[0]->icon().isNull());
  EXPECT_TRUE(items[1]->icon().isNull());
  for (const QAction* item : child<QToolButton>("podcastShowChooser")->menu()->actions()) {
    EXPECT_FALSE(item->isCheckable());
    EXPECT_FALSE(item->icon().isNull());  // the one show is the chosen one
  }
}

// The card's and the search popover's buttons rest in the grey of the
// card's own ink: white on a light card hid the transport and ADD. The
// transport buttons are circles and ADD a capsule, of the same ink.
TEST_F(DesktopPodcastModuleTest, ButtonsFollowTheCardsInk) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    card_->setShowingPodcastSearch(true);
    card_->setSearchQuery(dark ? QStringLiteral("orbits") : QStringLiteral("orbit"));
    const std::size_t searched = dark ? 2 : 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_->searches.size() == searched; }, 3000));
    client_->searches.back().second->release(std::vector{resultFor(QStringLiteral("Orbit Hour"))});
    QWidget* popover = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == QStringLiteral("podcastSearchPopover") && window->isVisible()) popover = window;
    }
    ASSERT_NE(popover, nullptr);
    ASSERT_NE(popover->findChild<HoverButton*>(QStringLiteral("podcastAddResult")), nullptr);
    // What is typed, and the placeholder before it, in the popover's ink (0.72).
    const auto* field = popover->findChild<QLineEdit*>(QStringLiteral("podcastSearchField"));
    ASSERT_NE(field, nullptr);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(field->palette().color(QPalette::Text).rgb(), ink.rgb());
    EXPECT_NEAR(field->palette().color(QPalette::Text).alphaF(), 0.72, 0.01);
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText).rgb(), ink.rgb());
    EXPECT_NEAR(field->palette().color(QPalette::PlaceholderText).alphaF(), 0.35, 0.01);
    for (QWidget* holder : {static_cast<QWidget*>(card_.get()), popover}) {
      for (const auto* button : holder->findChildren<HoverButton*>()) {
        EXPECT_EQ(button->lightInk(), dark) << button->objectName().toStdString();
      }
    }
    const struct {
      const HoverButton* button;
      int side;  // 0: a capsule of its own size
      double opacity;
    } grounds[] = {{child<HoverButton>("podcastBack"), 22, 0.055},
                   {child<HoverButton>("podcastPlayPause"), 28, 0.12},
                   {child<HoverButton>("podcastForward"), 22, 0.055},
                   {popover->findChild<HoverButton*>(QStringLiteral("podcastAddResult")), 0, 0.08}};
    for (const auto& [button, side, opacity] : grounds) {
      const QColor ground = button->groundColor();
      EXPECT_EQ(ground.rgb(), ink.rgb()) << button->objectName().toStdString();
      EXPECT_NEAR(ground.alphaF(), opacity * (button->isEnabled() ? 1 : HoverButton::disabledOpacity), 0.01)
          << button->objectName().toStdString();
      if (side > 0) EXPECT_EQ(button->size(), QSize(side, side)) << button->objectName().toStdString();
    }
    // The show and episode choosers write in the card's ink too.
    for (const char* name : {"podcastShowChooser", "podcastEpisodePicker"}) {
      EXPECT_EQ(child<QToolButton>(name)->palette().color(QPalette::ButtonText).rgb(), ink.rgb()) << name;
    }
    // "Add a podcast": its text and plus in the ink, on a face they stand out from.
    const auto* add = child<QPushButton>("podcastAddPodcast");
    ASSERT_NE(add, nullptr);
    const QColor text = add->palette().color(QPalette::ButtonText);
    EXPECT_EQ(text.rgb(), ink.rgb());
    EXPECT_GT(std::abs(qGray(add->palette().color(QPalette::Button).rgb()) - qGray(ink.rgb())), 100);
    const QImage plus = add->icon().pixmap(12, 12).toImage();
    bool drawnInInk = false;
    for (int y = 0; y < plus.height(); ++y) {
      for (int x = 0; x < plus.width(); ++x) {
        const QColor pixel = plus.pixelColor(x, y);
        drawnInInk = drawnInInk || (pixel.alpha() > 200 && pixel.rgb() == ink.rgb());
      }
    }
    EXPECT_TRUE(drawnInInk);
    card_->setShowingPodcastSearch(false);
  }
}

// The header's symbols are its font, 10 semibold at the text size, and
// follow a switch while shown.
TEST_F(DesktopPodcastModuleTest, TheHeaderSymbolsFollowTheTextSize) {
  const auto* search = child<HoverButton>("podcastSearchButton");
  const auto* remove = child<HoverButton>("podcastRemoveButton");
  ASSERT_TRUE(search && remove);
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    const int side = moduleTextFont(10, QFont::DemiBold, scale(size)).pixelSize();
    for (const auto* button : {search, remove}) {
      EXPECT_EQ(button->symbolSize(), side) << rawValueString(size).toStdString();
      EXPECT_EQ(button->symbolWeight(), QFont::DemiBold);
    }
  }
  EXPECT_GT(search->symbolSize(), moduleTextFont(10, QFont::DemiBold, scale(AppFontSize::small)).pixelSize());
}

// The menus' checkmark is drawn in the menu's own text colour, which the
// desktop's dark appearance leaves light-schemed: its white ink vanished
// there. The position slider reads out the time under it.
TEST_F(DesktopPodcastModuleTest, TheMenusMarkInTheirOwnColourAndThePositionReadsAsATime) {
  model().setUsesDarkDesktopAppearance(true);
  auto adding = catcher_->addSearchResult(resultFor(QStringLiteral("Orbit Hour")));
  client_->fetches.back().second->release(
      feedWith(QStringLiteral("Orbit Hour"), {episodeNamed(QStringLiteral("Pilot"), 3000)}));
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return child<QToolButton>("podcastEpisodePicker")->isEnabled(); }));
  catcher_->play(catcher_->episodes().front());
  const auto drawnIn = [](const QIcon& icon, QColor colour) {
    const QImage image = icon.pixmap(12, 12).toImage();
    int inColour = 0;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel.alpha() < 200) continue;
        ++opaque;
        if (pixel.rgb() == colour.rgb()) ++inColour;
      }
    }
    return opaque > 0 && inColour == opaque;
  };
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    for (const char* name : {"podcastShowChooser", "podcastEpisodePicker"}) {
      const QMenu* menu = child<QToolButton>(name)->menu();
      ASSERT_FALSE(menu->actions().isEmpty()) << name;
      EXPECT_TRUE(drawnIn(menu->actions().front()->icon(), menu->palette().color(menu->foregroundRole())))
          << name << (dark ? " dark" : " light");
    }
  }

  auto* position = child<QSlider>("podcastPosition");
  catcher_->seek(754);
  EXPECT_EQ(accessibleValue(*position), QStringLiteral("12:34"));
  position->setValue(position->value() + 600);  // a minute on, as a drag
  EXPECT_EQ(accessibleValue(*position), QStringLiteral("13:34"));
}

// A failure's text shows its first three lines beside the warning symbol,
// the last ending in "…".
TEST_F(DesktopPodcastModuleTest, ASearchFailureShowsItsFirstThreeLines) {
  const QString words = QStringLiteral("The directory could not be reached over this network just now ").repeated(6);
  card_->setShowingPodcastSearch(true);
  card_->setSearchQuery(QStringLiteral("orbit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_->searches.empty(); }, 3000));
  client_->searches.front().second->release(std::unexpected(PodcastFailure::transport(words)));
  FirstLinesLabel* error = nullptr;
  ASSERT_TRUE(OrvantaTest::waitUntil([&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == QStringLiteral("podcastSearchPopover"))
        error = window->findChild<FirstLinesLabel*>(QStringLiteral("podcastSearchError"));
    }
    return error != nullptr;
  }));
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_EQ(error->text(), words);
  EXPECT_EQ(error->shownLines().size(), 3);
  EXPECT_TRUE(error->shownLines().last().endsWith(QChar(0x2026)));
}

// At the card's fixed height, at every text size, the player's pieces,
// round transport buttons included, stay inside the player card and clear
// of each other: at the small size the slider ran across the artwork.
TEST_F(DesktopPodcastModuleTest, ThePlayersPiecesFitTheCardWithoutOverlapping) {
  card_->setShowingPodcastSearch(true);
  card_->setSearchQuery(QStringLiteral("orbit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_->searches.empty(); }, 3000));
  client_->searches.front().second->release(std::vector{resultFor(QStringLiteral("Orbit Hour"))});
  HoverButton* add = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("podcastSearchPopover")) {
      add = window->findChild<HoverButton*>(QStringLiteral("podcastAddResult"));
    }
  }
  ASSERT_NE(add, nullptr);
  add->click();
  ASSERT_EQ(client_->fetches.size(), 1u);
  client_->fetches.front().second->release(
      feedWith(QStringLiteral("Orbit Hour"), {episodeNamed(QStringLiteral("Pilot"), 754)}));
  auto* player = child<QWidget>("podcastPlayerCard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->isVisible(); }, 2000));
  catcher_->play(catcher_->episodes().front());
  // At every text size, switched while shown: the card is 186 points of it high.
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    EXPECT_EQ(card_->height(), static_cast<int>(std::ceil(DesktopPodcastModule::moduleHeight * scale(size))));
    card_->layout()->activate();
    player->layout()->activate();
    const char* const names[] = {"podcastArtwork", "podcastPosition", "podcastElapsed", "podcastTotal",
                                 "podcastBack",    "podcastPlayPause", "podcastForward"};
    std::vector<std::pair<const char*, QRect>> pieces;
    for (const char* name : names) {
      const auto* piece = child<QWidget>(name);
      ASSERT_NE(piece, nullptr) << name;
      pieces.emplace_back(name, piece->geometry());
      EXPECT_TRUE(player->rect().contains(piece->geometry())) << name << " leaves the card";
      // Its whole size: nothing squeezed below what it needs.
      EXPECT_GE(piece->height(), piece->minimumSizeHint().height()) << name;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        EXPECT_FALSE(pieces[i].second.intersects(pieces[j].second)) << pieces[i].first << " over " << pieces[j].first;
      }
    }
    const QWidget* chooser = child<QWidget>("podcastEpisodePicker")->parentWidget();
    EXPECT_LE(chooser->geometry().bottom(), player->geometry().top()) << "the chooser row runs into the player";
    EXPECT_LE(player->geometry().bottom(), card_->height()) << "the card leaves the module";
    // From the standard size up the player keeps 5 clear under it.
    if (scale(size) >= 1) EXPECT_LE(player->geometry().y() + player->height(), card_->height() - 5);
  }
}

// A result's title and author are one line each, cut with "…" before the
// ADD button; the player's title shows its first three lines, two beside a
// description, and the description its first two, each ending in "…".
TEST_F(DesktopPodcastModuleTest, LongTextsShowTheirFirstLinesEndingInAnEllipsis) {
  const QString words = QStringLiteral("The longest title that any orbit hour has carried across the dial ").repeated(4);
  card_->setShowingPodcastSearch(true);
  card_->setSearchQuery(QStringLiteral("orbit"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_->searches.empty(); }, 3000));
  PodcastSearchResult wide = resultFor(words);
  wide.author = words;
  client_->searches.front().second->release(std::vector{wide});
  QWidget* row = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("podcastSearchPopover")) {
      row = window->findChild<QWidget*>(QStringLiteral("podcastSearchResult"));
    }
  }
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  const auto* add = row->findChild<HoverButton*>(QStringLiteral("podcastAddResult"));
  for (const char* name : {"podcastSearchResultTitle", "podcastSearchResultAuthor"}) {
    const auto* line = row->findChild<ElidedLineLabel*>(QString::fromLatin1(name));
    ASSERT_NE(line, nullptr) << name;
    EXPECT_EQ(line->text(), words);
    EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << name;
    EXPECT_LE(line->geometry().right(), add->geometry().left()) << name << " runs under ADD";
  }

  row->findChild<HoverButton*>(QStringLiteral("podcastAddResult"))->click();
  ASSERT_EQ(client_->fetches.size(), 1u);
  PodcastEpisode described = episodeNamed(QStringLiteral("described"));
  described.title = words;
  described.descriptionText = words;
  PodcastEpisode bare = episodeNamed(QStringLiteral("bare"));
  bare.title = words;
  client_->fetches.front().second->release(feedWith(QStringLiteral("Orbit Hour"), {described, bare}));
  auto* player = child<QWidget>("podcastPlayerCard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->isVisible(); }, 2000));
  auto* title = child<FirstLinesLabel>("podcastPlayerTitle");
  auto* description = child<FirstLinesLabel>("podcastPlayerDescription");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(description, nullptr);
  for (const auto& [episode, titleLines] : {std::pair{described, 2}, std::pair{bare, 3}}) {
    SCOPED_TRACE(episode.id.toStdString());
    catcher_->play(episode);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    EXPECT_EQ(title->text(), words);
    EXPECT_EQ(title->shownLines().size(), titleLines);
    EXPECT_TRUE(title->shownLines().last().endsWith(QChar(0x2026)));
    EXPECT_GE(title->height(), titleLines * title->fontMetrics().lineSpacing()) << "lines cut through";
    EXPECT_EQ(description->isVisible(), episode.descriptionText.has_value());
    if (episode.descriptionText) {
      EXPECT_EQ(description->shownLines().size(), 2);
      EXPECT_TRUE(description->shownLines().last().endsWith(QChar(0x2026)));
      EXPECT_GE(description->height(), 2 * description->fontMetrics().lineSpacing());
    }
  }
}

// The artwork's microphone grows with the text size; the episode picker's
// label turns to the hover colour while the pointer is over the picker.
TEST_F(DesktopPodcastModuleTest, TheArtworkPlaceholderAndThePullDownsLabelsFollowTheirRules) {
  auto* artwork = child<PodcastArtworkThumbnail>("podcastArtwork");
  ASSERT_NE(artwork, nullptr);
  EXPECT_EQ(artwork->placeholderSymbolSize(), static_cast<int>(std::lround(52 * 0.3)));
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_EQ(artwork->placeholderSymbolSize(), static_cast<int>(std::lround(52 * 0.3 * scale(AppFontSize::extraLarge))));
  PodcastArtworkThumbnail small(12, DesktopDashboardPalette::forDarkAppearance(true));
  EXPECT_EQ(small.placeholderSymbolSize(), 7);  // never under 7
  // Assistive technology walking the card meets no unnamed picture.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(artwork);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->state().invisible);
  EXPECT_EQ(read->childCount(), 0);

  model().setUsesDarkDesktopAppearance(true);
  auto adding = catcher_->addSearchResult(resultFor(QStringLiteral("Orbit Hour")));
  client_->fetches.back().second->release(feedWith(QStringLiteral("Orbit Hour"), {episodeNamed(QStringLiteral("Pilot"))}));
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return child<QToolButton>("podcastEpisodePicker")->isEnabled(); }));
  // Each pull-down's title rests in its share of the ink and turns white
  // under the pointer; the show chooser is named by the show it shows.
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(true).ink;
  const struct {
    const char* pullDown;
    const char* title;
    double opacity;
  } pullDowns[] = {{"podcastEpisodePicker", "podcastEpisodeTitle", 0.66}, {"podcastShowChooser", "podcastShowTitle", 0.82}};
  for (const auto& [name, title, opacity] : pullDowns) {
    SCOPED_TRACE(name);
    auto* pullDown = child<QToolButton>(name);
    const auto titleInk = [&] { return child<QLabel>(title)->palette().color(QPalette::WindowText); };
    EXPECT_EQ(titleInk(), withAlpha(ink, opacity));
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(pullDown, &enter);
    EXPECT_EQ(titleInk(), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(pullDown, &leave);
    EXPECT_EQ(titleInk(), withAlpha(ink, opacity));
  }
  EXPECT_EQ(child<QToolButton>("podcastShowChooser")->accessibleName(), QStringLiteral("Orbit Hour"));
}

// In a dashboard column the wheel scrolls the column: it moves the episode's
// position only once a click gave the slider the focus.
TEST_F(DesktopPodcastModuleTest, TheWheelOverThePositionScrollsTheColumnUntilTheSliderIsClicked) {
  auto adding = catcher_->addFeed(QStringLiteral("https://feeds.example/orbit"));
  ASSERT_EQ(client_->fetches.size(), 1u);
  client_->fetches.front().second->release(feedWith(QStringLiteral("Orbit Hour"), {episodeNamed(QStringLiteral("Pilot"), 754)}));
  QCoro::waitFor(adding);
  ASSERT_FALSE(catcher_->episodes().empty());
  catcher_->play(catcher_->episodes().front());
  catcher_->pause();
  catcher_->seek(100);

  OrvantaTest::ScrollingColumn column;
  // The fixture frees the card, not the column.
  struct GivenBack {
    std::unique_ptr<DesktopPodcastModule>& card;
    ~GivenBack() { card->setParent(nullptr); }
  } givenBack{card_};
  ASSERT_TRUE(column.show(card_.get()));
  auto* slider = child<QSlider>("podcastPosition");
  ASSERT_TRUE(slider->isEnabled());
  OrvantaTest::ScrollingColumn::turnWheelOver(slider);
  EXPECT_EQ(catcher_->currentTime(), 100);
  EXPECT_GT(column.scrolled(), 0) << "the column scrolls instead";
  column.scrollToTop();
  slider->setFocus(Qt::MouseFocusReason);
  OrvantaTest::ScrollingColumn::turnWheelOver(slider);
  EXPECT_NE(catcher_->currentTime(), 100);
  EXPECT_EQ(column.scrolled(), 0);
}

}  // namespace
}  // namespace Orvanta
