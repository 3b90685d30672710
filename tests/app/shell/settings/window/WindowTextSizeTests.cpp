// The settings window and a module's documentation window take the text
// size as the scenes open them: the body text, the text styles relative to
// it and the documentation's symbols, and they follow a change of it; the
// settings window's symbols and secondary texts follow the appearance too.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <functional>
#include <map>
#include <utility>

#include "SettingsFixture.h"
#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/memory/AIMemoryStore.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/shell/settings/AIMemoryManagerView.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/PoolWorkDrain.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/windows/AppScenes.h"
#include "app/shell/settings/AISettingsSection.h"
#include "app/shell/settings/GeneralSettingsPages.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsView.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/support/EventWait.h"
#include "app/support/TextSizeWalk.h"

using namespace Orvanta;

using WindowTextSize = OrvantaTest::SettingsFixture;

// The windows stay open and the same label pointers are used through every size change, so the
// fonts and pixmaps have to be updated in place; a rebuild would leave the pointers dangling.
TEST_F(WindowTextSize, TextStylesAndSymbolsKeepTheirFactorsAtEveryTextSize) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  // Read before the first size change, as the base for the factors. `pointSizeF` is -1 for a font
  // set in pixels, which would make the products meaningless, hence the check. With a body of 10
  // points, Extra Large gives 13.6 and its caption 11.56.
  const double body = QApplication::font().pointSizeF();
  ASSERT_GT(body, 0);
  model().setAppFontSize(AppFontSize::extraLarge);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  auto* header = settings->findChild<QWidget*>(QStringLiteral("sectionHeader"));
  ASSERT_NE(header, nullptr);
  auto* caption = header->findChild<QLabel*>(QStringLiteral("text"));
  ASSERT_NE(caption, nullptr);
  EXPECT_NEAR(settings->font().pointSizeF(), body * 1.36, 0.01);
  // A section header is the caption style: 0.85 of the body text.
  EXPECT_NEAR(caption->font().pointSizeF(), body * 1.36 * 0.85, 0.01);

  auto* documentation = scenes.openWindow(AppScene::moduleDocumentation, DesktopModule::clock);
  ASSERT_NE(documentation, nullptr);
  auto* symbol = documentation->findChild<QLabel*>(QStringLiteral("documentSymbol"));
  ASSERT_NE(symbol, nullptr);
  // The symbol is 32 points at the text size, in its 54-point tile.
  EXPECT_EQ(symbol->pixmap().width(), 44);
  EXPECT_EQ(symbol->size(), QSize(54, 54));

  model().setAppFontSize(AppFontSize::small);
  EXPECT_NEAR(caption->font().pointSizeF(), body * 0.88 * 0.85, 0.01);
  EXPECT_EQ(symbol->pixmap().width(), 28);
  model().setAppFontSize(AppFontSize::standard);
  EXPECT_NEAR(caption->font().pointSizeF(), body * 0.85, 0.01);
  EXPECT_EQ(symbol->pixmap().width(), 32);

  // The tabs' symbols stand at their titles' size, switched and made alike.
  auto* tabs = settings->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
  ASSERT_NE(tabs, nullptr);
  std::map<AppFontSize, int> sides;
  // Goes through the sizes with the window open and ends at the standard one.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    model().setAppFontSize(size);
    // A font set in points reports no pixel size of its own, so `QFontInfo` is asked for the size
    // really used; icon sizes are in pixels.
    const int title = QFontInfo(tabs->tabBar()->font()).pixelSize();
    EXPECT_EQ(tabs->iconSize(), QSize(title, title)) << rawValueString(size).toStdString();
    // The icon size alone would be right even for a tab without a picture, so each tab must also
    // give a pixmap at that size.
    for (int index = 0; index < tabs->count(); ++index)
      EXPECT_FALSE(tabs->tabIcon(index).pixmap(tabs->iconSize()).isNull()) << index;
    sides[size] = title;
  }
  // Icons and titles that both stayed at one size would pass the equality above; the strict order
  // shows that they really changed.
  EXPECT_LT(sides[AppFontSize::small], sides[AppFontSize::standard]);
  EXPECT_LT(sides[AppFontSize::standard], sides[AppFontSize::extraLarge]);
}

