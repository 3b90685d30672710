// Which clip's sound the audio overview shows at a time.
#include <gtest/gtest.h>

#include <limits>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class AudioOverviewTest : public OrvantaTest::ClipEditFixture {};

TEST_F(AudioOverviewTest, TheSelectedHeardClipWinsThenTheFirstAudioClip) {
  // V1 holds three 4 s clips, V2 one (locked), A1 one: at 1 s clips 0, 3 and 4
  // are heard; at 5 s only the second clip of V1.
  auto seed = project();
  seed.clips[3].includesAudio = false;
  auto model = start(seed);
  // Opening selected the first clip.
  EXPECT_EQ(model->overviewAudioClip(1)->id, id(*model, 0)) << "the selected clip, though A1 is audio";
  model->selectClip(id(*model, 1));
  EXPECT_EQ(model->overviewAudioClip(1)->id, id(*model, 4)) << "a selected clip elsewhere: the audio clip";
  model->selectClip(id(*model, 2));
  EXPECT_EQ(model->overviewAudioClip(5)->id, id(*model, 1)) << "no audio clip there: the first heard";
  EXPECT_EQ(model->overviewAudioClip(4)->id, id(*model, 1)) << "a clip's end belongs to the next";
  EXPECT_FALSE(model->overviewAudioClip(100));
  EXPECT_FALSE(model->overviewAudioClip(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
