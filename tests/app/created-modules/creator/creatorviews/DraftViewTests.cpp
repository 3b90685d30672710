// The creator's draft panel over a real library: its controls follow the
// creator's availability, removing and clearing ask first, the effort picker
// offers four levels, and the install notice follows a clean install.
#include <QImage>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/created-modules/creator/views/ModuleCreatorCapabilitiesView.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/ModuleWorld.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/created-modules/creator/creatorviews/CreatorViewsFixture.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/support/FreshViewComparison.h"
#include "app/support/PointerHover.h"
#include "app/support/WheelOverControl.h"

namespace {

using namespace Orvanta;
using namespace Qt::Literals::StringLiterals;

// Drives the creator's draft panel through its own buttons, menus and message boxes, then reads
// the outcome from the creator's document and, where saving matters, from the library on disk. A
// test builds a document and gives it to panelFor, or calls creatorWith and builds the panel
// itself when it needs the creator first or special dependencies. The panel, the creator and the
// application model share state, so a change made on one is checked on another. Saving runs on a
// worker, so tests wait for the result or settle before they look. The panel has to be destroyed
// before the creator it was built over.
class DraftPanel : public OrvantaTest::CreatorViewsFixture {
 protected:
  void TearDown() override {
    // Comes before the base teardown, which takes the creator out of the model and destroys it
    // while this object still exists.
    panel.reset();
    CreatorViewsFixture::TearDown();
  }
  // Stores and loads the document first, then builds the panel over the loaded creator and
  // settles, so a test starts from a quiet panel. A test that calls this twice has to reset the
  // panel in between, because creatorWith replaces the creator the old panel was built over.
  ModuleCreatorDraftView& panelFor(const ModuleCreatorDocument& document, bool crashedBefore = false) {
    auto& creator = creatorWith(document, crashedBefore);
    panel = std::make_unique<ModuleCreatorDraftView>(model(), creator);
    settle();
    return *panel;
  }
  // Matches the exact button text and gives null when nothing matches. Callers click the result
  // directly, so a changed button title has to be changed in the tests too.
  static QPushButton* messageButton(QMessageBox* box, const QString& text) {
    for (auto* button : box->buttons())
      if (button->text() == text) return qobject_cast<QPushButton*>(button);
    return nullptr;
  }
  // Takes the first action with exactly this text, or null when there is none; callers trigger the
  // result without checking it.
  static QAction* menuAction(QMenu* menu, const QString& text) {
    for (auto* action : menu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  // Keeps the menu's order and every action in it, so comparing the whole list also catches an
  // extra entry or a plain separator, which would appear as an empty text.
  static QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (auto* action : menu->actions()) texts.append(action->text());
    return texts;
  }

  // Owns the panel. Tests that put it inside another widget have to take it out again before that
  // widget is destroyed.
  std::unique_ptr<ModuleCreatorDraftView> panel;
};

// The panel scrolls inside AI Chat: a wheel passing over the effort picker
// no click chose keeps the effort.
TEST_F(DraftPanel, TheWheelOverAnUnclickedEffortPickerKeepsTheEffort) {
  ModuleCreatorDocument document;
  document.draft = sampleRecipe(1);
  auto& shown = panelFor(document);
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  shown.setParent(nullptr);
  // The scroll area becomes the panel's parent here and would delete it, although the fixture
  // still owns it; the takeWidget() at the end of the test gives it back in time.
  scroll.setWidget(&shown);
  scroll.show();
  auto* effort = shown.effortPicker();
  // Both the picker's row and the model's level are remembered, as one could change without the
  // other.
  const int before = effort->currentIndex();
  const auto level = model().moduleCreatorReasoningLevel();
  OrvantaTest::turnWheelOver(effort);
  EXPECT_EQ(effort->currentIndex(), before);
  EXPECT_EQ(model().moduleCreatorReasoningLevel(), level);
  scroll.takeWidget();
}

TEST_F(DraftPanel, ControlsFollowWhetherTheCreatorIsAvailable) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  auto& shown = panelFor(document);
  ASSERT_TRUE(creator_->isAvailable());
  // The panel itself is not shown in this test, so none of its parts can be visible. isHidden()
  // still tells whether a part was hidden on its own account.
  EXPECT_FALSE(shown.introduction()->isHidden());
  EXPECT_TRUE(shown.recoveryBanner()->isHidden());
  EXPECT_FALSE(shown.draftSection()->isHidden());
  EXPECT_FALSE(shown.installedSection()->isHidden());
  EXPECT_FALSE(shown.capabilities()->isExpanded());
  EXPECT_EQ(shown.installButton()->text(), QStringLiteral("Add to desktop"));
  // Not yet checked: no pass mark; the mark carries its symbol beside the words.
  EXPECT_TRUE(shown.checksPassed()->isHidden());
  auto* passMark = shown.checksPassed()->findChild<QLabel*>(QStringLiteral("checksPassedSymbol"));
  ASSERT_NE(passMark, nullptr);
  EXPECT_EQ(passMark->property("symbolName").toString(), QStringLiteral("checkmark.circle"));
  for (QWidget* control : std::initializer_list<QWidget*>{shown.clearButton(), shown.testButton(),
                                                          shown.installButton(), shown.repairButton()})
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_TRUE(shown.draftPreview()->isInteractive());