// The search's results are made as the query is typed: at the window's text
// size, and following a change of it while they show.
TEST_F(WindowTextSize, SearchResultsTakeAndFollowTheTextSize) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  const double body = QApplication::font().pointSizeF();
  // Set before the window opens, so the rows made by the typing below must pick up a size that is
  // already in force.
  model().setAppFontSize(AppFontSize::extraLarge);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  auto* field = settings->findChild<QLineEdit*>(QStringLiteral("settingsSearchField"));
  auto* results = settings->findChild<QWidget*>(QStringLiteral("settingsSearchResults"));
  ASSERT_TRUE(field && results);
  // Looks the rows up again on each call, because typing can replace them.
  const auto rowSizes = [&] {
    QList<double> sizes;
    for (auto* row : results->findChildren<QPushButton*>()) sizes.append(row->font().pointSizeF());
    return sizes;
  };
  QTest::keyClicks(field, QStringLiteral("wallpaper"));
  // The loops below would pass without checking anything if the search had found no rows.
  ASSERT_FALSE(rowSizes().isEmpty());
  for (const double size : rowSizes()) EXPECT_NEAR(size, body * 1.36, 0.01);
  // Nothing is typed between this change and the check, so rows already showing have to follow it.
  model().setAppFontSize(AppFontSize::small);
  for (const double size : rowSizes()) EXPECT_NEAR(size, body * 0.88, 0.01);
  // The empty result's caption: 0.85 of the body text.
  QTest::keyClicks(field, QStringLiteral("zzzz"));
  auto* none = results->findChild<QLabel*>();
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->text().startsWith(QStringLiteral("No settings found")));
  // Made while the size is Small, so both factors apply: a body of 10 points gives 10 × 0.88 ×
  // 0.85 = 7.48.
  EXPECT_NEAR(none->font().pointSizeF(), body * 0.88 * 0.85, 0.01);
  model().setAppFontSize(AppFontSize::standard);
}

// The pages' readings, percentages, badge, notes and headings take the
// window's text size and follow a change of it in place, each in its own
// style.
TEST_F(WindowTextSize, ReadingsPercentagesAndNotesFollowTheTextSizeInTheirStyles) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  const double body = QApplication::font().pointSizeF();
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  // The cases reach their pages through this state, so one window serves them all.
  auto& state = settings->findChild<SettingsView*>()->state();
  // Gives back a function that searches when called instead of a label, because the table is built
  // before the cases open their pages.
  const auto named = [settings](const char* name) {
    return [settings, name] { return settings->findChild<QLabel*>(QString::fromLatin1(name)); };
  };
  // For labels found by their words: the opening words are enough, and the first label that begins
  // with them is taken.
  const auto beginning = [settings](const char* text) {
    return [settings, text]() -> QLabel* {
      for (auto* label : settings->findChildren<QLabel*>())
        if (label->text().startsWith(QString::fromUtf8(text))) return label;
      return nullptr;
    };
  };
  // One text to check: how to bring it up, how to find it, and the size and weight its style
  // should have. The size is a factor of the body text, so the same row holds at every text size.
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<QLabel*()> label;
    double style;  // against the body text
    QFont::Weight weight = QFont::Normal;
  };
  const auto thermal = [&] { state.setGeneralPage(QStringLiteral("thermal")); };
  const auto weather = [&] { state.openModuleSettings(DesktopModule::weather); };
  const auto documentation = [&] {
    state.setSelectedTab(QStringLiteral("about"));
    state.setAboutPage(QStringLiteral("documentation"));
  };
  // The first text inside a named widget.
  const auto inside = [settings](const char* name, const char* text) {
    // With a null `text` the search has no name to match and takes any label in the box. A missing
    // box gives null, which the loop reports under the case's name.
    return [settings, name, text]() -> QLabel* {
      auto* box = settings->findChild<QWidget*>(QString::fromLatin1(name));
      return box ? box->findChild<QLabel*>(text ? QString::fromLatin1(text) : QString()) : nullptr;
    };
  };
  // Factors multiply where a style is itself scaled: the cut-off scale is 0.85 × 0.9 = 0.765 of
  // the body text. Rows without a weight expect a normal one.
  const Case cases[] = {
      {"version line", [&] { state.setGeneralPage(QStringLiteral("app")); }, named("currentVersion"), 0.92,
       QFont::Medium},
      {"wallpaper feedback",
       [&] {
         state.setGeneralPage(QStringLiteral("layout"));
         // The feedback is put into the state directly, so the line can be checked without
         // changing a wallpaper.
         state.setWallpaperFeedback(wallpaperFeedbackText(DesktopWallpaperAppearance::dark, std::nullopt));
       },
       inside("wallpaperFeedback", "text"), 0.85},
      {"cut-off scale", thermal, inside("cutoffScale", nullptr), 0.85 * 0.9},
      {"thermal pressure", thermal, named("thermalPressure"), 1.0},
      {"CPU temperature", thermal, named("cpuTemperature"), 1.0},
      {"battery temperature", thermal, named("batteryTemperature"), 1.0},
      {"cut-off badge", thermal, named("cutoffBadge"), 1.0, QFont::DemiBold},
      {"wallpaper percentage", [&] { state.setGeneralPage(QStringLiteral("layout")); },
       [settings] { return settings->findChild<QWidget*>(QStringLiteral("percentRow"))->findChildren<QLabel*>().last(); },
       1.0},
      {"key status", weather, named("weatherKitKeyStatus"), 0.85},
      // The place's progress and outcome lines, shown while it is looked up
      // and after.
      {"place progress", weather, named("weatherLocationProgress"), 0.85},
      {"place feedback", weather, named("weatherLocationFeedback"), 0.85},
      {"scratch sensitivity", [&] { state.openModuleSettings(DesktopModule::djDeck); },
       named("djScratchSensitivityValue"), 0.92},
      {"stack height",
       [&] {
         // The module's settings are opened first and then the group inside them that holds the
         // stack height.
         state.openModuleSettings(DesktopModule::aiChat);
         state.setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::chatLayout), true);
       },
       named("aiChatStackHeightValue"), 1.0},
      {"forecast note", weather, beginning("WeatherKit supplies worldwide"), 0.85},
      {"key note", weather, beginning("Outside Japan, forecasts come from"), 0.85},
      {"document summary", documentation, named("documentCardSummary"), 0.85},
      {"document title", documentation, named("documentCardTitle"), 0.92, QFont::DemiBold},
      {"documentation subtitle", documentation, beginning("Technical details for every"), 0.92},
      {"category heading", documentation, inside("category.System", nullptr), 1.0, QFont::DemiBold},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    // Must come before the lookup, which searches the window as it is after the page is opened.
    each.open();
    QLabel* label = each.label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().weight(), each.weight);
    // The label found once is kept for all three sizes, so it has to be restyled and not replaced.
    // Standard comes last, which lets the next case open at the standard size.
    for (const auto& [size, factor] : {std::pair{AppFontSize::extraLarge, 1.36}, std::pair{AppFontSize::small, 0.88},
                                       std::pair{AppFontSize::standard, 1.0}}) {
      model().setAppFontSize(size);
      // For the document title at Extra Large the factor is 1.36 × 0.92 = 1.2512, so a body of 10
      // points gives 12.51. The tolerance covers the rounding of fractional point sizes.
      EXPECT_NEAR(label->font().pointSizeF(), body * factor * each.style, 0.01) << rawValueString(size).toStdString();
    }
  }
}

