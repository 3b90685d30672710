// The module store on the two-screen dummy X server, with the desktop and
// the created-module views as the application wires them and a loopback
// HTTPS store holding one listing: the user signs in with the store's code
// and adds the listing, its card appears at the bottom of the right column,
// Expand opens the module's window, whose + changes library.json, and
// Remove asks first, then the card goes. The store's certificate is trusted
// by this process alone, so the second run is this executable, not the
// installed program. A screenshot is kept under test-artifacts/.
#include "TestPaths.h"
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/created-modules/creator/views/ModuleCreatorWindows.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/created-modules/store/views/ModuleStoreView.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/GUIStalls.h"
#include "tests/app/created-modules/store/modulestore/StoreFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

constexpr const char* childVariable = "ORVANTA_MODULE_STORE_DESKTOP";

// The clock alone on the left, the notepad alone on the right.
void clockAndNotepad(UserDefaults& defaults) {
  for (const auto& keys : Settings::moduleSettingKeys()) {
    defaults.set(keys.visibilityKey, keys.module == DesktopModule::clock || keys.module == DesktopModule::notepad);
  }
  defaults.set("clockSide", QStringLiteral("left"));
  defaults.set("notepadSide", QStringLiteral("right"));
  defaults.set("usesDarkDesktopAppearance", true);
  defaults.set("tessarineHasShownShowDesktopShortcutRecommendation", true);
}

// The visible desktop cards, created ones included.
QList<ModuleCard*> shownCards() {
  QList<ModuleCard*> shown;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* card = qobject_cast<ModuleCard*>(widget); card && card->isVisible()) shown.append(card);
  }
  return shown;
}

QList<CreatedModuleCard*> shownCreatedCards() {
  QList<CreatedModuleCard*> shown;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* card = qobject_cast<CreatedModuleCard*>(widget); card && card->isVisible()) shown.append(card);
  }
  return shown;
}