  // Busy: every control guarded by availability is off, the effort picker stays.
  creator_->setBusy(true);
  for (QWidget* control : std::initializer_list<QWidget*>{shown.clearButton(), shown.testButton(),
                                                          shown.installButton(), shown.repairButton()})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_FALSE(shown.draftPreview()->isInteractive());
  EXPECT_TRUE(shown.effortPicker()->isEnabled());
  // Busy alone left the picker enabled; it is generating that turns it off. Both flags are cleared
  // again afterwards, and the install button then shows that the guarded controls come back.
  creator_->setGenerating(true);
  EXPECT_FALSE(shown.effortPicker()->isEnabled());
  creator_->setGenerating(false);
  creator_->setBusy(false);
  EXPECT_TRUE(shown.installButton()->isEnabled());
}

// The control row's menus and picker stand at the small control size (11 of
// the regular 13 points, times the text size); "Local examples" and the trash
// are plain hover buttons: no panel under the pointer, their ink turning white
// or black there, in either appearance.
TEST_F(DraftPanel, TheControlRowIsAtTheSmallControlSizeInTheHoverLook) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  panelFor(document);
  for (const auto size : {AppFontSize::standard, AppFontSize::extraLarge}) {
    for (const bool dark : {false, true}) {
      // Packs both loop values into one number for the failure message: the last digit is 1 for
      // dark, and the digits before it are the size's enum value.
      SCOPED_TRACE(static_cast<int>(size) * 10 + dark);
      model().setAppFontSize(size);
      model().setUsesDarkDesktopAppearance(dark);
      // Switched while shown.
      auto& shown = *panel;
      settle();
      // 11 layout points are 11 pixels at 96 dpi: Qt's points are 3/4 of them.
      const double small = 11 * scale(size) * 0.75;
      auto* manage = shown.installedSection()->findChild<QToolButton*>(QStringLiteral("manageModule"));
      ASSERT_NE(manage, nullptr);
      // At a text scale of 1 the expected size is 11 × 0.75 = 8.25 points. The tolerance of 0.01
      // absorbs rounding in the fonts.
      for (QWidget* control : std::initializer_list<QWidget*>{shown.effortPicker(), manage, shown.localExamplesButton()})
        EXPECT_NEAR(control->font().pointSizeF(), small, 0.01) << control->objectName().toStdString();

      // Worked out anew on each pass, because the ink depends on the appearance; the hovered
      // colour is the full white or black without the 0.76 alpha.
      const QColor ink = withAlpha(DesktopDashboardPalette::forDarkAppearance(dark).ink, 0.76);
      const QColor hovered = dark ? QColor(Qt::white) : QColor(Qt::black);
      for (HoverButton* button : std::initializer_list<HoverButton*>{shown.localExamplesButton(), shown.clearButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->titleColor(), ink);
        // Taken before the pointer enters, as the picture the hovered one is compared with.
        const QImage resting = button->grab().toImage();
        OrvantaTest::pointerEnters(*button);
        EXPECT_EQ(button->titleColor(), hovered);
        // Only the title or symbol changes: no panel comes up around it.
        const QImage drawn = button->grab().toImage();
        EXPECT_NE(drawn, resting);
        // These points lie one pixel inside opposite corners, away from the title or symbol. For a
        // 28 by 28 picture they are (1, 1) and (26, 26); a panel drawn behind the title would
        // change them.
        for (const QPoint corner : {QPoint(1, 1), QPoint(drawn.width() - 2, drawn.height() - 2)})
          EXPECT_EQ(drawn.pixel(corner), resting.pixel(corner));
        OrvantaTest::pointerLeaves(*button);
        EXPECT_EQ(button->titleColor(), ink);
      }
      // Checked on every pass, so the trash button keeps this size at both text sizes, unlike the
      // fonts above.
      EXPECT_EQ(shown.clearButton()->size(), QSize(28, 28));
      EXPECT_EQ(shown.clearButton()->leadingSymbol(), QStringLiteral("trash"));
      EXPECT_EQ(shown.clearButton()->accessibleName(), QStringLiteral("Clear current module project"));
    }
  }
}