// The usage preview is a window of its own over the settings window: its
// headline (the body text, semibold) and its button take the settings
// window's text size, and follow a change while it is open.
TEST_F(WindowTextSize, TheUsagePreviewSheetTakesAndFollowsTheTextSize) {
  // Declared before `scenes`, so it is destroyed after it: the settings window is given its
  // address below.
  UsageAnalytics usage(model().defaults(), std::nullopt, QStringLiteral("1.0.0"), 6);
  AppScenes scenes(model());
  installSettingsWindow(scenes, &usage);
  const double body = QApplication::font().pointSizeF();
  model().setAppFontSize(AppFontSize::extraLarge);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  settings->findChild<SettingsView*>()->state().setGeneralPage(QStringLiteral("app"));
  // The buttons are found by their exact text. It returns null when there is none, so the checks
  // fail cleanly instead of clicking a null button.
  const auto button = [settings](const char* text) -> QPushButton* {
    for (auto* candidate : settings->findChildren<QPushButton*>())
      if (candidate->text() == QLatin1String(text)) return candidate;
    return nullptr;
  };
  ASSERT_NE(button("Preview unsent summary"), nullptr);
  button("Preview unsent summary")->click();
  QLabel* headline = nullptr;
  // The preview is a window of its own but still a descendant of the settings window, so searching
  // from there finds its labels and buttons.
  for (auto* label : settings->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("Unsent usage summary")) headline = label;
  QPushButton* done = button("Done");
  ASSERT_NE(headline, nullptr);
  ASSERT_NE(done, nullptr);
  // Waits for the preview's window, not the settings window, to be on screen before its fonts are
  // read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(headline->window()));
  EXPECT_EQ(headline->font().weight(), QFont::DemiBold);
  // The first round sets the size that is already in force and so checks what the preview opened
  // with; the second checks that it follows a change.
  for (const auto& [size, factor] : {std::pair{AppFontSize::extraLarge, 1.36}, std::pair{AppFontSize::standard, 1.0}}) {
    model().setAppFontSize(size);
    SCOPED_TRACE(rawValueString(size).toStdString());
    EXPECT_NEAR(headline->font().pointSizeF(), body * factor, 0.01);
    EXPECT_NEAR(done->font().pointSizeF(), body * factor, 0.01);
  }
}

