// Markers, the loop range, frame steps and captions: an SRT written by an
// independent writer (python3-srt) imported, millisecond rounding, overlaps
// refused, the 500-marker limit and 80-character names.
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

#include "app/platform/media/MediaComposition.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

// Adds to the base fixture a built 20 s timeline and a maker of captions, so that a test states
// just the times it is about.
class MarkerCaptionTest : public OrvantaTest::ClipEditFixture {
 protected:
  // The 20 s built here are the bound the loop test works against: an end of 21 is refused, and a
  // seek to 20 stands at the very end.
  void build(VideoEditorModel& model) { buildEmptyTimeline(model, 20); }
  // Every call makes a new id, so two captions with equal times are still different records. To
  // edit a caption, a test must pass the id of the one it seeded.
  static VideoEditorCaption caption(double start, double end, const QString& text = QStringLiteral("line")) {
    return {QUuid::createUuid(), start, end, text};
  }
};

TEST_F(MarkerCaptionTest, AnSrtFromAnotherWriterReplacesTheCaptions) {
  const QString script = QStringLiteral(
      "import srt, sys\n"
      "from datetime import timedelta as t\n"
      "subs = [srt.Subtitle(1, t(seconds=1, milliseconds=250), t(seconds=3), 'Bonjour \\u00e0 tous'),\n"
      "        srt.Subtitle(2, t(seconds=3), t(seconds=5, milliseconds=5), 'two\\nlines'),\n"
      "        srt.Subtitle(3, t(minutes=61), t(minutes=61, seconds=2), 'later')]\n"
      "sys.stdout.buffer.write(srt.compose(subs).encode('utf-8'))\n");
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
  // This is also false when the interpreter cannot be started, so the exit code below is read only
  // for a process that really ran and ended.
  ASSERT_TRUE(python.waitForFinished(20000));
  const QByteArray written = python.readAllStandardOutput();
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString() << " (scripts/setup installs python3-srt)";

  auto model = start();
  // Turned off first, so that the import's own switching on of burn-in can be seen, and so that
  // the undo has an "off" to go back to.
  model->setBurnsCaptions(false);
  ASSERT_TRUE(model->importCaptions(written));
  const auto& captions = model->captions();
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_DOUBLE_EQ(captions[0].start, 1.25);
  EXPECT_EQ(captions[0].text, QStringLiteral("Bonjour \u00e0 tous"));
  // 5 s and 5 ms are written as 00:00:05,005 and must come back as 5.005. The third caption, at 61
  // minutes, does the same for the hour field: 01:01:00,000 is 3660 s.
  EXPECT_DOUBLE_EQ(captions[1].end, 5.005);
  EXPECT_EQ(captions[1].text, QStringLiteral("two\nlines"));
  EXPECT_DOUBLE_EQ(captions[2].start, 3660);
  EXPECT_EQ(model->selectedCaptionID(), captions[0].id);
  EXPECT_TRUE(model->burnsCaptions());
  // One undo brings back both the empty list and the burn-in setting, so the import records the
  // two as a single step.
  model->undo();
  EXPECT_TRUE(model->captions().empty());
  EXPECT_FALSE(model->burnsCaptions());
}

TEST_F(MarkerCaptionTest, RetimingTouchesButNeverOverlapsAndRoundsToMilliseconds) {
  auto seed = project();
  const auto a = caption(10, 12), b = caption(14, 16);
  seed.captions = std::vector<VideoEditorCaption>{a, b};
  struct Case {
    VideoEditorCaption edit;
    bool accepted;
  };
  // Touching is allowed: a may end at 14, where b starts. Times are rounded before they are
  // checked: 1.0004 to 1.0006 becomes 1.000 to 1.001 and is kept, while 1.0001 to 1.0004 becomes
  // an empty 1.000 to 1.000. 3,599,999.9995 rounds up to 3,600,000, past the last time of
  // 999:59:59.999. The last case has an id that no caption carries.
  const Case cases[] = {
      {{a.id, 12, 14, "line"}, true},
      {{a.id, 13, 15, "line"}, false},
      {{b.id, 12, 13, "line"}, true},
      {{b.id, 10, 11, "line"}, false},
      {{a.id, 1.0004, 1.0006, "line"}, true},
      {{a.id, 1.0001, 1.0004, "line"}, false},
      {{a.id, 3'599'998, 3'599'999.999, "line"}, true},
      {{a.id, 3'599'998, 3'599'999.9995, "line"}, false},
      {{QUuid::createUuid(), 20, 21, "line"}, false},
  };
  for (const auto& c : cases) {
    // A new model from the same seed for each case, so an accepted edit cannot move the neighbours
    // of the next one.
    auto model = start(seed);
    const auto depth = model->undoDepth();
    model->updateCaption(c.edit);
    if (c.accepted) {
      EXPECT_EQ(model->undoDepth(), depth + 1) << c.edit.start;
      EXPECT_NE(model->captions(), *seed.captions);
    } else {
      EXPECT_EQ(model->undoDepth(), depth) << c.edit.start;
      EXPECT_EQ(model->captions(), *seed.captions);
      EXPECT_TRUE(model->feedback() && model->feedback()->startsWith("Caption timing must stay")) << c.edit.start;
    }
  }
}