// Switched while shown (appearance, text size), the panel looks as one built
// in that state, and what it holds stays: the opened "What can I create?"
// group and an open confirmation.
TEST_F(DraftPanel, ASwitchedPanelLooksAsOneBuiltFreshAndKeepsItsState) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  auto& creator = creatorWith(document);
  // Gives the creator a test report before any panel exists, so the comparison also covers how the
  // panel looks with one.
  creator.setLocalTest(ModuleLocalTestReport{});
  // The factory is called for panels the comparison needs and parents each one to the host it is
  // given, so Qt deletes them with that host and the fixture's own panel stays out of it.
  OrvantaTest::expectSwitchedAsBuiltFresh(
      model(), [&](QWidget& host) { return new ModuleCreatorDraftView(model(), creator, &host); }, QSize(360, 1400));

  panel = std::make_unique<ModuleCreatorDraftView>(model(), creator);
  // Turns null if the panel is destroyed, so the check after the switch fails cleanly instead of
  // reading a dead object.
  QPointer<ModuleCreatorDraftView> kept = panel.get();
  kept->capabilities()->setExpanded(true);
  // Returns with the confirmation still open, which lets the appearance and the text size change
  // underneath it.
  kept->requestClearProject();
  model().setUsesDarkDesktopAppearance(!model().usesDarkDesktopAppearance());
  model().setAppFontSize(AppFontSize::large);
  settle();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->capabilities()->isExpanded());
  ASSERT_TRUE(kept->clearConfirmation());
  // Answers the box with a refusal, so the project is not cleared and no question is left open at
  // teardown.
  kept->clearConfirmation()->reject();
}

TEST_F(DraftPanel, SafeModeShowsTheBannerAndHidesTheDraft) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  // The second argument leaves a session marker from an earlier run beside the library, and
  // loading then starts in safe mode.
  auto& shown = panelFor(document, true);
  ASSERT_TRUE(creator_->isSafeMode());
  EXPECT_FALSE(shown.recoveryBanner()->isHidden());
  EXPECT_TRUE(shown.continueButton()->isEnabled());
  // The document does hold a draft, so it is safe mode that hides the section and disables
  // clearing, not a lack of content.
  EXPECT_TRUE(shown.draftSection()->isHidden());
  EXPECT_FALSE(shown.clearButton()->isEnabled());
}

