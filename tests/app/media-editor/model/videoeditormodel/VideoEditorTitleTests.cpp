// Titles: a new title's span and values, the one title edit's targets,
// steps and selection, the clamps of fades and trims, duplicates, the
// offered fonts, and the titles the preview shows at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

// Checks how titles are created, edited, selected and drawn in the preview, on a model started
// from a seeded project. Most tests seed titles at chosen times, set up a selection, call an edit
// and then compare values, selection and undo depth together, because an edit may change the
// selection as well as the titles. New titles depend on the length of the build, so built first
// lets the opening settle and then hands the model a composition of 12 s.
class TitleTest : public OrvantaTest::ClipEditFixture {
 protected:
  // The 12 s of the three video clips, built.
  std::unique_ptr<VideoEditorModel> built(VideoEditorSavedProject seed) {
    auto model = start(seed);
    // The clock moves first, so that the rebuild requested by opening has settled before a
    // composition is handed over.
    clock->advance(1);
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::video, 1);
    // An empty range is enough, since the tests need the composition's length and no media.
    composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(12)});
    model->adoptComposition(composition, {});
    return model;
  }
  static VideoEditorTextClip title(double start, double duration) { return OrvantaTest::clipEditTitle(start, duration); }
  static QSet<QUuid> selectedTitles(const VideoEditorModel& model) {
    const auto ids = model.status().selectedTextClipIDs;
    return QSet<QUuid>(ids.begin(), ids.end());
  }
};

TEST_F(TitleTest, ANewTitleFillsTheRestOfTheBuildUpToFiveSeconds) {
  auto audioOnly = project();
  // With no video clip left, adding a title is refused with a message and nothing is added.
  audioOnly.clips = {audioOnly.clips.back()};
  auto silent = start(audioOnly);
  silent->addTextClip();
  EXPECT_EQ(silent->feedback(), QStringLiteral("Add a video before adding text."));
  EXPECT_TRUE(silent->textClips().empty());

  // Playhead and expected length in a build of 12 s. At 10 the remaining 2 s are used, at 0 the
  // limit of 5 s applies. At 11.97 the 0.03 s left is too short, so the title gets the full 5 s
  // and runs past the end.
  const std::pair<double, double> cases[] = {{10, 2}, {11.97, 5}, {0, 5}};
  for (const auto& [playhead, length] : cases) {
    auto model = built(project());
    model->seek(playhead);
    model->addTextClip();
    ASSERT_EQ(model->textClips().size(), 1u);
    const auto& text = model->textClips().front();
    EXPECT_NEAR(text.duration, length, 1e-9) << playhead;
    EXPECT_DOUBLE_EQ(text.timelineStart, playhead);
    EXPECT_EQ(text.text, QStringLiteral("Text"));
    EXPECT_EQ(text.fontName, QStringLiteral("System"));
    EXPECT_EQ(text.fontSize, 72);
    EXPECT_EQ(text.colorHex, QStringLiteral("#FFFFFF"));
    EXPECT_TRUE(text.dropShadow);
    EXPECT_EQ(text.position, (VideoEditorPoint{0.5, 0.5}));
    EXPECT_EQ(text.baseOpacity, 1.0);
    EXPECT_EQ(selectedTitles(*model), QSet<QUuid>{text.id});
    // The new title takes the selection over from the clips.
    EXPECT_TRUE(model->status().selectedClipIDs.empty());
  }
}

