// The settings section follows the controller: texts per state, the
// sliders' range and lock, the fan rows and the buttons.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/kit/windows/AppScenes.h"
#include "app/system/thermal/FanBoostSettingsSection.h"
#include "app/kit/symbols/TextSizedSymbol.h"
#include "tests/app/system/fanboostcontrol/FanBoostControlFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Shows the settings section over a real controller and compares its widgets with the state behind
// them. The fixture supplies the stored defaults, a registration whose state the tests set, and a
// listener that answers in the helper's place. Widgets are found by object name through the helper
// below, so renaming one in the section breaks these tests. One test walks the section from set-up
// to a running boost, and the other makes a failed set-up show its message.
template <typename T>
T* named(QWidget& root, const char* name) {
  return root.findChild<T*>(QString::fromLatin1(name));
}

TEST_F(FanBoostControlTest, TheSectionShowsEachStateOfTheController) {
  // 65 and 95 are the two ends of the slider's range. The caption shows each threshold less eight
  // degrees: 65 gives 57 and 95 gives 87.
  defaults->set(fanBoostCPUThresholdKey, 65.0);
  defaults->set(fanBoostGPUThresholdKey, 95.0);
  registration->state = FanHelperServiceStatus::requiresApproval;
  make();
  FanBoostSettingsSection section(*controller);
  section.show();
  EXPECT_EQ(section.fanControlText(), QStringLiteral("Linux Automatic"));
  EXPECT_EQ(named<QPushButton>(section, "fanBoostAction")->text(), QStringLiteral("Set Up Fan Boost…"));
  EXPECT_FALSE(named<QPushButton>(section, "removeFanBoostHelper")->isVisible());
  EXPECT_EQ(named<QLabel>(section, "returnTemperatures")->text(),
            QStringLiteral("Returns to Linux Automatic below CPU 57 °C and GPU 87 °C."));
  auto* cpu = named<QSlider>(section, "cpuThreshold");
  EXPECT_EQ(cpu->minimum(), 65);
  EXPECT_EQ(cpu->maximum(), 95);
  // Moving the slider is enough to store the threshold; there is no separate apply step.
  cpu->setValue(70);
  EXPECT_EQ(defaults->doubleValue(fanBoostCPUThresholdKey), 70);

  registration->state = FanHelperServiceStatus::enabled;
  // The test has changed the registration behind the controller's back, so the controller is told
  // to ask for the state again before the texts are read.
  controller->refreshServiceStatus();
  EXPECT_EQ(named<QPushButton>(section, "fanBoostAction")->text(), QStringLiteral("Enable Fan Boost"));
  EXPECT_TRUE(named<QPushButton>(section, "removeFanBoostHelper")->isVisible());

  listen();
  // The pressed button keeps the keyboard: while it is disabled the section
  // holds the focus, so the page never scrolls to some later widget.
  auto* action = named<QPushButton>(section, "fanBoostAction");
  QApplication::setActiveWindow(&section);
  action->setFocus();
  action->click();
  EXPECT_TRUE(section.hasFocus());
  ASSERT_TRUE(receivedCount(1));
  // This answer reports a boost and a pending restoration together, so the section has to choose
  // which of the two its text names.
  answer(statusLine(true, true, true));
  ASSERT_TRUE(settled([&] { return controller->status().enabled; }));
  // Lets queued events run first, because the focus is expected back on the button once it is
  // usable again.
  QCoreApplication::processEvents();
  EXPECT_TRUE(action->hasFocus());
  EXPECT_EQ(section.fanControlText(), QStringLiteral("Restoring Automatic…")) << "restoring wins over boosting";
  EXPECT_FALSE(cpu->isEnabled());
  EXPECT_EQ(named<QPushButton>(section, "fanBoostAction")->text(), QStringLiteral("Return to Automatic"));
  EXPECT_FALSE(named<QPushButton>(section, "removeFanBoostHelper")->isVisible());
  QStringList rows;
  for (auto* row : section.findChildren<QWidget*>(QStringLiteral("fanRow"))) {
    // Rows hidden within the section are left out, so the list compared below holds what a user
    // would see.
    if (!row->isVisibleTo(&section)) continue;
    QStringList texts;
    for (auto* label : row->findChildren<QLabel*>()) texts << label->text();
    rows << texts.join(QLatin1Char(' '));
  }
  EXPECT_EQ(rows, (QStringList{QStringLiteral("Fan 1 2,000 / 6,000 RPM"), QStringLiteral("Fan 2 2,000 / 6,000 RPM")}));
}

// A problem shows as the orange warning with its triangle; the return
// temperatures are a secondary caption.
TEST_F(FanBoostControlTest, TheSectionsMessageCarriesTheWarningSymbol) {
  registration->state = FanHelperServiceStatus::notRegistered;
  // With this problem set, the click below brings up the message instead of starting a boost.
  registration->problem = QStringLiteral("The fan helper is not installed.");
  make();
  FanBoostSettingsSection section(*controller);
  section.show();
  auto* message = named<QLabel>(section, "fanBoostMessage");
  auto* symbol = named<TextSizedSymbol>(section, "fanBoostMessageSymbol");
  ASSERT_NE(symbol, nullptr);
  EXPECT_FALSE(message->isVisible());
  EXPECT_FALSE(symbol->isVisible());
  named<QPushButton>(section, "fanBoostAction")->click();
  ASSERT_TRUE(settled([&] { return message->isVisible(); }));
  EXPECT_EQ(message->text(), QStringLiteral("The fan helper is not installed."));
  EXPECT_TRUE(symbol->isVisible());
  // Both positions are mapped to the section, since x values in different parents could not be
  // compared.
  EXPECT_LT(symbol->mapTo(&section, QPoint(0, 0)).x(), message->mapTo(&section, QPoint(0, 0)).x());
  EXPECT_EQ(symbol->tint(), QColor(255, 149, 0));
  // The triangle grows with the message's text at a larger text size.
  const int standard = symbol->side();
  applyingAppFontSize(section, AppFontSize::extraLarge);
  EXPECT_GT(symbol->side(), standard);
  // The symbol's side is compared at once, but its height is given time to follow, as layout may
  // run later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return symbol->height() >= symbol->side(); }, 5000));
  EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(255, 149, 0));
  auto* returns = named<QLabel>(section, "returnTemperatures");
  // The label is asked for its own foreground role, so the check holds whichever palette role it
  // draws with.
  EXPECT_EQ(returns->palette().color(returns->foregroundRole()), section.palette().color(QPalette::PlaceholderText));
}

}  // namespace
}  // namespace OrvantaTest