// A card shows its summary in at most two lines, as tall as the lines it
// draws at every text size; a longer one is cut, its text kept whole.
TEST_F(WindowTextSize, DocumentCardsShowTheirSummariesInTwoWholeLines) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  auto& state = settings->findChild<SettingsView*>()->state();
  state.setSelectedTab(QStringLiteral("about"));
  state.setAboutPage(QStringLiteral("documentation"));
  // Both ends of the scale are tried, since the wrapping and the line height each change with the
  // font.
  for (const auto size : {AppFontSize::extraLarge, AppFontSize::small}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    // The new font reaches the cards' layout through posted events; widths and heights read before
    // they are handled could be the old ones.
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    const auto summaries = settings->findChildren<QLabel*>(QStringLiteral("documentCardSummary"));
    // One summary for each document card; the number has to be changed when a card is added or
    // removed.
    ASSERT_EQ(summaries.size(), 27);
    int cut = 0;
    for (const QLabel* summary : summaries) {
      const QString whole = summary->text();
      // Works out the lines as drawn, with the label's own font and the width inside its margins,
      // and at most two of them.
      const QStringList lines = lineLimitedText(whole, summary->font(), summary->contentsRect().width(), 2);
      ASSERT_FALSE(lines.isEmpty()) << whole.toStdString();
      // The ellipsis belongs to the drawn lines only. If `text()` ended in one, the label would
      // have been given a shortened summary.
      EXPECT_FALSE(whole.endsWith(QChar(0x2026))) << "the text is the whole summary";
      if (lines.last().endsWith(QChar(0x2026))) ++cut;
      // The height asked for follows the lines drawn, not the limit: with a line spacing of 15
      // pixels, one line asks for 15 and two for 30.
      EXPECT_EQ(summary->heightForWidth(summary->width()), int(lines.size()) * summary->fontMetrics().lineSpacing());
      // The layout may give a card more room than it asks for, but less would cut through a line.
      EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << whole.toStdString();
    }
    // At these widths some summaries need a third line and end in "…".
    EXPECT_GT(cut, 0);
  }
  model().setAppFontSize(AppFontSize::standard);
}

// A slider's percentage column is 36 points wide, and wider where the text
// size needs it, so "100%" shows whole.
TEST_F(WindowTextSize, APercentageColumnHoldsOneHundredPercentAtEveryTextSize) {
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  settings->findChild<SettingsView*>()->state().setGeneralPage(QStringLiteral("layout"));
  // The percentage is taken as the last label found in the row.
  auto* percent = settings->findChild<QWidget*>(QStringLiteral("percentRow"))->findChildren<QLabel*>().last();
  ASSERT_NE(percent, nullptr);
  // Checked before any size change: at the standard size "100%" fits and the minimum width holds
  // exactly.
  EXPECT_EQ(percent->width(), 36);
  for (const auto size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    model().setAppFontSize(size);
    // The text measured is the one a full slider shows. If it needs 41 pixels the column must have
    // at least 41; if it needs 25, the column still keeps 36.
    EXPECT_GE(percent->width(), std::max(36, percent->fontMetrics().horizontalAdvance(wholePercentText(1.0))))
        << rawValueString(size).toStdString();
  }
}

