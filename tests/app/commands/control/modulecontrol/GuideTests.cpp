// Which guides a message chooses, the round cap they imply, the follow-up
// widening, and the fixed shape of the help texts and the policy prompt.
#include <gtest/gtest.h>

#include "app/commands/control/AIModuleGuides.h"

namespace {

using namespace Orvanta;

// Reduces the guide block to the first line of each guide. Guides are separated by blank lines, so
// a blank line inside one would show up here as an extra title.
QStringList chosenTitles(const QString& text) {
  QStringList titles;
  const QString block = moduleControlGuides(text);
  // The first piece is the common preamble, which mid(1) skips. For a message that chooses no
  // guide the block is empty and the result is an empty list.
  for (const QString& guide : block.split("\n\n").mid(1)) titles.append(guide.section('\n', 0, 0));
  return titles;
}

// The same message decides both the guides and the number of action rounds, so each case checks
// the two together.
TEST(ModuleGuides, KeywordsChooseGuidesInTheirOrderAndSetTheRoundCap) {
  struct Case {
    const char* message;
    QStringList titles;
    int rounds;
  };
  // The editing and composing cases allow 32 rounds, the others 12, which is also the value for an
  // empty message. Matching ignores letter case, as the upper-case message shows, and several
  // guides can be chosen at once.
  const Case cases[] = {
      {"please adjust the brightness", {"MEDIA EDITOR AUDIO MODE AND DJ DECK"}, 12},
      {"open the image and add a beat",
       {"IMAGE EDITOR (module imageEditor, read scope image_editor)", "SYNTHESIZER / SCORE PERFORMANCE AND COMPOSITION"},
       32},
      {"make a movie", {"VIDEO EDITOR"}, 32},
      {"take a note", {"CALENDAR, TO-DO, AND NOTEPAD"}, 12},
      {"land the moon lander", {"MOON ORBITAL ATLAS"}, 12},
      {"PLAY IT AGAIN", {"SYNTHESIZER / SCORE PERFORMANCE AND COMPOSITION"}, 32},
      {"", {}, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosenTitles(c.message), c.titles) << c.message;
    EXPECT_EQ(localActionRoundLimit(c.message), c.rounds) << c.message;
  }
  // Without a guide the preamble is left out too, so nothing is added to the prompt.
  EXPECT_TRUE(moduleControlGuides("").isEmpty());
  EXPECT_TRUE(moduleControlGuides("take a note")
                  .startsWith("Relevant Orvanta module-control guides (authoritative)\nFollow these exact contracts "
                              "instead of guessing field names or value types.\n\nCALENDAR, TO-DO, AND NOTEPAD\n"));
}

// A short message such as "again" names no module, so the text used for choosing guides is
// extended with what was said before. The cases mark the limits of that rule.
TEST(ModuleGuides, ShortFollowUpsAreWidenedWithTheTailOfEarlierMessages) {
  EXPECT_EQ(guideSelectionText("again", {"compose a waltz", "slower please"}),
            "compose a waltz\nslower please\nFollow-up: again");
  // Of four earlier messages only the last three are used, oldest first, and "a" is dropped. The
  // follow-up is recognized in any letter case but quoted as written.
  EXPECT_EQ(guideSelectionText("Do It", {"a", "b", "c", "d"}), "b\nc\nd\nFollow-up: Do It");
  // "it" counts only as a whole word, so "itself" does not make this a follow-up.
  EXPECT_EQ(guideSelectionText("itself works", {"earlier"}), "itself works");
  EXPECT_EQ(guideSelectionText("again", {}), "again");
  // Twenty-four words and "it" make 25, one too many for a follow-up, so the text comes back
  // unchanged.
  const QString long25 = QString("word ").repeated(24) + "it";
  EXPECT_EQ(guideSelectionText(long25, {"earlier"}), long25);
  // Twenty-three words and "again" make 24, which is still short enough to be widened.
  const QString long24 = QString("word ").repeated(23) + "again";
  EXPECT_NE(guideSelectionText(long24, {"earlier"}), long24);
  // The earlier message has 2000 characters, and only its last 650 are kept: all of the y part and
  // none of the x part.
  const QString earlier = QString("x").repeated(1350) + QString("y").repeated(650);
  EXPECT_EQ(guideSelectionText("more", {earlier}), QString("y").repeated(650) + "\nFollow-up: more");
}

TEST(ModuleGuides, HelpTextsAndThePromptHaveTheirFixedShape) {
  // The length is counted in UTF-8 bytes, so most edits to the wording change it and have to be
  // made here as well.
  EXPECT_EQ(createdModulesHelp().toUtf8().size(), 369);
  const QString clock = clockControlGuide();
  EXPECT_TRUE(clock.endsWith("\nfont_weight: ultraLight, light, regular, medium, semibold"));
  EXPECT_TRUE(clock.contains("pilot, california, sector"));
  // This platform's undo key in place of another's.
  EXPECT_EQ(mediaEditorGuideOpening().toUtf8().size(), 5311);
  // The full guide is the opening followed by the finishing part. The prompts use the opening
  // alone, which is why it has a function of its own.
  EXPECT_TRUE(mediaEditorGuide().startsWith(mediaEditorGuideOpening() + "\nFINISHING / CREATIVE WORKFLOW:"));
  EXPECT_TRUE(synthesizerGuide().contains(
      "(send named fields in configure; preserve tuning):\nVelvet Current: velvetCurrent, 0.34, 0.24, 0.22, 0.24, "
      "0.82\nDeep Orbit: deepOrbit, 0.2, 0.04, 0.02, 0.0, 0.76\n"));
  EXPECT_TRUE(synthesizerPlaybackNote().startsWith("Synth score playback timing:"));

  const QString ids = moduleIdentifierList();
  // The list is joined with a comma and a space, so splitting it there counts the identifiers.
  // Adding a listed module changes this number.
  EXPECT_EQ(ids.split(", ").size(), 27);
  EXPECT_FALSE(ids.contains("rorirEvizar"));
  const QString& prompt = chatAppControlPrompt();
  EXPECT_TRUE(prompt.startsWith("For installed created modules, read modules to obtain created:UUID IDs;"));
  EXPECT_TRUE(prompt.contains("\nOrvanta app control (local, authoritative)\nTides ARE readable."));
  EXPECT_TRUE(prompt.contains(
      "{\"tessarine_tool\":{\"action\":\"control_app\",\"module\":\"todoList\",\"command\":\"add\",\"arguments\":"
      "{\"text\":\"Buy milk\"}}}\n"));
  // The prompt contains the same list that moduleIdentifierList returns, so the two cannot drift
  // apart unnoticed.
  EXPECT_TRUE(prompt.contains("Module ids: " + ids + ".\nCore: "));
  EXPECT_TRUE(prompt.contains(mediaEditorGuideOpening()));
  // Equal addresses show that both calls return the same string object and do not build a new
  // prompt each time.
  EXPECT_EQ(&prompt, &chatAppControlPrompt());
  EXPECT_TRUE(capabilityDirectory().startsWith(
      "Orvanta capability directory. Fresh state: read_tessarine_data. Actions: control_tessarine_module. All built-in "
      "module IDs: " + ids + ". Each supports help"));
}

// The voice's policy: its own header, the chat's shared sections in the
// voice's order with the whole wallpaper guide, the function transport and
// no JSON envelope examples, the chat's header or its wallpaper pointer.
TEST(ModuleGuides, TheVoicePromptHasItsHeaderItsSectionsInOrderAndTheFunctionTransport) {
  const QString& prompt = voiceAppControlPrompt();
  const QString ids = moduleIdentifierList();
  // Each entry starts or spans a section boundary, so the list checks the joins between sections
  // as well as their order.
  const QStringList inOrder = {
      "Orvanta voice module control (local, authoritative)\nFor installed created modules, read modules to obtain "
      "created:UUID IDs;",
      "\nAPP ACTION POLICY — applies to Chat and Voice\n",
      "\nTides ARE readable.",
      "\nLUNAR LANDER (module moonLander, read scope lunar_lander)\n",
      "\nWhen a requested action fails, cannot be controlled, or is unsupported",
      "\n" + animatedWallpaperGuide() + "\nPersistent score memory (not compose_song arrangements):",
      "\nYou can directly read and control Orvanta through the provided read_tessarine_data and "
      "control_tessarine_module functions.",
      "\nDocuments: show, open, expand and full_desktop present the private document inbox;",
      "(side left/right, optional before module id). Module ids: " + ids +
          ".\nNote means the desktop notepad module, not assistant memory.",
      "clear.\n" + mediaEditorGuideOpening() +
          "\ninspect_timeline creates one bounded edited-frame contact sheet plus waveform and beat markers after "
          "local permission.",
  };
  EXPECT_TRUE(prompt.startsWith(inOrder.front()));
  // The position from which the next section is searched, always just behind the last one found.
  qsizetype from = 0;
  for (const QString& section : inOrder) {
    // A section that occurs only before this position is not found and gives -1, so a wrong order
    // fails just as a missing section does.
    const qsizetype at = prompt.indexOf(section, from);
    EXPECT_GE(at, from) << section.left(60).toStdString();
    // Moves on only after a hit. A missing section then fails once, and the rest are still
    // searched from the last good position.
    if (at >= 0) from = at + section.size();
  }
  EXPECT_TRUE(prompt.endsWith("Never claim success before the function result."));
  // The long list of identifiers must appear once, though several sections could carry it.
  EXPECT_EQ(prompt.count(ids), 1);
  EXPECT_FALSE(prompt.contains("rorirEvizar"));
  // Phrases found only in the chat's prompt or its examples. One of them here would mean that a
  // chat section was taken over without being adapted to function calls.
  for (const char* chatOnly : {"Orvanta app control (local, authoritative)", "Buy milk", "\"command\":\"trim\"",
                               "Animated wallpaper: all providers can create"}) {
    EXPECT_FALSE(prompt.contains(QString::fromUtf8(chatOnly))) << chatOnly;
  }
  EXPECT_EQ(&prompt, &voiceAppControlPrompt());
}

}  // namespace