TEST_F(TitleTest, AnEditReachesTheTitlesSelectionButATrimOnlyItsTitle) {
  auto seed = project();
  seed.textClips = std::vector<VideoEditorTextClip>{title(0, 2), title(3, 2), title(6, 2)};
  auto model = start(seed);
  const auto& ids = *seed.textClips;
  model->selectTextClip(ids[0].id);
  model->selectTextClip(ids[1].id, VideoEditorSelecting::extending);

  // Text goes to the named title alone, even with others selected, but that title joins the
  // selection and becomes primary, so the font change below reaches all three.
  model->setTextClipText(ids[2].id, QStringLiteral("Alone"));
  EXPECT_EQ(model->textClips()[2].text, QStringLiteral("Alone"));
  EXPECT_EQ(model->textClips()[0].text, QStringLiteral("Title"));
  EXPECT_EQ(model->status().selectedTextClipID, ids[2].id);
  EXPECT_EQ(selectedTitles(*model), (QSet<QUuid>{ids[0].id, ids[1].id, ids[2].id}));

  const auto depth = model->undoDepth();
  model->setTextClipFont(ids[0].id, QStringLiteral("Georgia"));
  for (const auto& text : model->textClips()) EXPECT_EQ(text.fontName, QStringLiteral("Georgia"));
  model->trimTextClip(ids[1].id, 4, 4.02);
  // The requested 4 to 4.02 is shorter than the least length of 0.05 s; the end is held and the
  // start moves back to 4.02 - 0.05 = 3.97.
  EXPECT_NEAR(model->textClips()[1].timelineStart, 3.97, 1e-9);
  EXPECT_NEAR(model->textClips()[1].duration, 0.05, 1e-9);
  EXPECT_DOUBLE_EQ(model->textClips()[0].timelineStart, 0);
  // The font change on three titles is one step, the trim another.
  EXPECT_EQ(model->undoDepth(), depth + 2);

  // The same value again records nothing.
  model->setTextClipFont(ids[0].id, QStringLiteral("Georgia"));
  EXPECT_EQ(model->undoDepth(), depth + 2);
  model->undo();
  model->undo();
  for (const auto& text : model->textClips()) EXPECT_EQ(text.fontName, QStringLiteral("System"));
}

TEST_F(TitleTest, KeystrokesJoinIntoOneStepAndTextIsCutAtFiveHundredCharacters) {
  auto seed = project();
  seed.textClips = std::vector<VideoEditorTextClip>{title(0, 2)};
  auto model = start(seed);
  const QUuid id = seed.textClips->front().id;
  const auto depth = model->undoDepth();
  for (const char* typed : {"H", "He", "Hel"}) {
    model->setTextClipText(id, QString::fromLatin1(typed));
    // Short pauses of 0.3 s keep the edits in one step; the longer wait below makes the next edit
    // a step of its own.
    clock->advance(0.3);
  }
  EXPECT_EQ(model->undoDepth(), depth + 1);
  clock->advance(1);
  model->setTextClipText(id, QStringLiteral("Hello"));
  EXPECT_EQ(model->undoDepth(), depth + 2);

  QString flags;
  // A flag is one character to the reader but two code points, or four QChars. Counting characters
  // keeps 500 of the 600 flags, which is 2000 QChars; counting QChars would keep just 125.
  for (int i = 0; i < 600; ++i) flags += QStringLiteral("\U0001F1EB\U0001F1F7");
  model->setTextClipText(id, flags);
  EXPECT_EQ(model->textClips().front().text, flags.left(500 * 4));
}

TEST_F(TitleTest, FadesFitTheTitleAndNumbersOutsideTheirRangesAreClampedOrRefused) {
  auto seed = project();
  auto base = title(3, 2);
  base.fadeIn = 1.5;
  seed.textClips = std::vector<VideoEditorTextClip>{base};
  auto model = start(seed);
  const QUuid id = base.id;
  model->setTextFadeOut(id, 1);
  // The fade-in already uses 1.5 of the 2 s, which leaves 0.5 for the fade-out.
  EXPECT_DOUBLE_EQ(model->textClips()[0].fadeOut, 0.5);
  model->setTextFadeIn(id, 3);
  EXPECT_DOUBLE_EQ(model->textClips()[0].fadeIn, 2);
  // The fade-in is held to the title's 2 s and takes precedence, so the fade-out shrinks to
  // nothing.
  EXPECT_DOUBLE_EQ(model->textClips()[0].fadeOut, 0);
  model->trimTextClip(id, 1, 0.03);
  // The end of 0.03 lies before the start of 1, so the start is moved to 0.05 s before the end,
  // which is -0.02, and then raised to 0. The title keeps the least length and its fade-in shrinks
  // to match.
  EXPECT_DOUBLE_EQ(model->textClips()[0].timelineStart, 0);
  EXPECT_DOUBLE_EQ(model->textClips()[0].duration, 0.05);
  EXPECT_DOUBLE_EQ(model->textClips()[0].fadeIn, 0.05);

  model->applyTextFontSize(id, 500);
  model->applyTextSpacing(id, -9);
  model->applyTextPosition(id, 1.5, -1);
  model->setTextOpacity(id, 2);
  const auto clamped = model->textClips()[0];
  EXPECT_EQ(clamped.fontSize, 180);
  EXPECT_EQ(clamped.characterSpacing, -5);
  EXPECT_EQ(clamped.position, (VideoEditorPoint{1, 0}));
  EXPECT_EQ(clamped.baseOpacity, 1.0);
  const auto depth = model->undoDepth();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Finite numbers outside a range are clamped, but NaN and infinity have no nearest sensible
  // value: the edit is refused and no step is recorded.
  model->setTextOpacity(id, nan);
  model->applyTextFontSize(id, std::numeric_limits<double>::infinity());
  model->trimTextClip(id, nan, 4);
  EXPECT_EQ(model->textClips()[0], clamped);
  EXPECT_EQ(model->undoDepth(), depth);
}