// Switching the appearance while Settings is open recolours its symbols and
// secondary texts in place: a tab's and a section header's symbol, the
// switches' symbols, the weather's "Use Current Location", the scratch
// sensitivity's value, Fan Boost's return line, the displays and wallpaper
// lines, the animation picker's scenes, the clock's and the vocabulary's
// status lines, the About card's texts, links and their symbols and the
// memory manager's symbols and counts.
TEST_F(WindowTextSize, SymbolsAndSecondaryTextsFollowAnAppearanceSwitch) {
  // Each case opens its place, finds one widget and reads the colour it shows under the dark
  // palette and again under the light one, without reopening anything in between.
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  auto* settings = scenes.openWindow(AppScene::settings);
  ASSERT_NE(settings, nullptr);
  auto& state = settings->findChild<SettingsView*>()->state();
  // A copy of the palette in force at the start. The dark colours are derived from it, and the
  // guard puts it back even when an assertion ends the test early.
  const QPalette light = QApplication::palette();
  const auto restore = qScopeGuard([light] { QApplication::setPalette(light); });
  // The memory manager over a chat session on a scratch workspace, with one fact.
  QTemporaryDir workspace;
  ASSERT_TRUE(workspace.isValid());
  std::unique_ptr<AIChatSessionModel> session;
  std::unique_ptr<AIMemoryManagerView> memories;
  // The view goes before the session it was built on, and pool work is finished after each. Guards
  // run in reverse order of declaration, so this happens before the scratch workspace is deleted.
  const auto closeMemories = qScopeGuard([&] {
    memories.reset();
    OrvantaTest::finishPoolWork();
    session.reset();
    OrvantaTest::finishPoolWork();
  });
  const auto openMemories = [&] {
    // Several cases share this opener; the first builds the manager and the later ones reuse it.
    if (memories) return;
    const std::filesystem::path root(workspace.path().toStdString());
    auto store = std::make_shared<AIMemoryStore>(root);
    // One stored fact is enough to produce a memory row, with its kind symbol and edit button, for
    // the cases below.
    ASSERT_TRUE(store->remember({AIMemoryCandidate{AIMemoryKind::preference, QStringLiteral("drink"),
                                                   QStringLiteral("Tea"), 0.9, std::nullopt}},
                                std::nullopt, std::nullopt, false)
                    .has_value());
    AIChatSessionDependencies dependencies;
    dependencies.memoryStore = store;
    // The session works on the same root and is handed the store that already holds the fact, so
    // the manager has something to list.
    session = std::make_unique<AIChatSessionModel>(root, true, std::move(dependencies));
    memories = std::make_unique<AIMemoryManagerView>(*session);
    memories->show();
    // The row does not have to be there as soon as the view is shown, so the opener waits for it
    // before a case looks inside.
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return memories->findChild<QWidget*>(QStringLiteral("memoryRow")); }));
  };
  // A shown one: a rebuild leaves the old widgets hidden until deleted.
  const auto inMemories = [&memories](const char* name) {
    // Holds a reference to the pointer, not the view, because the manager does not exist yet when
    // the table is built.
    return [&memories, name]() -> QWidget* {
      for (auto* widget : memories->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (!widget->isHidden()) return widget;
      return nullptr;
    };
  };
  // Only a visible label counts, so a label with the same words on a page not showing is passed
  // over.
  const auto labelled = [settings](const QString& text) -> QLabel* {
    for (auto* label : settings->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == text) return label;
    return nullptr;
  };
  const auto named = [settings](const char* name) {
    return [settings, name] { return settings->findChild<QWidget*>(QString::fromLatin1(name)); };
  };
  // A symbol label's symbol or text.
  const auto part = [](std::function<QWidget*()> line, const char* name) {
    // Takes its own copy of the lookup, since the one passed in is gone by the time the case runs.
    // A missing line gives null, not a crash.
    return [line, name]() -> QWidget* {
      auto* found = line();
      return found ? found->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    };
  };
  // What a widget shows: its text's colour, its picture's, its icon's, its
  // button text's.
  const auto text = [](const QWidget& widget) { return widget.palette().color(widget.foregroundRole()); };
  // The probes cast without checking, so a row of the table must pair `picture` with a label,
  // `icon` with a button and `firstItem` with a combo box.
  const auto picture = [](const QWidget& widget) { return OrvantaTest::inkOf(static_cast<const QLabel&>(widget).pixmap()); };
  const auto icon = [](const QWidget& widget) {
    const auto& button = static_cast<const QAbstractButton&>(widget);
    return OrvantaTest::inkOf(button.icon().pixmap(button.iconSize()));
  };
  // A symbol in the secondary colour whose strokes overlap where they meet,
  // or are thinner than a pixel at the text's size: the colour, and about
  // its strength.
  const auto secondaryStrokes = [picture](const QWidget& symbol) {
    // Only a small difference in strength is forgiven. With a secondary alpha of 128, a drawn 120
    // is taken as 128 and can match, while 110 stays as it is and fails. The colour itself still
    // has to match exactly.
    QColor drawn = picture(symbol);
    const QColor secondary = symbol.palette().color(QPalette::PlaceholderText);
    if (std::abs(drawn.alpha() - secondary.alpha()) <= 12) drawn.setAlpha(secondary.alpha());
    return drawn;
  };
  const auto firstItem = [](const QWidget& widget) {
    return OrvantaTest::inkOf(static_cast<const QComboBox&>(widget).itemIcon(0).pixmap(14, 14));
  };
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<QWidget*()> find;
    std::function<QColor(const QWidget&)> shown;
    // The window's colour it should show, and at what strength.
    QPalette::ColorRole role;
    // Multiplies the role's own alpha: a text at 0.6 of a colour with alpha 0.5 should show at
    // 0.3.
    double strength = 1.0;
    // A platform button's label: the control grey of the window's scheme.
    bool controlGrey = false;
  };
  const auto layout = [&] { state.setGeneralPage(QStringLiteral("layout")); };
  const auto about = [&] {
    state.setSelectedTab(QStringLiteral("about"));
    state.setAboutPage(QStringLiteral("about"));
  };
  // Primary symbols are expected in the window's text colour, secondary texts and symbols in the
  // placeholder colour and button icons in the button text colour. The opener of the tab symbol's
  // row is empty because the tabs are there on every page.
  const Case cases[] = {
      {"section header's symbol", [&] { state.setGeneralPage(QStringLiteral("thermal")); },
       [settings]() -> QWidget* {
         auto* header = settings->findChild<QWidget*>(QStringLiteral("sectionHeader"));
         return header ? header->findChild<QLabel*>(QStringLiteral("symbol")) : nullptr;
       },
       picture, QPalette::WindowText},
      {"a tab's symbol", [] {}, named("settingsTabs"),
       [](const QWidget& tabs) { return OrvantaTest::inkOf(static_cast<const QTabWidget&>(tabs).tabIcon(2).pixmap(16, 16)); },
       QPalette::WindowText},
      {"Use Current Location", [&] { state.openModuleSettings(DesktopModule::weather); },
       named("useCurrentWeatherLocation"), icon, QPalette::ButtonText},
      {"scratch sensitivity", [&] { state.openModuleSettings(DesktopModule::djDeck); },
       named("djScratchSensitivityValue"), text, QPalette::PlaceholderText},
      {"About's tagline", about, [&] { return labelled(QStringLiteral("Free desktop system and thermal monitor")); },
       text, QPalette::PlaceholderText},
      {"About's version, fainter", about, [&] { return labelled(currentVersionText()); }, text,
       QPalette::PlaceholderText, 0.6},
      {"About's link", about, named("dataSourcesButton"),
       [](const QWidget& link) { return static_cast<const HoverButton&>(link).titleColor(); }, QPalette::PlaceholderText},
      {"About's link symbol", about, named("dataSourcesButton"),
       [](const QWidget& link) { return static_cast<const HoverButton&>(link).leadingSymbolColor(); },
       QPalette::PlaceholderText},
      {"About's brand symbol", about, named("brandSymbol"), secondaryStrokes, QPalette::PlaceholderText},
      {"Fan Boost's return line", [&] { state.setGeneralPage(QStringLiteral("thermal")); },
       named("returnTemperatures"), text, QPalette::PlaceholderText},
      {"dashboard switch's symbol", layout, named("showsDashboard"), icon, QPalette::WindowText},
      {"grid switch's symbol", layout, named("snapsToGrid"), icon, QPalette::WindowText},
      {"connected displays' symbol", layout, part(named("connectedDisplays"), "symbol"), picture,
       QPalette::PlaceholderText},
      {"connected displays' text", layout, part(named("connectedDisplays"), "text"), text, QPalette::PlaceholderText},
      {"appearance switch's symbol", layout, named("followsSystemAppearance"), icon, QPalette::WindowText},
      {"dark wallpaper switch's symbol", layout, named("darkWallpaperMode"), icon, QPalette::WindowText},
      {"wallpaper feedback's symbol", layout, part(named("wallpaperFeedback"), "symbol"), picture,
       QPalette::PlaceholderText},
      {"animated wallpaper switch's symbol", layout, named("animatedWallpaperToggle"), icon, QPalette::WindowText},
      {"animation picker's scene symbol", layout, named("animationPicker"), firstItem, QPalette::WindowText},
      {"clock zone count", [&] { state.openModuleSettings(DesktopModule::clock); }, named("clockZoneCount"), text,
       QPalette::PlaceholderText},
      {"Add Time Zone's symbol", [&] { state.openModuleSettings(DesktopModule::clock); }, named("addClockZone"), icon,
       QPalette::ButtonText, 1.0, true},
      {"vocabulary source's symbol", [&] { state.openModuleSettings(DesktopModule::vocabularyStudy); },
       part(named("vocabularySourceStatus"), "symbol"), picture, QPalette::PlaceholderText},
      {"vocabulary source's text", [&] { state.openModuleSettings(DesktopModule::vocabularyStudy); },
       part(named("vocabularySourceStatus"), "text"), text, QPalette::PlaceholderText},
      {"memories' empty symbol", openMemories, inMemories("emptyMemoriesSymbol"), picture, QPalette::PlaceholderText},
      {"memories' count symbol", openMemories, part(inMemories("activeCount"), "symbol"), picture,
       QPalette::PlaceholderText},
      {"memories' count text", openMemories, part(inMemories("activeCount"), "text"), text, QPalette::PlaceholderText},
      {"a memory's kind symbol", openMemories, inMemories("memoryKindSymbol"), secondaryStrokes,
       QPalette::PlaceholderText},
      {"a memory's edit symbol", openMemories, inMemories("editMemory"), icon, QPalette::WindowText},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    // The place is opened under the light palette, so the first switch below is a change seen by a
    // widget that already exists.
    each.open();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    // Looked up once for both appearances; from here on the same widget must recolour itself.
    QWidget* widget = each.find();
    ASSERT_NE(widget, nullptr);
    // Dark comes first because the window starts out light. Ending on light checks the way back
    // and leaves the next case a light window.
    for (const bool dark : {true, false}) {
      QApplication::setPalette(dark ? OrvantaTest::darkColours(light) : light);
      // The recolouring may be queued, so the events are handled before the colour is read.
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      // Read after the switch, so the window's palette is already the new one. A case marked
      // `controlGrey` takes its colour from the scheme alone, and the role in its row is not used.
      QColor wanted = each.controlGrey ? QColor(Orvanta::controlForegroundColor(dark, false, true).rgba())
                                        : settings->palette().color(each.role);
      wanted.setAlphaF(wanted.alphaF() * static_cast<float>(each.strength));
      EXPECT_EQ(each.shown(*widget), wanted) << (dark ? "dark" : "light");
    }
  }
}