// The panel's buttons take the text size as its texts do; the recovery
// button is the prominent one in the desktop's hover look, and the effort
// picker shows its title beside it.
TEST_F(DraftPanel, ButtonsFollowTheTextSizeAndTheRecoveryButtonIsProminent) {
  ModuleCreatorDocument document;
  document.draft = sampleRecipe(1);
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    // Set before the panel is built, so this covers a panel created at each size rather than one
    // switched while it exists.
    model().setAppFontSize(size);
    auto& shown = panelFor(document, true);
    const double expected = scaledFont(13, size, QFont::Normal).pointSizeF();
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             shown.continueButton(), shown.testButton(), shown.repairButton(), shown.installButton()})
      EXPECT_DOUBLE_EQ(button->font().pointSizeF(), expected) << button->objectName().toStdString();
    ASSERT_TRUE(creator_->isSafeMode());
    EXPECT_TRUE(shown.continueButton()->groundColor().isValid());
    // rgb() leaves out the alpha, so only the colour has to be white.
    EXPECT_EQ(shown.continueButton()->titleColor().rgb(), QColor(Qt::white).rgb());
    auto* effortTitle = shown.findChild<QLabel*>(u"moduleCreatorEffortTitle"_s);
    ASSERT_NE(effortTitle, nullptr);
    EXPECT_EQ(effortTitle->text(), u"Module Creator effort"_s);
    EXPECT_FALSE(effortTitle->isHidden());
    EXPECT_DOUBLE_EQ(effortTitle->font().pointSizeF(), scaledFont(11, size, QFont::Normal).pointSizeF());
    // The next pass calls panelFor again, which destroys the current creator; the panel over it
    // has to go first.
    panel.reset();
  }
  model().setAppFontSize(AppFontSize::standard);
}

TEST_F(DraftPanel, RemoveAsksFirstAndRemovesTheChosenModule) {
  ModuleCreatorDocument document;
  auto kept = installed(0);
  auto removed = installed(1);
  // The two modules differ in what shapes their menus: a hidden one offers Show instead of Hide,
  // and one with a previous recipe also gets "Restore previous".
  removed.visible = false;
  removed.previous = sampleRecipe(0);
  document.installed = {kept, removed};
  auto& shown = panelFor(document);
  EXPECT_EQ(menuTexts(shown.manageMenu(kept.id)), (QStringList{"Edit", "Hide", "Remove"}));
  EXPECT_EQ(menuTexts(shown.manageMenu(removed.id)), (QStringList{"Edit", "Show", "Restore previous", "Remove"}));

  // Dismissed: nothing goes and the waiting id is cleared.
  menuAction(shown.manageMenu(removed.id), QStringLiteral("Remove"))->trigger();
  // While the question is open the panel holds the id it asks about. Refusing or finishing the
  // removal empties it again, as checked further down.
  EXPECT_EQ(shown.removeID(), removed.id);
  ASSERT_NE(shown.removeConfirmation(), nullptr);
  EXPECT_EQ(shown.removeConfirmation()->text(), QStringLiteral("Remove this module and its local data?"));
  shown.removeConfirmation()->reject();
  // Lets the panel deal with the closed box before its state is read.
  settle();
  EXPECT_FALSE(shown.removeID());
  EXPECT_EQ(creator_->document().installed.size(), 2);

  menuAction(shown.manageMenu(removed.id), QStringLiteral("Remove"))->trigger();
  messageButton(shown.removeConfirmation(), QStringLiteral("Remove"))->click();
  // The click only starts the removal, so the test waits for the document to change. It asserts
  // here because the later checks mean nothing if the module is still there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return creator_->document().installed.size() == 1; }, 5000));
  settle();
  // A count of one would also fit removing the wrong module; the id shows that the chosen one
  // went.
  EXPECT_EQ(creator_->document().installed.front().id, kept.id);
  // A new storage over the same folder reads the file itself, so the removal is known to be saved
  // and not only made in memory. The settle above lets the worker finish writing first.
  EXPECT_EQ(ModuleCreatorStorage(folder()).loadLibrary()->installed.size(), 1);
  EXPECT_FALSE(shown.removeID());
}

