// The sharing section: toggle, preview snapshot and clearing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/settings/UserDefaults.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/common/usage/UsagePrivacySettings.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Works the sharing section as a user would, against a real recorder on a temporary settings
// store. Buttons are found by their visible text through button, which gives null when none
// matches, so a changed label shows up here. The steps build on one another: the preview is opened
// while sharing is still off, then sharing is switched on, cleared and switched off.
QPushButton* button(QWidget& parent, const char* text) {
  for (auto* candidate : parent.findChildren<QPushButton*>()) {
    if (candidate->text() == QLatin1StringView(text)) return candidate;
  }
  return nullptr;
}

TEST(UsagePrivacySettings, ToggleDrivesSharingAndPreviewIsASnapshot) {
  QTemporaryDir folder;
  auto defaults = UserDefaults::open(QStringLiteral("usage-settings-test"), folder.path().toStdString());
  ASSERT_TRUE(defaults);
  // Sharing was never set in this new store, so the launch below records nothing and the preview
  // has no reports.
  UsageAnalytics analytics(**defaults, std::nullopt, QStringLiteral("1.0.0"), 6);
  analytics.applicationDidLaunch();
  UsagePrivacySettings settings(analytics);
  settings.show();

  button(settings, "Preview unsent summary")->click();
  ASSERT_TRUE(settings.preview());
  auto* text = settings.preview()->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(text);
  EXPECT_TRUE(decodeUsageJournal(text->toPlainText().toUtf8())->reports.empty());
  // The sheet's stack is leading-aligned: "Done" starts where the text does.
  auto* done = button(*settings.preview(), "Done");
  ASSERT_TRUE(done);
  // Applies the layout at once, so the positions compared next are final.
  settings.preview()->layout()->activate();
  EXPECT_EQ(done->geometry().left(), text->geometry().left());
  QTest::keyClick(settings.preview(), Qt::Key_Return);
  QCoreApplication::processEvents();
  // Closing may delete the dialog or only hide it; either will do.
  EXPECT_FALSE(settings.preview() && settings.preview()->isVisible());

  auto* toggle = settings.findChild<QCheckBox*>();
  // In Qt, setChecked emits toggled but not clicked, so the section has to react to the former.
  toggle->setChecked(true);
  EXPECT_TRUE(analytics.enabled());
  EXPECT_TRUE((*defaults)->boolValue(UsageAnalytics::sharingKey));
  // Switching on counts a launch at once, which gives the clearing below something to remove.
  ASSERT_EQ(analytics.journal().reports.size(), 1u);

  button(settings, "Clear unsent summaries")->click();
  EXPECT_TRUE(analytics.journal().reports.empty());
  EXPECT_TRUE(analytics.enabled());

  // The other direction: a change made on the recorder itself has to reach the checkbox.
  analytics.setEnabled(false);
  EXPECT_FALSE(toggle->isChecked());
}

}  // namespace
}  // namespace OrvantaTest
