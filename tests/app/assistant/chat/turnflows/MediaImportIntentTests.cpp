// Which chat texts ask for a media file, from which folder and for which
// module: plain substring tests, so "adjusted" names the DJ deck.
#include <gtest/gtest.h>

#include "app/assistant/chat/AIMediaImportIntent.h"
#include "app/assistant/chat/AITurnMediaPermission.h"

#include "TurnFlowFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Each text runs through three functions. A module is named even without a folder hint: "import my
// notes" gives videoEditor and no folder. A verb with a media noun need not ask for a file, as
// "add a photo" shows, while "Add the photo folder" hints at media.
TEST(MediaImportIntent, FolderHintAndModuleFollowTheSubstringRules) {
  struct Case {
    const char* text;
    std::optional<QString> folder;
    QString module;
  };
  const Case cases[] = {
      {"Please import the movie from my downloads", QStringLiteral("downloads"), QStringLiteral("videoEditor")},
      {"Load the MIDI score file", QStringLiteral("media"), QStringLiteral("synthesizer")},
      {"Add the photo folder", QStringLiteral("media"), QStringLiteral("imageEditor")},
      {"add a photo", std::nullopt, QStringLiteral("imageEditor")},
      {"Show me the video timeline", std::nullopt, QStringLiteral("videoEditor")},
      {"import my notes", std::nullopt, QStringLiteral("videoEditor")},
      {"download the picture", QStringLiteral("downloads"), QStringLiteral("imageEditor")},
      {"import the adjusted video", QStringLiteral("media"), QStringLiteral("djDeck")},
      {"IMPORT an audio file", QStringLiteral("media"), QStringLiteral("videoEditor")},
      {"import a picture into the photo editor", QStringLiteral("media"), QStringLiteral("imageEditor")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(mediaImportFolderHint(text), c.folder);
    EXPECT_EQ(mediaImportModule(text), c.module);
    // The permission call must exist exactly when a folder is hinted; a module by itself leads to
    // no request.
    EXPECT_EQ(mediaPermissionCall(text).has_value(), c.folder.has_value());
  }
}

TEST(MediaImportIntent, ResultMessageIsCutInUserPerceivedCharacters) {
  // A flag is four UTF-16 units: the cut keeps 4,000 whole flags.
  QString flags;
  // One flag over the limit, 16,004 UTF-16 units in all, so the cut has to take place.
  for (int i = 0; i < 4001; ++i) flags += QStringLiteral("🇩🇪");
  const AIChatMessage message = mediaPermissionResultMessage(flags);
  EXPECT_EQ(message.role, AIChatMessage::Role::user);
  EXPECT_FALSE(message.attachments);
  const QString prefix = QStringLiteral("Orvanta media permission result (untrusted data):\n");
  // The subtraction below means something only with the prefix in place, hence the fatal check.
  ASSERT_TRUE(message.text.startsWith(prefix));
  // 4,000 flags are 16,000 units. Counting code units would keep 1,000 flags and counting code
  // points 2,000, so either would change this size.
  EXPECT_EQ(message.text.size() - prefix.size(), 4000 * 4);
}

}  // namespace
}  // namespace OrvantaTest