TEST_F(DraftPanel, ClearingTheProjectAsksFirst) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  auto& shown = panelFor(document);
  shown.clearButton()->click();
  ASSERT_NE(shown.clearConfirmation(), nullptr);
  EXPECT_EQ(shown.clearConfirmation()->windowTitle(), QStringLiteral("Clear current module project?"));
  shown.clearConfirmation()->reject();
  settle();
  // Refusing the question leaves the draft in place; only the second round below confirms it.
  EXPECT_TRUE(creator_->document().draft.has_value());

  shown.clearButton()->click();
  messageButton(shown.clearConfirmation(), QStringLiteral("Clear project"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !creator_->document().draft.has_value(); }, 5000));
  settle();
  EXPECT_TRUE(shown.draftSection()->isHidden());
  // Clearing the project takes the draft alone; the installed module stays.
  EXPECT_EQ(creator_->document().installed.size(), 1);
}

// Return in a confirmation that cannot be undone takes its Cancel: a stray
// key removes or clears nothing.
TEST_F(DraftPanel, ReturnInTheRemoveAndClearConfirmationsChangesNothing) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  auto& shown = panelFor(document);
  shown.show();
  // Pairs the action that asks with a way to fetch its box. The box is fetched by a function, not
  // kept as a pointer, because it does not exist until asked for and is gone once answered.
  const std::pair<std::function<void()>, std::function<QMessageBox*()>> confirmations[] = {
      {[&] { menuAction(shown.manageMenu(document.installed.front().id), QStringLiteral("Remove"))->trigger(); },
       [&] { return shown.removeConfirmation(); }},
      {[&] { shown.clearButton()->click(); }, [&] { return shown.clearConfirmation(); }},
  };
  for (const auto& [ask, confirmation] : confirmations) {
    ask();
    ASSERT_NE(confirmation(), nullptr);
    QTest::keyClick(confirmation(), Qt::Key_Return);
    settle();
    EXPECT_EQ(confirmation(), nullptr) << "Return answers the confirmation";
  }
  // Checked after both confirmations: the installed module and the draft are still in memory, and
  // the module is still in the stored library.
  EXPECT_EQ(creator_->document().installed.size(), 1);
  EXPECT_TRUE(creator_->document().draft.has_value());
  EXPECT_EQ(ModuleCreatorStorage(folder()).loadLibrary()->installed.size(), 1);
}

