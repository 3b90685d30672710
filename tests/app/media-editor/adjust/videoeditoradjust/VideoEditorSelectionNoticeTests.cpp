// The multi-clip notice: which selected clips count (not those on locked
// tracks, none when the inspected clip is outside the selection), and which
// record makes the settings mixed.
#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorSelectionNotice.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class SelectionNoticeTest : public OrvantaTest::ClipEditFixture {};

TEST_F(SelectionNoticeTest, CountsTheEditableSelectionAndOnlyItsOwnRecordMixes) {
  auto editor = start();
  const auto select = [&](std::initializer_list<std::size_t> indexes) {
    editor->selectClip(id(*editor, *indexes.begin()));
    for (auto i = indexes.begin() + 1; i != indexes.end(); ++i) editor->toggleClipSelection(id(*editor, *i));
  };
  const auto count = [&](std::size_t inspected, VideoEditorNoticeKind kind) {
    return selectionNoticeCount(*editor, id(*editor, inspected), kind);
  };
  select({0});
  EXPECT_FALSE(count(0, VideoEditorNoticeKind::color));
  select({0, 1, 3});  // 3 lies on the locked track
  ASSERT_TRUE(count(0, VideoEditorNoticeKind::color));
  EXPECT_EQ(count(0, VideoEditorNoticeKind::color)->clips, 2);
  EXPECT_FALSE(count(0, VideoEditorNoticeKind::color)->mixed);
  EXPECT_FALSE(count(2, VideoEditorNoticeKind::color));  // not in the selection
  select({0, 3});
  EXPECT_FALSE(count(0, VideoEditorNoticeKind::color));

  select({0, 1});
  editor->setClipBrightness(id(*editor, 1), 0.5);  // the selection follows: both
  editor->selectClip(id(*editor, 1));
  editor->setClipBrightness(id(*editor, 1), 0.2);
  select({0, 1});
  EXPECT_FALSE(count(0, VideoEditorNoticeKind::color)->mixed);
  editor->selectClip(id(*editor, 1));
  editor->setClipColorControl(id(*editor, 1), VideoEditorColorControl::contrast, 1.5);
  select({0, 1});
  EXPECT_TRUE(count(0, VideoEditorNoticeKind::color)->mixed);
  EXPECT_FALSE(count(0, VideoEditorNoticeKind::sound)->mixed);

  VideoEditorSelectionNotice notice(*editor, VideoEditorNoticeKind::color);
  notice.setClipID(id(*editor, 0));
  EXPECT_EQ(notice.countText(), "Editing 2 clips");
  EXPECT_TRUE(notice.showsMixed());
  editor->selectClip(id(*editor, 0));
  EXPECT_TRUE(notice.isHidden());
}

}  // namespace
