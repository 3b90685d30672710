// The launcher's rows of created modules, offscreen, over a library the test
// holds: their sections, options, desktop toggle, search and opening.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/shell/status-item/MenuBarContentView.h"
#include "app/shell/status-item/MenuWidgets.h"
#include "app/support/EventWait.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

class HeldLibrary : public ModuleCreatorDesktopControlling {
 public:
  QCoro::Task<void> loadLibraryIfNeeded(bool) override { co_return; }
  QList<CreatedModule> desktopModules() const override { return {}; }
  const ModuleCreatorDocument& document() const override { return document_; }
  bool isAvailable() const override { return available; }
  bool loaded() const override { return true; }
  QCoro::Task<void> saveDocument(std::function<void(ModuleCreatorDocument&)> edit) override {
    // An unavailable library drops the edit and leaves the count alone, so a test can tell a
    // refused change from a saved one.
    if (!available) co_return;
    edit(document_);
    ++saves;
  }

  ModuleCreatorDocument document_;
  bool available = true;
  int saves = 0;
};

class MenuCreatedModules : public KeepAwakeTest {
 protected:
  MenuCreatedModules() {
    model().setModuleCreator(&library);
    model().moduleMenuSources.builtInModuleSearch = desktopModuleSearchResults;
    // Reads the document afresh at each call, so a later edit shows at the next rebuild.
    model().moduleMenuSources.installedCreatedModules = [this] {
      return createdModuleMenuEntries(library.document());
    };
    // Both go in before the view is made, so its first build already lists them. The kinds decide
    // the section: text and checklist land in Dash, audio in Apps.
    notes = install("Field Notes", {"text", "checklist"}, true);
    looper = install("Tape Audio Looper", {"audio"}, false);
    content_ = std::make_unique<MenuBarContentView>(model(), [this] { ++closes; });
    content_->show();
    content_->dashGroup()->setExpanded(true);
    content_->appsGroup()->setExpanded(true);
    settle();
  }
  ~MenuCreatedModules() override {
    // The view goes first because it is built on the model. The model belongs to the base fixture
    // and outlives the library, so its pointer is cleared too.
    content_.reset();
    model().setModuleCreator(nullptr);
  }

  QString install(const QString& name, const QStringList& kinds, bool visible) {
    CreatedModule module;
    module.id = QUuid::createUuid();
    module.recipe.name = name;
    module.recipe.summary = QStringLiteral("Made in a test");
    module.visible = visible;
    for (const auto& kind : kinds) module.recipe.components.append({kind, 0});
    // Written straight into the document, past saveDocument, so installing does not count as a
    // save.
    library.document_.installed.append(module);
    return createdModuleIdentifier(module.id);
  }
  bool isVisible(const QString& id) const {
    for (const auto& module : library.document_.installed) {
      if (createdModuleIdentifier(module.id) == id) return module.visible;
    }
    // An unknown identifier also reads as not visible.
    return false;
  }
  // What the library's owner sends after a change, then the rebuild.
  void libraryChanged() {
    emit model().createdModuleLibraryChanged();
    settle();
  }
  void settle() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); }
  static QStringList options(MenuLauncherRow* row) {
    QStringList texts;
    for (auto* action : row->desktopMenuButton()->menu()->actions()) texts.append(action->text());
    return texts;
  }
  MenuBarContentView& content() { return *content_; }

  HeldLibrary library;
  QString notes;
  QString looper;
  int closes = 0;

 private:
  std::unique_ptr<MenuBarContentView> content_;
};

TEST_F(MenuCreatedModules, ListsThemInTheirSectionsWithTheStoreAsTheirOption) {
  auto* note = content().row("Dash", notes);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->openButton()->accessibleName(), "Open Field Notes");
  // A module already on the desktop has no add button; its menu carries the removal instead.
  EXPECT_EQ(note->addButton(), nullptr);
  EXPECT_EQ(options(note), (QStringList{"Remove from desktop", "Module Store"}));
  auto* loop = content().row("Apps", looper);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(content().row("Dash", looper), nullptr);
  ASSERT_NE(loop->addButton(), nullptr);
  EXPECT_TRUE(loop->addButton()->isEnabled());
  EXPECT_EQ(loop->addButton()->accessibleName(), "Add Tape Audio Looper to desktop");
  EXPECT_EQ(options(loop), QStringList{"Module Store"});
  // Rows move within their own section only.
  const auto apps = model().launcherModuleIdentifiers(ModuleLauncherSection::apps);
  // With a single row the first would be the looper itself, and the drop below would prove
  // nothing.
  ASSERT_GE(apps.size(), 2);
  EXPECT_EQ(apps.last(), looper);
  EXPECT_FALSE(content().performModuleDrop(notes, apps.first(), false));
  EXPECT_TRUE(content().performModuleDrop(looper, apps.first(), false));
  EXPECT_EQ(model().launcherModuleIdentifiers(ModuleLauncherSection::apps).first(), looper);
}