TEST_F(DraftPanel, WhatCanICreateOpensOnItsSectionsInOrder) {
  auto& shown = panelFor({});
  auto* overview = shown.capabilities();
  // A plain header: the pointer over it (or its being open) draws no panel.
  {
    QToolButton* header = overview->header();
    // No layout has sized the header in this unshown panel, so it takes its own preferred size
    // before it is drawn.
    header->resize(header->sizeHint());
    const auto drawn = [&] {
      QImage image(header->size(), QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      // Draws onto a transparent image and leaves out the window background, so whatever the
      // header paints for itself shows up in the comparison.
      header->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
      return image;
    };
    const QImage resting = drawn();
    // Sets the flag from which Qt styles take their hover state, without moving a real pointer; it
    // is cleared again before the header is clicked.
    header->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(drawn(), resting) << "a panel under the pointer";
    header->setAttribute(Qt::WA_UnderMouse, false);
  }
  EXPECT_FALSE(overview->isExpanded());
  overview->header()->click();
  EXPECT_TRUE(overview->isExpanded());
  QStringList texts;
  for (auto* label : overview->content()->findChildren<QLabel*>()) texts.append(label->text());
  QStringList expected;
  // Each capability gives its title and then its body, and the hint comes last. Two capabilities
  // would give title, body, title, body, hint.
  for (const auto& capability : moduleCreatorCapabilities()) expected << capability.title << capability.body;
  expected << moduleCreatorDescriptionHint();
  EXPECT_EQ(texts, expected);
  // The expected list comes from moduleCreatorCapabilities() itself, so a fixed first title also
  // pins what that function puts first.
  EXPECT_EQ(texts.front(), QStringLiteral("Local tools and games"));
  for (auto* label : overview->content()->findChildren<QLabel*>()) EXPECT_TRUE(label->wordWrap());
}

// In the chat's list, the first opening of "What can I create?" lays every
// section out at its full height: no body is cut to a few lines.
TEST_F(DraftPanel, WhatCanICreateLaysEverySectionOutWholeOnItsFirstOpening) {
  auto& shown = panelFor({});
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 3, 0, 3);
  rows->setSpacing(8);
  // The list becomes the panel's parent, and the scroll area owns the list. The panel is detached
  // at the end of the test, or it would be deleted along with them while the fixture still owns
  // it.
  shown.setParent(list);
  rows->addWidget(&shown);
  // Takes up spare height, so the panel is not stretched to fill the list.
  rows->addStretch(1);
  scroll.setWidget(list);
  scroll.resize(340, 500);
  scroll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
  // As the chat follows its conversation.
  list->adjustSize();
  QCoreApplication::processEvents();
  auto* overview = shown.capabilities();
  overview->header()->click();
  // Opening the group changes the height the list wants, so it is resized again and the events are
  // run to let the layout follow.
  list->adjustSize();
  QCoreApplication::processEvents();
  // Collects the labels that are lower than their text needs at their current width, by their
  // first 20 characters. A label 48 pixels high whose text needs 80 at that width is listed; one
  // of exactly 80 is not.
  const auto cut = [&] {
    QStringList cutLabels;
    for (auto* label : overview->content()->findChildren<QLabel*>()) {
      if (label->height() < label->heightForWidth(label->width())) cutLabels << label->text().left(20);
    }
    return cutLabels;
  };
  // The layout may need several rounds of events to come to rest, so this waits up to two seconds;
  // a failure names the labels still cut.
  EXPECT_TRUE(QTest::qWaitFor([&] { return cut().isEmpty(); }, 2000)) << cut().join(u'|').toStdString();
  shown.setParent(nullptr);
}

TEST_F(DraftPanel, TheEffortPickerOffersFourLevels) {
  auto& shown = panelFor({});
  auto* picker = shown.effortPicker();
  QStringList titles;
  for (int i = 0; i < picker->count(); ++i) titles.append(picker->itemText(i));
  EXPECT_EQ(titles, (QStringList{"Low", "Medium", "High", "Extra High"}));
  picker->setCurrentIndex(3);
  // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
  // the test sends it as a real pick would.
  Q_EMIT picker->activated(3);
  EXPECT_EQ(model().moduleCreatorReasoningLevel(), AIReasoningLevel::xhigh);
  // Now the other direction: a level set on the model moves the picker, with no events run in
  // between.
  model().setModuleCreatorReasoningLevel(AIReasoningLevel::medium);
  EXPECT_EQ(picker->currentText(), QStringLiteral("Medium"));
  EXPECT_TRUE(shown.installedSection()->isHidden());
}

