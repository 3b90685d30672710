// Settings → Synthesizer: the note says which MIDI sources this build plays.
#include <gtest/gtest.h>

#include <QLabel>

#include "SettingsFixture.h"
#include "app/shell/settings/ModuleSettingsContent.h"

using namespace Orvanta;

using SynthesizerSettings = OrvantaTest::SettingsFixture;

// The content is built straight from its factory, without a settings window, and the `unique_ptr`
// deletes it, the note included, when the test ends.
TEST_F(SynthesizerSettings, TheNoteNamesTheSequencersSourcesOfThisComputer) {
  std::unique_ptr<QWidget> content(moduleSettingsContent(DesktopModule::synthesizer, state(), nullptr));
  // `findChild` looks only at descendants, so content that is itself the note has to be cast
  // instead of searched.
  auto* note = content->objectName() == QLatin1String("synthesizerSettingsNote")
                   ? qobject_cast<QLabel*>(content.get())
                   : content->findChild<QLabel*>(QStringLiteral("synthesizerSettingsNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->text().contains(QStringLiteral("every MIDI source of the ALSA sequencer on this computer")));
  EXPECT_TRUE(note->text().contains(QStringLiteral("Twenty-two procedural instruments\u2014including")));
  EXPECT_FALSE(note->text().contains(QStringLiteral("CoreMIDI")));
}
