// The desktop note is stored on every edit; the desktop is laid out again
// only when the note module's height changes.
#include <gtest/gtest.h>

#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

class NoteHeightTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

TEST_F(NoteHeightTest, OnlyANewWrappedLineLaysTheDesktopOut) {
  auto& model = makeModel();
  int layouts = 0;
  model.desktopMonitorConfigurationHandler = [&layouts] { ++layouts; };

  model.setDesktopNote(QStringLiteral("Milk"));
  model.setDesktopNote(QStringLiteral("Milk and"));
  EXPECT_EQ(layouts, 0);
  EXPECT_EQ(store().string(QStringLiteral("desktopNote")), QStringLiteral("Milk and"));

  model.setDesktopNote(QStringLiteral("Milk and\neggs"));
  EXPECT_EQ(layouts, 1);
  // A trailing line break opens the next line at once.
  model.setDesktopNote(QStringLiteral("Milk and\neggs\n"));
  EXPECT_EQ(layouts, 2);

  // Beyond fifteen lines the module keeps its largest height.
  QString longNote;
  for (int line = 0; line < 20; ++line) longNote += QStringLiteral("line\n");
  model.setDesktopNote(longNote);
  const int afterLong = layouts;
  model.setDesktopNote(longNote + QStringLiteral("more\n"));
  EXPECT_EQ(layouts, afterLong);
}

}  // namespace