QByteArray bytesOf(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ModuleStoreDesktopChild : public StoreFixture {};

TEST_F(ModuleStoreDesktopChild, SignInAddExpandCountAndRemove) {
  if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "started by ModuleStoreOnTwoScreens";
  auto opened = UserDefaults::open(UserDefaults::standardSuiteName, qEnvironmentVariable("XDG_CONFIG_HOME").toStdString());
  ASSERT_TRUE(opened.has_value());
  UserDefaults& defaults = **opened;
  clockAndNotepad(defaults);

  QTemporaryDir data;
  const fs::path libraryFolder = fs::path(data.path().toStdString()) / "Module Creator Prototype";
  auto creator = std::make_unique<ModuleCreatorModel>(libraryFolder);
  ModuleCreatorModel* library = creator.get();
  AppModelServices services;
  services.workServices.moduleCreator = std::move(creator);
  AppModel model(defaults, std::move(services));
  model.setModuleCreator(library);
  installModuleCreatorViews(model);
  library->onLayoutChange = [&model] {
    if (model.desktopMonitorConfigurationHandler) model.desktopMonitorConfigurationHandler();
    emit model.createdModuleLibraryChanged();
  };
  QtScreenProvider screens;
  AppDelegate delegate(defaults, screens);
  delegate.connect(model);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownCards().size() >= 2; }, 20000)) << "the desktop showed no cards";
  const OrvantaTest::LongStallCheck stalls;

  ModuleStoreView view(model, library, storeModel());
  bool askedToRemove = false;
  view.confirm = [&](const QString& title, const QString&, const QString&, ModuleStoreView::ConfirmationKind,
                       std::function<void(bool)> answered) {
    askedToRemove = title == QStringLiteral("Remove this module and its local state?");
    answered(true);
  };
  const auto idle = [&] { return QTest::qWaitFor([&] { return !view.store().busy() && !library->isBusy(); }, 10000); };
  reply(200, catalogBody(Json::array({listingJSON()})));
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.store().catalog() || view.store().error(); }, 10000));
  ASSERT_TRUE(view.store().catalog()) << text(view.store().error());

  // Adding while signed out opens the account sheet; the store's code signs in.
  // The button takes clicks once the library has loaded, which a busy machine
  // finishes after the catalogue.
  QPushButton* add = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        add = view.findChild<QPushButton*>(QStringLiteral("listingAction"));
        return add && add->isEnabled();
      },
      10000));
  add->click();
  QDialog* sheet = view.accountSheet();
  ASSERT_TRUE(sheet && sheet->isVisible());
  QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("storeEmail")), QStringLiteral("ada@example.org"));
  QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("storeCode")), QStringLiteral("345678"));
  reply(200, "{}");
  reply(200, catalogBody(Json::array({listingJSON()}), true));
  sheet->findChild<QPushButton*>(QStringLiteral("signIn"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.store().isSignedIn() && !view.store().busy(); }, 10000));
  EXPECT_EQ(input(1), (Json{{"action", "signIn"}, {"email", "ada@example.org"}, {"code", "345678"}}));
  sheet->close();

  reply(200, downloadBody(sampleRecipe(0), 3));
  QCoreApplication::processEvents();
  view.findChild<QPushButton*>(QStringLiteral("listingAction"))->click();
  ASSERT_TRUE(idle());
  ASSERT_EQ(library->document().installed.size(), 1) << text(view.store().error());
  const CreatedModule module = library->document().installed[0];

  // The card joins the right column, below the notepad, on both screens.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownCreatedCards().isEmpty(); }, 10000)) << "no card appeared";
  const QString createdEntry = QStringLiteral("created:") + module.id.toString(QUuid::WithoutBraces).toUpper();
  for (ModuleCard* card : shownCards()) {
    if (card->entryID() != createdEntry) continue;
    QWidget* column = card->window();
    EXPECT_TRUE(column->windowTitle().endsWith(QStringLiteral("Right"))) << column->windowTitle().toStdString();
    for (ModuleCard* other : shownCards()) {
      if (other == card || other->window() != column) continue;
      EXPECT_LT(other->mapTo(column, QPoint()).y(), card->mapTo(column, QPoint()).y())
          << other->entryID().toStdString() << " stands below the new card";
    }
  }

  // Expand opens the module's window; its + is saved into the library.
  CreatedModuleCard* created = shownCreatedCards().first();
  created->expand();
  CreatedModuleWindow* window = ModuleCreatorWindows::shared().window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const fs::path artifacts = fs::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artifacts);
  QTest::qWait(500);
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QString::fromStdString((artifacts / "module-store-expanded.png").string()));
  const QByteArray before = bytesOf(libraryFolder / "library.json");
  auto* plus = window->findChild<QWidget*>(QStringLiteral("counterIncrease"));
  ASSERT_TRUE(plus);
  const QPointer<CreatedModuleCard> shownCard = created;
  const QPointer<ModuleRecipeView> windowPreview = window->workspace()->preview();
  QTest::mouseClick(plus, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bytesOf(libraryFolder / "library.json") != before; }, 10000))
      << "the counter's + did not reach library.json";
  // The step reaches the card and the window in place: neither is built again.
  const auto reading = [](QWidget* root) {
    for (auto* label : root->findChildren<QLabel*>(QStringLiteral("counterReading")))
      if (label->isVisible()) return label->text();
    return QString();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownCard && reading(shownCard) == QStringLiteral("1 / 8"); }, 10000))
      << "the card was rebuilt or kept its old count";
  EXPECT_TRUE(windowPreview && window->workspace()->preview() == windowPreview.data());
  EXPECT_EQ(reading(window), QStringLiteral("1 / 8"));

  // Remove, from the installed list's menu, asks first; then the card goes.
  view.select(QStringLiteral("installed"));
  QCoreApplication::processEvents();
  auto* options = view.findChild<QToolButton*>(QStringLiteral("moduleOptions"));
  ASSERT_TRUE(options && options->menu());
  QAction* remove = nullptr;
  for (QAction* action : options->menu()->actions()) {
    if (action->text() == QStringLiteral("Remove module")) remove = action;
  }
  ASSERT_TRUE(remove);
  remove->trigger();
  EXPECT_TRUE(askedToRemove) << "removal did not ask first";
  ASSERT_TRUE(QTest::qWaitFor([&] { return library->document().installed.isEmpty(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownCreatedCards().isEmpty(); }, 10000)) << "the card stayed";
  window->close();
}

class ModuleStoreOnTwoScreens : public DummyScreensParentRun {
 protected:
  void SetUp() override { start(childVariable, {}, 231); }
};

TEST_F(ModuleStoreOnTwoScreens, SignInAddExpandCountAndRemove) {
  runChildOnDummyScreens(server_, childVariable, QStringLiteral("ModuleStoreDesktopChild.*"), 1);
}

}  // namespace
}  // namespace OrvantaTest
