// The white-balance popup offscreen: the frame's shown size, the sample
// point moved by the patch's side and kept inside, a click sampling where it
// lands, a failed load in the error line, Escape closing it, and a closing
// during the sampling leaving the clip as it was.
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/media-editor/adjust/VideoEditorColorPanel.h"
#include "app/media-editor/adjust/VideoEditorWhiteBalancePicker.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"
#include "app/support/PoolWorkDrain.h"

namespace {

using namespace Orvanta;

TEST(WhiteBalancePickerLayout, TheFrameKeepsItsAspectWithinTheBox) {
  const std::pair<QSize, QSizeF> cases[] = {{{960, 540}, {440, 247.5}}, {{540, 540}, {340, 340}},
                                            {{540, 960}, {191.25, 340}}, {{0, 0}, {}}};
  for (const auto& [pixels, shown] : cases) {
    EXPECT_DOUBLE_EQ(whiteBalanceFrameDisplaySize(pixels).width(), shown.width()) << pixels.width();
    EXPECT_DOUBLE_EQ(whiteBalanceFrameDisplaySize(pixels).height(), shown.height()) << pixels.width();
  }
}

TEST(WhiteBalancePickerLayout, ArrowsMoveBySevenFramePixelsAndStayInside) {
  VideoEditorWhiteBalanceFrameView view;
  view.setImage(QImage(700, 350, QImage::Format_RGBA8888));
  view.show();
  QSignalSpy requested(&view, &VideoEditorWhiteBalanceFrameView::sampleRequested);
  QTest::keyClick(&view, Qt::Key_Right);
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(view.samplePoint().x(), 0.5 + 0.01);
  EXPECT_DOUBLE_EQ(view.samplePoint().y(), 0.5 - 0.02);
  for (int i = 0; i < 40; ++i) QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(view.samplePoint().y(), 0);
  EXPECT_EQ(requested.count(), 0);
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_EQ(requested.count(), 1);
  EXPECT_DOUBLE_EQ(requested[0][0].toPointF().y(), 0);
  // The default accessibility action samples at the mark, as Return does.
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Video frame for white balance"));
  ASSERT_NE(access->actionInterface(), nullptr);
  ASSERT_TRUE(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(requested.count(), 2);
  EXPECT_EQ(requested[1][0].toPointF(), view.samplePoint());
  requested.clear();
  // A click samples where it lands, even outside the frame.
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 4, view.height() / 2));
  ASSERT_EQ(requested.count(), 1);
  EXPECT_NEAR(requested[0][0].toPointF().x(), 0.25, 0.01);
}

class WhiteBalancePickerTest : public OrvantaTest::ClipEditFixture {
 protected:
  void TearDown() override {
    OrvantaTest::finishPoolWork();
  }
  // An editor whose one clip is a 2 s warm grey movie, selected, with the
  // playhead inside it; none when the movie could not be made or laid out.
  std::unique_ptr<VideoEditorModel> startOnWarmMovie() {
    const auto movie = media.make("warm.mp4", {"-f", "lavfi", "-i", "color=c=0x9C8068:size=320x180:rate=30:duration=2",
                                               "-c:v", "libx264", "-pix_fmt", "yuv444p"});
    if (!movie) {
      ADD_FAILURE() << movie.error().toStdString();
      return nullptr;
    }
    auto seed = project();
    seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
    seed.clips[0].sourcePath = *movie;
    seed.clips[0].hasAudio = false;
    auto editor = start(seed);
    clock->advance(1);
    if (!QTest::qWaitFor([&] { return !editor->isRebuilding() && editor->duration() > 1.9; }, 60000)) {
      ADD_FAILURE() << "the movie was not laid out";
      return nullptr;
    }
    editor->selectClip(id(*editor, 0));
    editor->seek(1);
    return editor;
  }

  OrvantaTest::MediaFixtures media;
};