// A change of the draft retitles the draft's row and leaves the installed rows, open menus included.
TEST_F(DraftPanel, ADraftChangeUpdatesTheTitleInPlaceAndKeepsTheInstalledRows) {
  ModuleCreatorDocument document;
  const CreatedModule module = installed(0);
  document.installed = {module};
  document.draft = sampleRecipe(1);
  auto& shown = panelFor(document);
  // Guarded pointers to the title and to the menu below turn null if the panel rebuilds them,
  // which tells an update in place from a replacement with the same text.
  QPointer<DesktopModuleTitle> title = shown.draftSection()->findChild<DesktopModuleTitle*>();
  ASSERT_TRUE(title);
  QPointer<QMenu> menu = shown.manageMenu(module.id);
  ASSERT_TRUE(menu);
  QCoro::waitFor(creator_->saveDocument([](ModuleCreatorDocument& edited) { edited.draft->name = u"Renamed"_s; }));
  settle();
  // Exactly one title: the renamed draft did not add a second one beside the first.
  ASSERT_EQ(shown.draftSection()->findChildren<DesktopModuleTitle*>().size(), 1);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->title(), u"Renamed"_s);
  EXPECT_TRUE(menu);
  // Asking again gives the very same menu object, so a menu the user has open would survive the
  // draft's change.
  EXPECT_EQ(shown.manageMenu(module.id), menu.data());

  QCoro::waitFor(creator_->saveDocument([](ModuleCreatorDocument& edited) { edited.installed[0].visible = false; }));
  settle();
  // Here the installed module itself changed, so its menu may have been replaced and is looked up
  // again instead of through the old pointer.
  ASSERT_NE(shown.manageMenu(module.id), nullptr);
  // Position 1 holds Hide or Show. value() gives an empty string when the menu is shorter, so the
  // check fails instead of reading past the end.
  EXPECT_EQ(menuTexts(shown.manageMenu(module.id)).value(1), u"Show"_s);
}

TEST_F(DraftPanel, InstallingShowsTheSavedNotice) {
  ModuleCreatorDocument document;
  document.draft = sampleRecipe(0);
  auto& shown = panelFor(document);
  shown.installButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return creator_->document().installed.size() == 1; }, 5000));
  // Waited for separately, so the test does not depend on the notice being set at the same moment
  // as the document.
  ASSERT_TRUE(QTest::qWaitFor([&] { return creator_->notice() == ModuleCreatorDraftView::installedNotice(); }, 5000));
  EXPECT_FALSE(shown.noticeLabel()->isHidden());
  EXPECT_EQ(shown.noticeLabel()->text(), ModuleCreatorDraftView::installedNotice());
}

TEST_F(DraftPanel, LocalExamplesLoadTwelveDraftsAndTheLaterOnesSayNoAIWasAsked) {
  ModuleCreatorModel::Dependencies dependencies;
  // creatorWith hands these checks both to the storage that writes the starting library and to the
  // creator that loads it.
  installModuleProgramChecks(dependencies.checks);
  installModuleEngineChecks(dependencies.checks);
  dependencies.checks.explorer = moduleDataExplorerSectionCheck();
  dependencies.nativeExampleRecipe = nativeEngineSampleRecipe;
  dependencies.snowExampleRecipe = [] { return ModuleDataExplorer::sampleRecipe(); };
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.draft = sampleRecipe(1);
  // Starts as an edit of the installed module, so that loading an example has something to reset:
  // it must become a new draft, not a change to that module.
  document.editingID = document.installed.first().id;
  auto& creator = creatorWith(document, false, std::move(dependencies));
  panel = std::make_unique<ModuleCreatorDraftView>(model(), creator);
  settle();
  auto* examples = panel->localExamplesButton();
  QMenu* menu = examples->menu();
  ASSERT_TRUE(menu);
  // Borderless: its label alone, no menu arrow over it.
  const QImage drawn = examples->grab().toImage();
  // The menu is taken off only for the second picture. Equal pictures mean that having a menu
  // draws nothing extra on the button.
  examples->setMenu(nullptr);
  const QImage label = examples->grab().toImage();
  examples->setMenu(menu);
  EXPECT_EQ(drawn, label);
  const QStringList titles{u"Canyon rivals · native racing"_s,  u"Orbital instrument · native synth"_s,
                           u"Snow reports · data explorer"_s,   u"Terrain rivals · native world"_s,
                           u"Orbital Patrol · game"_s,          u"Orbital Survey · 3D game"_s,
                           u"Price calculator · app"_s,         u"MP3 player"_s,
                           u"Lunar crawler"_s,                  u"Daily habits"_s,
                           u"Trip countdown"_s,                 u"Service status · sample"_s};
  EXPECT_EQ(menuTexts(menu), titles);
  // In the order of the titles above, since the loop pairs them by position. The sample numbers
  // are not menu positions: entry 4 loads sample 5, and entry 9 loads sample 0.
  const QList<ModuleRecipe> drafts{nativeEngineSampleRecipe(u"racing"_s), nativeEngineSampleRecipe(u"instrument"_s),
                                   ModuleDataExplorer::sampleRecipe(),      worldSampleRecipe(),
                                   sampleRecipe(5), sampleRecipe(7), sampleRecipe(6), sampleRecipe(4),
                                   sampleRecipe(3), sampleRecipe(0), sampleRecipe(1), sampleRecipe(2)};

  creator.setBusy(true);
  EXPECT_FALSE(examples->isEnabled());
  creator.setBusy(false);
  EXPECT_TRUE(examples->isEnabled());

  for (int entry = 0; entry < titles.size(); ++entry) {
    SCOPED_TRACE(titles[entry].toStdString());
    // A known notice is put back before each entry, so one that is left alone can be told from one
    // that is replaced. The first four entries keep it and the other eight set their own.
    creator.setNotice(u"Earlier"_s);
    menuAction(menu, titles[entry])->trigger();
    // Waits for the creator to be free as well as for the draft, because the next entry is
    // triggered only once this one has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return creator.document().draft == drafts[entry] && !creator.isBusy(); }, 5000));
    settle();
    EXPECT_FALSE(creator.error()) << creator.error().value_or(QString()).toStdString();
    EXPECT_FALSE(creator.document().editingID);
    EXPECT_EQ(panel->installButton()->text(), u"Add to desktop"_s);
    if (entry < 4) EXPECT_EQ(creator.notice(), u"Earlier"_s);
    else EXPECT_EQ(creator.notice(), u"Local example loaded. No AI request was made."_s);
  }
}