TEST_F(TitleTest, ADuplicateIsLaterUnlinkedAndInRange) {
  auto seed = project();
  auto source = title(3, 2);
  // Size and spacing are seeded beyond their limits of 180 and 30, to show that duplicating brings
  // the copy's values into range.
  source.fontSize = 200;
  source.characterSpacing = 40;
  source.linkedClipID = seed.clips[0].id;
  seed.textClips = std::vector<VideoEditorTextClip>{source};
  auto model = start(seed);
  model->duplicateTextClip(source.id);
  ASSERT_EQ(model->textClips().size(), 2u);
  const auto& copy = model->textClips()[1];
  EXPECT_NE(copy.id, source.id);
  // The copy starts 0.25 s after its source, so it does not cover it exactly.
  EXPECT_DOUBLE_EQ(copy.timelineStart, 3.25);
  EXPECT_FALSE(copy.linkedClipID);
  EXPECT_EQ(copy.fontSize, 180);
  EXPECT_EQ(copy.characterSpacing, 30);
  EXPECT_EQ(model->status().selectedTextClipID, copy.id);
}

// Removing the primary title hands the text selection to the first title
// left, alone: the other titles selected with it do not stay selected
// beside a title the user never picked.
TEST_F(TitleTest, RemovingThePrimaryTitleSelectsTheFirstTitleLeftAlone) {
  auto seed = project();
  const auto a = title(0, 2), b = title(3, 2), c = title(6, 2);
  seed.textClips = std::vector<VideoEditorTextClip>{a, b, c};
  auto model = start(seed);
  model->selectTextClip(c.id);
  // The title selected last is the primary one, here a, with c selected beside it.
  model->selectTextClip(a.id, VideoEditorSelecting::extending);
  ASSERT_EQ(selectedTitles(*model), (QSet<QUuid>{a.id, c.id}));
  model->removeTextClip(a.id);
  // The choice goes by list order: b becomes primary although c was the one still selected.
  EXPECT_EQ(model->status().selectedTextClipID, b.id);
  EXPECT_EQ(selectedTitles(*model), QSet<QUuid>{b.id});

  // A title that is not the primary one leaves the selection, which keeps
  // its primary; the last title gone leaves none selected.
  model->selectTextClip(c.id, VideoEditorSelecting::extending);
  model->removeTextClip(b.id);
  EXPECT_EQ(model->status().selectedTextClipID, c.id);
  EXPECT_EQ(selectedTitles(*model), QSet<QUuid>{c.id});
  model->removeTextClip(c.id);
  EXPECT_FALSE(model->status().selectedTextClipID);
  EXPECT_TRUE(selectedTitles(*model).isEmpty());
}