namespace {

// A settings window as the scene opens it, on one page.
std::unique_ptr<AppSceneWindow> settingsWindowOn(AppModel& model, const QString& tab, const QString& page,
                                                 std::optional<DesktopModule> openCard) {
  // Built directly instead of through `AppScenes`, so that two settings windows can be open side
  // by side for a comparison. The content is kept as a raw pointer only to set its state here.
  auto* content = new SettingsView(model, SettingsViewServices{});
  auto window = std::make_unique<AppSceneWindow>(model, description(AppScene::settings), std::nullopt, content);
  auto& state = content->state();
  state.setSelectedTab(tab);
  // The page goes to the setter of the chosen tab; for any other tab it is ignored. All of this is
  // set before the window is shown, so it comes up on the right page.
  if (tab == QLatin1String("general")) state.setGeneralPage(page);
  if (tab == QLatin1String("modules")) state.setModulesPage(page);
  if (tab == QLatin1String("about")) state.setAboutPage(page);
  if (openCard) state.setModuleExpanded(*openCard, true);
  // A fixed size gives the compared windows the same width, so a difference between them does not
  // come from wrapping at another width.
  window->resize(760, 640);
  window->show();
  return window;
}

}  // namespace

// Every page of the window, switched while open to the dark appearance at
// Extra Large and back to the light one at Small, shows what a window built
// in that state shows: the same words, fonts, inks and symbols.
TEST_F(WindowTextSize, EveryPageSwitchedWhileOpenShowsWhatAFreshOneShows) {
  const QPalette light = QApplication::palette();
  // Set up before the first assertion, so a failed one still leaves the palette and text size as
  // the following tests expect them.
  const auto restore = qScopeGuard([&] {
    QApplication::setPalette(light);
    model().setAppFontSize(AppFontSize::standard);
  });
  // The page a window is opened on, and the module card to expand there, if any.
  struct Page {
    const char* tab;
    const char* page;
    std::optional<DesktopModule> card;
  };
  const Page pages[] = {{"general", "app", {}},     {"general", "layout", {}},
                        {"general", "thermal", {}}, {"modules", "builtIn", DesktopModule::clock},
                        {"about", "about", {}},     {"about", "documentation", {}}};
  for (const auto& page : pages) {
    SCOPED_TRACE(std::string(page.tab) + "/" + page.page);
    // The page before ended at Small, so each one starts again from the standard size in light.
    QApplication::setPalette(light);
    model().setAppFontSize(AppFontSize::standard);
    // Opened before either change and kept through both, so it carries along anything a switch
    // failed to update.
    const auto live = settingsWindowOn(model(), QString::fromLatin1(page.tab), QString::fromLatin1(page.page), page.card);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    // The second step starts from the dark Extra Large state, so both the text size and the
    // appearance change again in the same open window.
    for (const auto& [size, dark] : {std::pair{AppFontSize::extraLarge, true}, std::pair{AppFontSize::small, false}}) {
      SCOPED_TRACE(rawValueString(size).toStdString() + (dark ? " dark" : " light"));
      model().setAppFontSize(size);
      QApplication::setPalette(dark ? OrvantaTest::darkColours(light) : light);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      // Built only after the switch, so it has never seen another state and serves as the
      // reference. It goes away at the end of the round, and the next state gets its own.
      const auto fresh = settingsWindowOn(model(), QString::fromLatin1(page.tab), QString::fromLatin1(page.page), page.card);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      using OrvantaTest::ViewLook;
      const QStringList differences =
          ViewLook::differences(ViewLook(QStringLiteral("Settings"), *live, {}, ViewLook::widgetsOnly),
                                ViewLook(QStringLiteral("Settings"), *fresh, {}, ViewLook::widgetsOnly));
      // One missed update can show up in many widgets, so only the first twelve differences are
      // printed.
      EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 12).join(u'\n').toStdString();
      const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts");
      QDir().mkpath(folder);
      // The open window is saved whether or not it matched, since a failed `EXPECT` does not end
      // the round.
      live->grab().save(QStringLiteral("%1/settings-%2-%3-%4.png")
                            .arg(folder, QString::fromLatin1(page.page), rawValueString(size),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
  }
}

// A symbol beside words is as large as they are at every text size: the
// section headers', the labelled rows' and the switches' symbols, a
// documentation card's symbol (title-3) and arrow (caption), a module
// card's header symbol; the AUTO badge is the second caption at semibold.
TEST_F(WindowTextSize, SymbolsBesideWordsTakeTheirSizeAtEveryTextSize) {
  const auto restore = qScopeGuard([&] { model().setAppFontSize(AppFontSize::standard); });
  const double body = QApplication::font().pointSizeF();
  // The symbol sizes measured at the standard text size, by name, for the other two sizes to be
  // compared with.
  std::map<QString, int> standard;
  // Standard has to stay first: the later rounds read its sizes with `at`, which throws for a name
  // that was not recorded.
  for (const auto& [size, factor] : {std::pair{AppFontSize::standard, 1.0}, std::pair{AppFontSize::extraLarge, 1.36},
                                     std::pair{AppFontSize::small, 0.88}}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    for (const char* page : {"layout", "documentation", "builtIn"}) {
      // The page name also decides the tab: "layout" is under general, "documentation" under about
      // and "builtIn" under modules.
      const std::string pageName(page);
      const QString tab = pageName == "layout"          ? QStringLiteral("general")
                          : pageName == "documentation" ? QStringLiteral("about")
                                                        : QStringLiteral("modules");
      // A new window for each size and page, so this checks how symbols are made at a size;
      // following a change is left to the tests above.
      const auto window = settingsWindowOn(model(), tab, QString::fromLatin1(page),
                                           pageName == "builtIn" ? std::optional(DesktopModule::clock) : std::nullopt);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      std::map<QString, int> sides;
      for (const char* line : {"sectionHeader", "connectedDisplays"}) {
        auto* box = window->findChild<QWidget*>(QString::fromLatin1(line));
        // No page has every line looked for here, so a missing one is skipped; the count at the
        // end of the round keeps that from hiding a lost symbol.
        if (!box) continue;
        auto* symbol = box->findChild<QLabel*>(QStringLiteral("symbol"));
        auto* words = box->findChild<QLabel*>(QStringLiteral("text"));
        ASSERT_TRUE(symbol && words) << line;
        // The size in device-independent pixels, so that a pixmap drawn at twice the density for a
        // sharp screen is not taken for one twice as large.
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize().width(), QFontInfo(words->font()).pixelSize()) << line;
        sides[QString::fromLatin1(line)] = qRound(symbol->pixmap().deviceIndependentSize().width());
      }
      // A labelled row's symbol.
      for (auto* words : window->findChildren<QLabel*>(QStringLiteral("text"))) {
        // The labels share the name "text", so this row is picked out by its words, and its symbol
        // is then found beside them.
        if (words->text() != QLatin1String("Orvanta theme color")) continue;
        auto* symbol = words->parentWidget()->findChild<QLabel*>(QStringLiteral("symbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize().width(), QFontInfo(words->font()).pixelSize());
        sides[QStringLiteral("labelledRow")] = qRound(symbol->pixmap().deviceIndependentSize().width());
      }
      for (const char* name : {"showsDashboard", "snapsToGrid", "followsSystemAppearance", "animatedWallpaperToggle"}) {
        auto* toggle = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!toggle) continue;
        // A switch carries its symbol as a button icon, so the icon size is compared with its own
        // font.
        EXPECT_EQ(toggle->iconSize().width(), QFontInfo(toggle->font()).pixelSize()) << name;
        sides[QString::fromLatin1(name)] = toggle->iconSize().width();
      }
      if (auto* card = window->findChild<QWidget*>(QStringLiteral("documentCard.clock"))) {
        // Against the body text: the title is its callout.
        QFont titleThree = card->findChild<QLabel*>(QStringLiteral("documentCardTitle"))->font();
        // Dividing by 0.92 gets back to the body text and 1.15 goes up to title-3: a title of 9.2
        // points means a body of 10 and a symbol sized for 11.5.
        titleThree.setPointSizeF(titleThree.pointSizeF() / 0.92 * 1.15);
        auto* symbol = card->findChild<QLabel*>(QStringLiteral("documentCardSymbol"));
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize().width(), QFontInfo(titleThree).pixelSize());
        auto* arrow = card->findChild<QLabel*>(QStringLiteral("documentCardArrow"));
        // The summary is in the caption style, so its font gives the size the arrow should have.
        EXPECT_EQ(arrow->pixmap().deviceIndependentSize().width(),
                  QFontInfo(card->findChild<QLabel*>(QStringLiteral("documentCardSummary"))->font()).pixelSize());
        sides[QStringLiteral("documentCardSymbol")] = qRound(symbol->pixmap().deviceIndependentSize().width());
        sides[QStringLiteral("documentCardArrow")] = qRound(arrow->pixmap().deviceIndependentSize().width());
      }
      // A module card's header: its symbol at its title's size, the chevron before it.
      if (auto* card = window->findChild<SettingsDisclosure*>(QStringLiteral("moduleCard.clock"))) {
        // The header's icon holds the chevron and the symbol side by side. Its height is the
        // symbol's, while its width must exceed the symbol and the spacing together, as the
        // chevron takes room too.
        const int title = QFontInfo(card->header()->font()).pixelSize();
        EXPECT_EQ(card->header()->iconSize().height(), title);
        EXPECT_GT(card->header()->iconSize().width(), title + SettingsDisclosure::indicatorSpacing);
        sides[QStringLiteral("moduleCardSymbol")] = card->header()->iconSize().height();
      }
      if (auto* badge = window->findChild<QLabel*>(QStringLiteral("autoBadge"))) {
        // The second caption is 0.9 of the caption: 0.85 × 0.9 = 0.765 of the body text, or 7.65
        // points for a body of 10 at the standard size.
        EXPECT_NEAR(badge->font().pointSizeF(), body * factor * 0.85 * 0.9, 0.01);
        EXPECT_EQ(badge->font().weight(), QFont::DemiBold);
      }
      // Matching the words is not enough if neither changed, so each symbol must also be strictly
      // larger at Extra Large and smaller at Small than it was at the standard size.
      for (const auto& [name, side] : sides) {
        if (size == AppFontSize::standard) {
          standard[name] = side;
        } else if (factor > 1) {
          EXPECT_GT(side, standard.at(name)) << name.toStdString();
        } else {
          EXPECT_LT(side, standard.at(name)) << name.toStdString();
        }
      }
      // Layout has seven: the section header, the connected displays, the labelled row and four
      // switches. Documentation has at least the card's symbol and arrow, and the modules page at
      // least one.
      if (size == AppFontSize::standard) EXPECT_GE(sides.size(), pageName == "layout" ? 7U : pageName == "documentation" ? 2U : 1U);
    }
  }
}