TEST_F(WhiteBalancePickerTest, AFailedLoadShowsItsTextAndEscapeCloses) {
  auto editor = start();
  editor->selectClip(id(*editor, 4));  // an audio clip has no frame
  QPointer<VideoEditorWhiteBalancePicker> picker = new VideoEditorWhiteBalancePicker(*editor, id(*editor, 4));
  picker->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->errorLine()->isVisible(); }, 10000));
  EXPECT_EQ(picker->errorLine()->text(), "Move the playhead inside the selected video clip.");
  // The instruction and the error read as captions: smaller, in the secondary ink.
  const auto* instruction = picker->findChild<QLabel*>(QStringLiteral("whiteBalanceInstruction"));
  ASSERT_NE(instruction, nullptr);
  for (const QLabel* line : {instruction, static_cast<const QLabel*>(picker->errorLine())}) {
    EXPECT_LT(line->font().pointSizeF(), picker->font().pointSizeF()) << line->text().toStdString();
    EXPECT_LT(line->palette().color(QPalette::WindowText).alphaF(), 0.7) << line->text().toStdString();
  }
  EXPECT_FALSE(picker->frame().has_value());
  picker->startSampling({0.5, 0.5});
  EXPECT_FALSE(picker->isSampling());
  QTest::keyClick(picker.data(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }, 5000));
}

// What a popup's look is made of: its ground, each text's font and ink,
// Cancel's font and ink, and whether its texts have their room.
std::string lookOf(const VideoEditorWhiteBalancePicker& picker) {
  QStringList look{QStringLiteral("ground ") + picker.palette().color(QPalette::Window).name(QColor::HexArgb)};
  for (const auto* text : picker.findChildren<QLabel*>()) {
    look << text->objectName() + QLatin1Char(' ') + text->font().toString() + QLatin1Char(' ') +
                text->palette().color(QPalette::WindowText).name(QColor::HexArgb) +
                (text->width() < text->minimumSizeHint().width() ? QStringLiteral(" cut") : QString());
  }
  look << QStringLiteral("cancel ") + picker.cancelButton()->font().toString() +
              (picker.cancelButton()->lightInk() ? QStringLiteral(" light") : QStringLiteral(" dark"));
  return look.join(QLatin1Char('\n')).toStdString();
}

// The popup is a window of its own: it takes the colour panel's appearance
// and text size when it opens, and a switch while it is open leaves it as
// one opened in the new state.
TEST_F(WhiteBalancePickerTest, ThePopupFollowsThePanelsAppearanceAndTextSize) {
  auto editor = start();
  editor->selectClip(id(*editor, 0));
  VideoEditorColorInspector panel(*editor);
  panel.resize(260, 700);
  panel.setClip(clip(*editor, 0));
  panel.setExpanded(true);
  panel.show();
  const QColor accent(10, 132, 255);
  const double small = scale(AppFontSize::small), extraLarge = scale(AppFontSize::extraLarge);
  const auto open = [&] {
    panel.eyedropperButton()->click();
    return QPointer<VideoEditorWhiteBalancePicker>(panel.whiteBalancePicker());
  };
  const auto closeAll = [&](QPointer<VideoEditorWhiteBalancePicker> picker) {
    picker->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }, 5000));
  };

  panel.setAppearance(Qt::white, accent, extraLarge);
  auto fresh = open();
  ASSERT_TRUE(fresh);
  // The failed load's text is in the look too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fresh->errorLine()->isVisible(); }, 10000));
  EXPECT_EQ(fresh->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(fresh->grab().toImage().pixelColor(2, 2), QColor(Qt::black)) << "the ground is not painted";
  const auto* title = fresh->findChild<QLabel*>(QStringLiteral("whiteBalanceTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font(), fixedFont(13 * extraLarge, QFont::DemiBold));
  EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), QColor(Qt::white).rgb());
  for (const QLabel* caption :
       {fresh->findChild<QLabel*>(QStringLiteral("whiteBalanceInstruction")), static_cast<QLabel*>(fresh->errorLine())}) {
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->font(), fixedFont(10 * extraLarge, QFont::Normal)) << caption->text().toStdString();
    EXPECT_EQ(caption->palette().color(QPalette::WindowText).rgb(), QColor(Qt::white).rgb());
    EXPECT_LT(caption->palette().color(QPalette::WindowText).alphaF(), 0.7);
  }
  EXPECT_EQ(fresh->cancelButton()->font(), fixedFont(13 * extraLarge, QFont::Normal));
  EXPECT_TRUE(fresh->cancelButton()->lightInk());
  const std::string darkLarge = lookOf(*fresh);
  closeAll(fresh);

  panel.setAppearance(Qt::black, accent, small);
  auto light = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return light->errorLine()->isVisible(); }, 10000));
  EXPECT_EQ(light->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
  EXPECT_FALSE(light->cancelButton()->lightInk());
  const std::string lightSmall = lookOf(*light);
  EXPECT_NE(lightSmall, darkLarge);
  // Switched while open, each way.
  // The popup's layout settles after the texts grow.
  panel.setAppearance(Qt::white, accent, extraLarge);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lookOf(*light) == darkLarge; }, 5000)) << lookOf(*light);
  EXPECT_EQ(light->grab().toImage().pixelColor(2, 2), QColor(Qt::black));
  panel.setAppearance(Qt::black, accent, small);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lookOf(*light) == lightSmall; }, 5000)) << lookOf(*light);
  closeAll(light);
  OrvantaTest::finishPoolWork();
}