// Unlinking reaches the title's multi-selection only when the title is in
// it, and what it reached becomes the selection: titles selected beside a
// title outside it do not stay selected.
TEST_F(TitleTest, UnlinkingSelectsTheTitlesItUnlinked) {
  struct Case {
    const char* name;
    int unlinked;  // a, b (both selected), c (linked, not selected), d (never linked)
    std::vector<int> losingLinks;
    std::vector<int> selected;
    int steps;
  };
  // Outside the selection, c alone is unlinked and selected. Inside it, a takes b along. A title
  // with no link changes nothing, so the old selection stays and no step is recorded.
  const Case cases[] = {
      {"a title outside the selection", 2, {2}, {2}, 1},
      {"a title inside the selection", 0, {0, 1}, {0, 1}, 1},
      {"a title without a link", 3, {}, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto seed = project();
    const QUuid media = seed.clips[0].id;
    std::vector<VideoEditorTextClip> titles{OrvantaTest::clipEditTitle(0, 2, media),
                                            OrvantaTest::clipEditTitle(3, 2, media),
                                            OrvantaTest::clipEditTitle(6, 2, media), title(9, 2)};
    seed.textClips = titles;
    auto model = start(seed);
    model->selectTextClip(titles[0].id);
    model->selectTextClip(titles[1].id, VideoEditorSelecting::extending);
    const auto depth = model->undoDepth();

    model->unlinkTextClip(titles[c.unlinked].id);

    for (std::size_t i = 0; i < titles.size(); ++i) {
      // Titles that are not listed must still have their links, so all four are compared and not
      // just those that changed.
      const bool loses = std::find(c.losingLinks.begin(), c.losingLinks.end(), int(i)) != c.losingLinks.end();
      EXPECT_EQ(model->textClips()[i].linkedClipID, loses ? std::nullopt : titles[i].linkedClipID) << i;
    }
    QSet<QUuid> selected;
    for (const int i : c.selected) selected.insert(titles[i].id);
    EXPECT_EQ(selectedTitles(*model), selected);
    // Checked just where something was unlinked; in the case without a step the primary title
    // remains the one selected before.
    if (c.steps) EXPECT_EQ(model->status().selectedTextClipID, titles[c.unlinked].id);
    EXPECT_EQ(model->selectionKind(), VideoEditorSelectionKind::text);
    EXPECT_EQ(model->undoDepth(), depth + c.steps);
  }
}

TEST_F(TitleTest, TheOfferedFontsAreSystemAndTheInstalledOnesInOrder) {
  // The result follows the editor's own order and not the order given: Helvetica Neue comes before
  // Georgia. DejaVu Sans and the lower-case futura are not offered.
  EXPECT_EQ(offeredTextFonts({"Georgia", "DejaVu Sans", "futura", "Helvetica Neue"}),
            (QStringList{"System", "Helvetica Neue", "Georgia"}));
  EXPECT_EQ(offeredTextFonts({}), QStringList{"System"});
  // The fonts installed differ between machines, so the first entry is the one that can be
  // checked.
  EXPECT_EQ(availableTextFontNames().front(), QStringLiteral("System"));
}

TEST_F(TitleTest, ThePreviewsTitlesComeFromOneRendererUntilTheTitlesChange) {
  auto seed = project();
  const auto late = title(5, 3), early = title(2, 4);
  seed.textClips = std::vector{late, early};
  auto model = start(seed);
  const auto shown = [&](double time) {
    QList<QUuid> ids;
    for (const auto& text : model->previewTitles(time)) ids << text.id;
    return ids;
  };
  EXPECT_TRUE(shown(1.99).isEmpty());
  EXPECT_EQ(shown(5.5), (QList<QUuid>{late.id, early.id})) << "list order, not start order";
  // A title's end is exclusive: early runs from 2 to 6 and is gone at exactly 6, while late runs
  // on to 8.
  EXPECT_EQ(shown(6), QList<QUuid>{late.id});
  EXPECT_TRUE(shown(std::nan("")).isEmpty());
  EXPECT_TRUE(shown(std::numeric_limits<double>::infinity()).isEmpty());

  const auto renderer = model->previewTitleRenderer();
  // Asking again without a change must return the same renderer, so that the preview does not
  // build one for each time it shows.
  EXPECT_EQ(model->previewTitleRenderer(), renderer);
  model->trimTextClip(late.id, 7, 9);
  EXPECT_NE(model->previewTitleRenderer(), renderer);
  // Trimmed to 7 to 9, late no longer covers 5.5; a renderer kept from before the edit would still
  // show it.
  EXPECT_EQ(shown(5.5), QList<QUuid>{early.id});
  // Undo changes the titles too, so it must replace the renderer just as an edit does.
  model->undo();
  EXPECT_EQ(shown(5.5), (QList<QUuid>{late.id, early.id}));
  OrvantaTest::startNewProject(*model);
  EXPECT_TRUE(shown(5.5).isEmpty());
}

}  // namespace