TEST_F(MarkerCaptionTest, CaptionChangesRedrawTheBurntInPreviewAndARefusalDoesNot) {
  auto model = start();
  model->adoptComposition({}, {});
  const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n";
  // The changes run in this order on one model and lean on each other: the import supplies the two
  // captions the later ones index, and burn-in must be on again before the removal for that to
  // redraw.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"import", [&] { ASSERT_TRUE(model->importCaptions(srt)); }},
      {"text", [&] {
         auto edited = model->captions()[0];
         edited.text = QStringLiteral("Changed");
         model->updateCaption(edited);
       }},
      {"shift", [&] { EXPECT_TRUE(model->shiftCaptions(0.5)); }},
      {"burn-in off", [&] { model->setBurnsCaptions(false); }},
      {"burn-in on", [&] { model->setBurnsCaptions(true); }},
      {"remove", [&] { model->removeCaption(model->captions()[1].id); }},
  };
  for (const auto& [name, change] : changes) {
    // Read again before each change, so that one redraw too many or too few is laid to the change
    // that made it.
    const int drawn = model->visualGeneration();
    change();
    EXPECT_EQ(model->visualGeneration(), drawn + 1) << name;
  }
  // Three ways to change nothing: a file that is refused, a setting that already has the value,
  // and an id that no caption has.
  const int drawn = model->visualGeneration();
  EXPECT_FALSE(model->importCaptions("not a subtitle file"));
  model->setBurnsCaptions(true);
  model->removeCaption(QUuid::createUuid());
  EXPECT_EQ(model->visualGeneration(), drawn) << "nothing changed, nothing redrawn";

  // Not burnt in, the captions are not in the picture: their edits leave it.
  ASSERT_TRUE(model->importCaptions(srt));
  model->setBurnsCaptions(false);
  // Read after burn-in goes off, since switching it off redraws by itself.
  const int unburnt = model->visualGeneration();
  auto edited = model->captions()[0];
  edited.text = QStringLiteral("Quiet");
  model->updateCaption(edited);
  EXPECT_TRUE(model->shiftCaptions(0.5));
  model->removeCaption(model->captions()[1].id);
  // Shows that the edits did take effect; otherwise a counter that stands still could just mean
  // they were refused.
  EXPECT_EQ(model->captions().size(), 1u);
  EXPECT_EQ(model->captions()[0].text, QStringLiteral("Quiet"));
  EXPECT_EQ(model->visualGeneration(), unburnt) << "burn-in off: nothing redrawn";
}

TEST_F(MarkerCaptionTest, RemovingAnUnknownCaptionOrMarkerRecordsNothing) {
  auto seed = project();
  seed.captions = std::vector<VideoEditorCaption>{caption(1, 2)};
  auto model = start(seed);
  model->selectCaption(seed.captions->front().id);
  const auto depth = model->undoDepth();
  model->removeCaption(QUuid::createUuid());
  model->removeMarker(QUuid::createUuid());
  EXPECT_EQ(model->undoDepth(), depth);
  EXPECT_EQ(model->selectedCaptionID(), seed.captions->front().id);
  // The spy is made after the selection and the two refused removals, so its count holds the last
  // removal's signal alone.
  QSignalSpy selection(model.get(), &VideoEditorModel::selectionChanged);
  model->removeCaption(seed.captions->front().id);
  EXPECT_TRUE(model->captions().empty());
  EXPECT_FALSE(model->selectedCaptionID());
  EXPECT_EQ(selection.count(), 1) << "the caption selection's observers hear of its end";
}

TEST_F(MarkerCaptionTest, AnEditFindsItsCaptionWhereverEarlierEditsMovedIt) {
  auto seed = project();
  const auto a = caption(1, 2), b = caption(3, 4), c = caption(5, 6);
  seed.captions = std::vector<VideoEditorCaption>{a, b, c};
  auto model = start(seed);
  // a moves from place 0 to 2 when it is retimed to 7, then to 1 when b goes, while c moves from 2
  // to 0. An edit that trusted an earlier place would change the wrong caption.
  model->updateCaption({a.id, 1, 2, "first text"});
  model->updateCaption({a.id, 7, 8, "first text"});
  model->removeCaption(b.id);
  model->updateCaption({a.id, 7, 8, "last"});
  model->updateCaption({c.id, 5, 6, "middle"});
  ASSERT_EQ(model->captions().size(), 2u);
  EXPECT_EQ(model->captions()[0], (VideoEditorCaption{c.id, 5, 6, "middle"}));
  EXPECT_EQ(model->captions()[1], (VideoEditorCaption{a.id, 7, 8, "last"}));
}