TEST_F(MenuCreatedModules, TheDesktopToggleWritesTheLibraryWhileItIsAvailable) {
  QTest::mouseClick(content().row("Apps", looper)->addButton(), Qt::LeftButton);
  // The edit ran within the click, before any rebuild; the row changes only after libraryChanged.
  EXPECT_TRUE(isVisible(looper));
  EXPECT_EQ(library.saves, 1);
  libraryChanged();
  EXPECT_EQ(content().row("Apps", looper)->addButton(), nullptr);
  // The desktop option comes first in the menu, ahead of Module Store. This is the second save.
  content().row("Dash", notes)->desktopMenuButton()->menu()->actions().first()->trigger();
  EXPECT_FALSE(isVisible(notes));
  EXPECT_EQ(closes, 0);

  // Busy or not loaded: the rows offer no desktop change, built-in kinds do.
  library.available = false;
  libraryChanged();
  // Field Notes was just removed from the desktop, so it has an add button again, now disabled.
  ASSERT_NE(content().row("Dash", notes)->addButton(), nullptr);
  EXPECT_FALSE(content().row("Dash", notes)->addButton()->isEnabled());
  EXPECT_FALSE(content().row("Apps", looper)->desktopMenuButton()->menu()->actions().first()->isEnabled());
  EXPECT_TRUE(content().row("Dash", "tides")->addButton()->isEnabled());
  // Calls the toggle directly, past the disabled option: the module stays visible and the count
  // stays at two.
  content().toggleDesktop(content().row("Apps", looper)->item());
  EXPECT_TRUE(isVisible(looper));
  EXPECT_EQ(library.saves, 2);
}

TEST_F(MenuCreatedModules, SearchFindsCreatedAppsAfterTheBuiltInOnes) {
  QTest::keyClicks(content().searchField(), "audio");
  const auto results = content().launcherSearchResults();
  ASSERT_GE(results.size(), 2);
  EXPECT_EQ(results.last(), looper);
  // Field Notes sits in Dash, so an Apps entry just before the looper must be a built-in one.
  EXPECT_EQ(model().launcherSection(results[results.size() - 2]), ModuleLauncherSection::apps);
  EXPECT_NE(content().row("Results", looper), nullptr);
  // Outer spaces and letter case must not matter to the match.
  content().searchField()->setText("  field notes ");
  EXPECT_EQ(content().launcherSearchResults(), QStringList{notes});
}

TEST_F(MenuCreatedModules, OpensThroughTheModuleWindowOnceOneExists) {
  // Nothing opens a created module yet: its Open is disabled, the menu stays.
  EXPECT_FALSE(content().row("Dash", notes)->openButton()->isEnabled());
  content().openLauncherItem(notes);
  EXPECT_EQ(closes, 0);

  QList<QUuid> opened;
  bool leavesFullScreen = false;
  model().openCreatedModuleWindow = [&](const QUuid& id, bool leaving) {
    opened.append(id);
    leavesFullScreen = leaving;
  };
  // Setting the handler announces nothing, so the rows need a rebuild before Open becomes enabled.
  libraryChanged();
  EXPECT_TRUE(content().row("Dash", notes)->openButton()->isEnabled());
  content().searchField()->setText("field notes");
  // Return opens the search's only match and closes the menu once.
  QTest::keyClick(content().searchField(), Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(createdModuleIdentifier(opened.first()), notes);
  EXPECT_TRUE(leavesFullScreen) << "the menu takes the window out of full screen";
  // A module deleted meanwhile opens nothing.
  content().openLauncherItem(createdModuleIdentifier(QUuid::createUuid()));
  EXPECT_EQ(closes, 1);
  // The handler refers to this test's local variables and must not outlive them in the model.
  model().openCreatedModuleWindow = nullptr;
}

TEST_F(MenuCreatedModules, AFavouriteThatIsDeletedIsNoLongerListed) {
  model().toggleModuleFavorite(notes);
  settle();
  EXPECT_NE(content().row("Favorites", notes), nullptr);
  // Field Notes was installed first, so this deletes the favourite.
  library.document_.installed.removeFirst();
  libraryChanged();
  EXPECT_EQ(content().row("Favorites", notes), nullptr);
  EXPECT_EQ(content().row("Dash", notes), nullptr);
  // The stored favourite survives the deletion; only the listing leaves it out.
  EXPECT_TRUE(model().moduleDiscovery().favorites.contains(notes));
}

}  // namespace
}  // namespace OrvantaTest
