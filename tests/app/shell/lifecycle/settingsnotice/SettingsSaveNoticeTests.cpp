// Settings that cannot be saved are told to the user once, in a window that
// names the file and the reason, while the program goes on.
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

#include "app/shell/lifecycle/SettingsSaveNotice.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;

int shownNotices() {
  int shown = 0;
  for (auto* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++shown;
  }
  return shown;
}

TEST(SettingsSaveNotice, AppearsOnceWithTheFileAndTheReasonAndNeverBlocks) {
  OrvantaTest::TemporaryConfigHome home;
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  std::filesystem::create_directory(file);
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value();
  SettingsSaveNotice notice(*defaults);
  EXPECT_EQ(notice.box(), nullptr);

  // The timer's write, a command's flush and an explicit write all fail.
  defaults->set("desktopNote", "first");
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice.box() != nullptr; }, 5000));
  defaults->set("desktopNote", "second");
  UserDefaults::synchronizeAll();
  defaults->set("desktopNote", "third");
  EXPECT_FALSE(defaults->synchronize().has_value());
  QApplication::processEvents();

  EXPECT_EQ(shownNotices(), 1);
  QMessageBox* box = notice.box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), "Orvanta cannot save its settings");
  EXPECT_TRUE(box->informativeText().contains(QString::fromStdString(file.string())));
  EXPECT_TRUE(box->informativeText().contains("it is a folder, not a file")) << box->informativeText().toStdString();
  EXPECT_EQ(defaults->string("desktopNote"), QStringLiteral("third"));

  // Dismissed, it stays away for the rest of the session.
  box->close();
  defaults->set("desktopNote", "fourth");
  UserDefaults::synchronizeAll();
  QApplication::processEvents();
  EXPECT_EQ(shownNotices(), 0);
}

TEST(SettingsSaveNotice, StaysAwayWhileTheSettingsAreSaved) {
  OrvantaTest::TemporaryConfigHome home;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value();
  SettingsSaveNotice notice(*defaults);
  defaults->set("desktopNote", "saved");
  UserDefaults::synchronizeAll();
  EXPECT_TRUE(defaults->synchronize().has_value());
  EXPECT_EQ(notice.box(), nullptr);
  EXPECT_EQ(notice.setAsideBox(), nullptr);
  EXPECT_EQ(shownNotices(), 0);
}

// Settings set aside at start, before the notice exists, are told once it
// comes, naming the keys and where their bytes are; later ones add no box.
TEST(SettingsSaveNotice, SettingsSetAsideAreToldOnce) {
  OrvantaTest::TemporaryConfigHome home;
  const auto file = home.path() / "com.kestrelwood.Tessarine.json";
  {
    std::ofstream out(file);
    out << R"({"desktopNote": "kept", "panelFrame": {"x": null}})";
  }
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value();
  SettingsSaveNotice notice(*defaults);
  QMessageBox* box = notice.setAsideBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_TRUE(box->informativeText().contains("panelFrame")) << box->informativeText().toStdString();
  EXPECT_TRUE(box->informativeText().contains(QString::fromStdString(file.string()) + ".corrupt"));
  EXPECT_EQ(defaults->string("desktopNote"), QStringLiteral("kept"));

  defaults->set("todoItems", QByteArray("x"));
  defaults->keepAside("todoItems", "it is not a list");
  EXPECT_EQ(notice.setAsideBox(), box);
  EXPECT_EQ(shownNotices(), 1);
}

// A file of which nothing reads (cut short by a crash, garbage) starts every
// setting afresh: the user hears that, and where the damaged file is kept.
TEST(SettingsSaveNotice, AWholeFileSetAsideIsToldWithWhereItIsKept) {
  for (const char* damaged : {R"({"desktopNote": "cut sh)", "\x01garbage"}) {
    SCOPED_TRACE(damaged);
    OrvantaTest::TemporaryConfigHome home;
    const auto file = home.path() / "com.kestrelwood.Tessarine.json";
    {
      std::ofstream out(file);
      out << damaged;
    }
    auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path()).value();
    SettingsSaveNotice notice(*defaults);
    QMessageBox* box = notice.setAsideBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Orvanta could not read its settings"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("The settings file is damaged, so Orvanta started with its default settings.\n\n"
                             "The damaged file is kept in %1.corrupt.")
                  .arg(QString::fromStdString(file.string())));
    EXPECT_FALSE(defaults->hasStoredValue("desktopNote"));
  }
}

}  // namespace