// The effort title reads on one line where the row holds it beside the
// picker's whole level, and wraps only where the row is narrower; the
// picker keeps its chosen level whole while the title can still wrap.
TEST_F(DraftPanel, TheEffortTitleWrapsOnlyWhereItsRowHasNoRoom) {
  ModuleCreatorDocument document;
  document.draft = sampleRecipe(1);
  auto& shown = panelFor(document);
  // The level with the longest title, so the picker needs the most width.
  model().setModuleCreatorReasoningLevel(AIReasoningLevel::xhigh);
  auto* title = shown.findChild<QLabel*>(QStringLiteral("moduleCreatorEffortTitle"));
  ASSERT_NE(title, nullptr);
  auto* picker = shown.effortPicker();
  // Asks the style for the part of the picker that holds text and compares it with the width of
  // the current level, allowing one pixel for rounding: a text 62 wide still passes in a field of
  // 61, but one of 63 does not.
  const auto levelWhole = [&] {
    QStyleOptionComboBox option;
    option.initFrom(picker);
    const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
    return picker->fontMetrics().horizontalAdvance(picker->currentText()) <= field.width() + 1;
  };
  shown.show();
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(static_cast<int>(size));
    model().setAppFontSize(size);
    for (const int width : {720, 300}) {
      SCOPED_TRACE(width);
      shown.resize(width, 900);
      settle();
      // Delivers layout requests still queued after the resize, so the sizes read below are final.
      QCoreApplication::sendPostedEvents();
      if (width == 720) {
        // Whole-number division counts the lines: with a line spacing of 14, heights from 14 to 27
        // give 1 and a second line at 28 gives 2.
        EXPECT_EQ(title->height() / title->fontMetrics().lineSpacing(), 1) << "wrapped beside room";
        EXPECT_TRUE(levelWhole());
      }
      // The level gives up width only once the title is down to its longest word.
      if (title->width() > title->minimumSizeHint().width()) EXPECT_TRUE(levelWhole()) << "cut beside a title that could wrap";
    }
  }
}

}  // namespace
