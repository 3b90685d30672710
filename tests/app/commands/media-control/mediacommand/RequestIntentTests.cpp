// The chat's media request classes over English and Japanese messages, the
// continuations that look back, and the podcast title ranking's equivalent
// forms.
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/media-control/AIRequestIntent.h"

namespace {

using namespace Orvanta;
using Intent = AIRequestIntent;

// Pins how a chat message is sorted into a media request class, alone and with the messages before
// it, and how podcast titles are scored against a query. The classifier cases pair a request with
// near misses, such as a question, a negation or an exact setting, which must stay ordinary chat.
// The scoring cases use both Unicode spellings of one accented title.
TEST(RequestIntent, ClassifiesMessagesAndContinuations) {
  struct Case {
    const char* text;
    // Earlier messages, the latest last: a bare "yes" looks back past other continuations to a
    // request, but a real question in between stops it, and so do six "ok"s.
    QStringList history;
    Intent intent;
  };
  const Case cases[] = {
      {"Compose a melody for the synth", {}, Intent::mediaCreation},
      {"Make a short loop beat", {}, Intent::ordinaryChat},
      {"Edit this whole video into a montage for me", {}, Intent::videoEditing},
      {"edit my footage", {}, Intent::videoEditing},
      {"edit the video and trim it", {}, Intent::ordinaryChat},
      {"Please brighten this photo", {}, Intent::imageEditing},
      {"Rotate the photo", {}, Intent::ordinaryChat},
      {"Set the photo brightness to 5", {}, Intent::ordinaryChat},
      {"How do I compose a song?", {}, Intent::ordinaryChat},
      {"Don't create a song", {}, Intent::ordinaryChat},
      {"make it louder", {}, Intent::ordinaryChat},
      {"Create a music module", {}, Intent::ordinaryChat},
      {"この写真を明るくして", {}, Intent::imageEditing},
      {"曲を作って", {}, Intent::mediaCreation},
      {"動画を全部まとめて編集して", {}, Intent::videoEditing},
      {"作曲の方法を教えて", {}, Intent::ordinaryChat},
      {"yes", {"Compose a song for the piano"}, Intent::mediaCreation},
      {"Go ahead", {"Compose a song", "ok", "continue"}, Intent::mediaCreation},
      {"続けて", {"動画を全部まとめて編集して"}, Intent::videoEditing},
      {"はい", {"曲を作って", "続けて"}, Intent::mediaCreation},
      {"yes", {"Compose a song", "what is a chord?"}, Intent::ordinaryChat},
      {"yes", {"Compose a song", "ok", "ok", "ok", "ok", "ok", "ok"}, Intent::ordinaryChat},
      {"yes", {}, Intent::ordinaryChat},
      // "." does not cross a line break.
      {"set the photo\nto 5 and improve it", {}, Intent::imageEditing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(classifyRequestIntent(QString::fromUtf8(c.text), c.history), c.intent);
  }
  // The classifier object reports ordinary chat as no media request at all.
  EXPECT_EQ(AIRequestIntentClassifier().mediaRequestKind(QStringLiteral("hello"), {}), AIMediaRequestKind::none);
}

// In the second message the first 8000 characters are all padding, so the request after them goes
// unseen; in the first the request leads and only padding is cut.
TEST(RequestIntent, LooksAtTheFirstEightThousandCharactersOnly) {
  const QString padding(8000, QLatin1Char('x'));
  EXPECT_EQ(classifyRequestIntent(QStringLiteral("compose a song ") + padding, {}), Intent::mediaCreation);
  EXPECT_EQ(classifyRequestIntent(padding + QStringLiteral(" compose a song"), {}), Intent::ordinaryChat);
}

// Both spellings of the full title score 0. The decomposed "Café" is a prefix that leaves the five
// characters of " Talk", hence 100 + 5. Plain "Cafe" is no match, since the accent counts, and
// gets 10,000 plus the 3 passed in.
TEST(TitleMatchScore, EquivalentFormsMatchAsEqual) {
  const QString composed = QStringLiteral("Caf\u00e9 Talk"), decomposed = QStringLiteral("Cafe\u0301 Talk");
  EXPECT_EQ(titleMatchScore(composed, decomposed, 3), 0);
  EXPECT_EQ(titleMatchScore(QStringLiteral("Cafe\u0301"), composed, 3), 100 + 5);
  EXPECT_EQ(titleMatchScore(QStringLiteral("Cafe"), composed, 3), 10'000 + 3);
}

}  // namespace