// A click outside the frame is refused with the model's text and the popup
// stays; a click on the grey frame then balances the clip in one step and
// closes it.
TEST_F(WhiteBalancePickerTest, ARefusedPatchKeepsThePopupAndAGoodOneClosesIt) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto editor = startOnWarmMovie();
  ASSERT_TRUE(editor);
  QPointer<VideoEditorWhiteBalancePicker> picker = new VideoEditorWhiteBalancePicker(*editor, id(*editor, 0));
  picker->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->frame().has_value(); }, 60000));
  auto* view = picker->frameView();
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->size(), QSize(440, 248));  // 440 by 247.5, to whole pixels
  EXPECT_EQ(view->samplePoint(), QPointF(0.5, 0.5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 5000)) << "the frame does not take the keys";
  // The ring sits on the point, and stays whole at the frame's corner.
  const auto* marker = view->marker();
  ASSERT_TRUE(marker->isVisible());
  EXPECT_EQ(QRectF(marker->geometry()).center(), QRectF(view->geometry()).center());
  for (int i = 0; i < 80; ++i) {
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Up);
  }
  EXPECT_EQ(view->samplePoint(), QPointF(0, 0));
  EXPECT_EQ(marker->parentWidget(), picker.data());
  EXPECT_TRUE(picker->rect().contains(marker->geometry())) << "the ring is cut at the frame's corner";
  EXPECT_EQ(QRectF(marker->geometry()).center(), QPointF(view->geometry().topLeft()));
  const auto depth = editor->undoDepth();

  // Released outside the frame: the point lies outside it and is refused.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() + 40, 10));
  EXPECT_GT(view->samplePoint().x(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker && picker->errorLine()->isVisible(); }, 30000));
  EXPECT_EQ(picker->errorLine()->text(), "Choose a midtone gray patch, away from black or clipped highlights.");
  EXPECT_FALSE(picker->isSampling());
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(editor->undoDepth(), depth);

  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }, 30000)) << "a balanced clip left the popup open";
  EXPECT_NE(editor->clips().front().color, neutralColor());
  EXPECT_EQ(editor->undoDepth(), depth + 1);
}

TEST_F(WhiteBalancePickerTest, ClosingWhileTheSampleIsTakenChangesNothing) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto editor = startOnWarmMovie();
  ASSERT_TRUE(editor);
  QPointer<VideoEditorWhiteBalancePicker> picker = new VideoEditorWhiteBalancePicker(*editor, id(*editor, 0));
  picker->show();
  // Hidden while its frame loads: that load ends unheard, and shown again
  // the picker loads its frame anew.
  picker->hide();
  picker->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->frame().has_value(); }, 60000));
  EXPECT_FALSE(picker->errorLine()->isVisible());
  const auto depth = editor->undoDepth();

  // The patch is averaged on the pool; the popup closes before its answer.
  QTest::keyClick(picker->frameView(), Qt::Key_Return);
  ASSERT_TRUE(picker->isSampling());
  picker->close();
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(editor->clips().front().color, neutralColor()) << "a cancelled sampling balanced the clip";
  EXPECT_EQ(editor->undoDepth(), depth);
}

}  // namespace