TEST_F(MarkerCaptionTest, MarkersKeepTimeOrderTheirLimitAndTheirNames) {
  auto model = start();
  // With nothing built the extent is still 12 s, which is why a marker at 12.0 is taken below and
  // one at 12.5 is not.
  ASSERT_DOUBLE_EQ(model->timelineExtent(), 12);
  model->addMarker();
  model->addMarker(12.0);
  model->addMarker(0.0, QStringLiteral("same time"));
  for (const double refused : {-1.0, 12.5, std::numeric_limits<double>::infinity(), std::nan("")}) model->addMarker(refused);
  ASSERT_EQ(model->markers().size(), 3u);
  EXPECT_EQ(model->markers()[0].name, QStringLiteral("Marker 1"));
  EXPECT_EQ(model->markers()[1].name, QStringLiteral("same time"));
  EXPECT_EQ(model->markers()[2].name, QStringLiteral("Marker 2"));

  // A move stays within the built 10 s, though the extent shows 12.
  MediaComposition built;
  built.addTrack(MediaTrackKind::video, 1);
  built.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(10)});
  model->adoptComposition(built, {});
  const QUuid last = model->markers()[2].id;
  // A refused time refuses the whole edit: the name "beyond" is dropped with it, and the marker
  // stays at 12.
  model->updateMarker(last, QStringLiteral("beyond"), 11);
  EXPECT_DOUBLE_EQ(model->markers()[2].time, 12);
  EXPECT_EQ(model->markers()[2].name, QStringLiteral("Marker 2"));
  // The name is trimmed first and then cut: two spaces, 100 letters and a line break leave 80
  // letters.
  model->updateMarker(last, QStringLiteral("  ") + QString(100, u'n') + QStringLiteral("\n"), 6);
  EXPECT_EQ(model->markers()[2].name, QString(80, u'n'));
  EXPECT_DOUBLE_EQ(model->markers()[2].time, 6);
  const auto depth = model->undoDepth();
  model->updateMarker(last, QStringLiteral(" \n "), 6);
  model->updateMarker(last, QStringLiteral("late"), 13);
  EXPECT_EQ(model->undoDepth(), depth);

  while (model->markers().size() < VideoEditorModel::maximumMarkers) model->addMarker(3.0);
  model->addMarker(4.0);
  EXPECT_EQ(model->markers().size(), 500u);
  EXPECT_TRUE(std::is_sorted(model->markers().begin(), model->markers().end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; }));
}

TEST_F(MarkerCaptionTest, TheLoopStaysWithinTheBuildAndFrameStepsLandOnFrames) {
  auto model = start();
  model->setLoopRange(1, 5);
  EXPECT_FALSE(model->loopRange()) << "nothing built: no loop";
  build(*model);
  model->setLoopRange(1, 5);
  ASSERT_TRUE(model->loopRange());
  EXPECT_TRUE(model->loopRange()->enabled);
  // An empty range, one that starts before zero and one that ends past the 20 s. The start stays
  // at 1, so a bad range is dropped whole and not clamped.
  for (const auto& [start, end] : std::vector<std::pair<double, double>>{{3, 3}, {-1, 2}, {2, 21}}) {
    model->setLoopRange(start, end);
    EXPECT_DOUBLE_EQ(model->loopRange()->start, 1);
  }
  // Puts time between this drag and the range set above, so that the two do not merge into one
  // undo step.
  clock->advance(1);
  const auto depth = model->undoDepth();
  model->setLoopRange(2, 5, false);
  clock->advance(0.5);
  // Leaving out the last argument keeps the loop's present state, here off. When there was no loop
  // before, the same short call gave an enabled one.
  model->setLoopRange(2, 6);
  EXPECT_FALSE(model->loopRange()->enabled);
  EXPECT_EQ(model->undoDepth(), depth + 1) << "a drag is one step";

  model->setFrameRate(VideoEditorFrameRate::fps2997);
  const double frame = 1001.0 / 30000;
  model->seek(10 * frame);
  model->stepFrame(1);
  EXPECT_NEAR(model->currentTime(), 11 * frame, 1e-9);
  // These two calls together go from frame 11 to frame 9, so a direction of 0 counts as a step
  // back and does not stand still.
  model->stepFrame(0);
  model->stepFrame(-1);
  EXPECT_NEAR(model->currentTime(), 9 * frame, 1e-9);
  model->seek(0);
  model->stepFrame(-1);
  EXPECT_EQ(model->currentTime(), 0);
  // 20 s is about 599.4 frames, so the last frame that starts before the end is number 599, at
  // about 19.987 s. A step forward from the end lands there.
  model->seek(20);
  model->stepFrame(1);
  EXPECT_NEAR(model->currentTime(), (std::ceil(20 / frame) - 1) * frame, 1e-9);
}

}  // namespace
