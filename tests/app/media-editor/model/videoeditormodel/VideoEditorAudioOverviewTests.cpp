// The clips of each kind, and which clip's sound the audio overview shows at
// a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class AudioOverviewTest : public OrvantaTest::ClipEditFixture {};

TEST_F(AudioOverviewTest, TheClipListsOfEachKindKeepTheProjectsOrder) {
  // The audio clip second in the project, between the video clips.
  auto seed = project();
  std::rotate(seed.clips.begin() + 1, seed.clips.begin() + 4, seed.clips.end());
  auto model = start(seed);
  const auto ids = [](const std::vector<VideoEditorClip>& clips) {
    std::vector<QUuid> found;
    for (const auto& clip : clips) found.push_back(clip.id);
    return found;
  };
  EXPECT_EQ(ids(model->videoClips()), (std::vector<QUuid>{id(*model, 0), id(*model, 2), id(*model, 3), id(*model, 4)}));
  EXPECT_EQ(ids(model->audioClips()), std::vector<QUuid>{id(*model, 1)});
}

TEST_F(AudioOverviewTest, TheSelectedHeardClipWinsThenTheFirstAudioClip) {
  // V1 holds three 4 s clips, V2 one (locked), A1 one: at 1 s clips 0, 3 and 4
  // are heard; at 5 s only the second clip of V1.
  auto seed = project();
  seed.clips[3].includesAudio = false;
  auto model = start(seed);
  // Opening selected the first clip.
  EXPECT_EQ(model->audioClip(1)->id, id(*model, 0)) << "the selected clip, though A1 is audio";
  model->selectClip(id(*model, 1));
  EXPECT_EQ(model->audioClip(1)->id, id(*model, 4)) << "a selected clip elsewhere: the audio clip";
  model->selectClip(id(*model, 2));
  EXPECT_EQ(model->audioClip(5)->id, id(*model, 1)) << "no audio clip there: the first heard";
  EXPECT_EQ(model->audioClip(4)->id, id(*model, 1)) << "a clip's end belongs to the next";
  EXPECT_FALSE(model->audioClip(100));
  EXPECT_FALSE(model->audioClip(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
