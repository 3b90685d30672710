// SRT reading and writing: the accepted forms and every limit, as one table.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/media-editor/projects/VideoEditorSubtitles.h"

namespace {

using namespace Orvanta;

// Cue i starts at second i and lasts half a second, so no two overlap however many are asked for.
// A refusal must then come from the limit being tested.
QByteArray cues(int count, const QString& text = QStringLiteral("x")) {
  QString srt;
  for (int i = 0; i < count; ++i) {
    // The seconds are carried into minutes and hours, as 5000 cues run on to 01:23:19.
    const QString at = QStringLiteral("%1:%2:%3")
                           .arg(i / 3600, 2, 10, QLatin1Char('0'))
                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'));
    // The time fills the second mark twice, for the start and the end. Passing it together with
    // the text replaces both in one pass, so a percent sign in the text would not be taken for
    // another mark.
    srt += QStringLiteral("%1\n%2,000 --> %2,500\n%3\n\n").arg(i + 1).arg(at, text);
  }
  return srt.toUtf8();
}

TEST(Subtitles, ReadsTheAcceptedFormsAndRefusesEveryLimit) {
  struct Case {
    const char* name;
    QByteArray srt;
    // No failure means that the parse must succeed with the given count; in the refused cases the
    // count is not looked at.
    std::optional<VideoEditorCaptionFailure> failure;
    int count = 0;
  };
  const QByteArray one = "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i> <b>there</b>\n";
  // Limits come in pairs, the last value accepted and the first refused. The 5001 cues stay far
  // below the byte limit, and the 2,000,000 spaces add no cue, so each meets its own limit. The
  // UTF-16 sample gives its lengths outright, 32 units of two bytes, because its text contains
  // zero bytes that would end a plain string.
  const Case cases[] = {
      {"plain", one, std::nullopt, 1},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,500\r\nHi\r\n", std::nullopt, 1},
      {"UTF-16", QByteArray("\xFF\xFE", 2) +
                     QByteArray(reinterpret_cast<const char*>(QStringLiteral("00:00:01,000 --> 00:00:02,000\nHi").utf16()),
                                2 * 32),
       std::nullopt, 1},
      {"no number, numbers out of order", "00:00:01,000 --> 00:00:02,000\nA\n\n7\n0:0:3,5 --> 00:00:04.000\nB\n",
       std::nullopt, 2},
      {"given out of order", "2\n00:00:05,000 --> 00:00:06,000\nB\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n",
       std::nullopt, 2},
      {"touching cues", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\n", std::nullopt, 2},
      {"latest end", "1\n999:59:59,000 --> 999:59:59,999\nA\n", std::nullopt, 1},
      {"empty", "", VideoEditorCaptionFailure::invalid},
      {"blank lines only", "\n \n\t\n", VideoEditorCaptionFailure::invalid},
      {"timing without text", "1\n00:00:01,000 --> 00:00:02,000\n", std::nullopt, 1},
      {"number without timing", "1\n\n2\n00:00:01,000 --> 00:00:02,000\nA\n", VideoEditorCaptionFailure::invalid},
      {"position settings", "1\n00:00:01,000 --> 00:00:02,000 X1:10\nA\n", VideoEditorCaptionFailure::invalid},
      {"two-piece time", "1\n01:02,500 --> 00:00:04,000\nA\n", VideoEditorCaptionFailure::invalid},
      {"one millisecond apart after rounding", "1\n00:00:01.0001 --> 00:00:01.0004\nA\n", VideoEditorCaptionFailure::invalid},
      {"end past 999 hours", "1\n999:59:59,000 --> 1000:00:00,000\nA\n", VideoEditorCaptionFailure::invalid},
      {"same start", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:01,000 --> 00:00:03,000\nB\n",
       VideoEditorCaptionFailure::overlap},
      {"5000 cues", cues(5000), std::nullopt, 5000},
      {"5001 cues", cues(5001), VideoEditorCaptionFailure::tooLarge},
      {"2000 characters", cues(1, QString(2000, u'a')), std::nullopt, 1},
      {"2001 characters", cues(1, QString(2001, u'a')), VideoEditorCaptionFailure::tooLarge},
      {"over 2,000,000 bytes", one + QByteArray(2'000'000, ' '), VideoEditorCaptionFailure::tooLarge},
  };
  for (const auto& c : cases) {
    const auto parsed = parseSubtitles(c.srt);
    if (c.failure) {
      ASSERT_FALSE(parsed.has_value()) << c.name;
      EXPECT_EQ(parsed.error(), *c.failure) << c.name;
    } else {
      // The message after the check is built only when it fails, so the error is not asked for
      // when there is none.
      ASSERT_TRUE(parsed.has_value()) << c.name << ": " << message(parsed.error()).toStdString();
      EXPECT_EQ(static_cast<int>(parsed->size()), c.count) << c.name;
    }
  }
  // Only the plain lower-case italic tags are taken out here. The upper-case pair and the font tag
  // stay in the text as written.
  const auto tags = parseSubtitles("1\n00:00:01,000 --> 00:00:02,500\n<i>Hi</i> <I>x</I> <font color=red>y</font>\n");
  ASSERT_TRUE(tags.has_value());
  EXPECT_EQ(tags->front().text, QStringLiteral("Hi <I>x</I> <font color=red>y</font>"));
  EXPECT_EQ(parseSubtitles(one)->front().end, 2.5);
}

TEST(Subtitles, WritesNumberedCuesWithMillisecondTimes) {
  // The second end is 1000 hours, one millisecond past the latest time allowed. One such caption
  // fails the whole export; it is not left out quietly, which would lose a cue without notice.
  const std::vector<VideoEditorCaption> captions{{QUuid::createUuid(), 0, 1.5, QStringLiteral("Hi")},
                                                 {QUuid::createUuid(), 3723.25, 3600000, QStringLiteral("Bye")}};
  const auto text = formatSubtitles(captions);
  ASSERT_FALSE(text.has_value());  // the second ends past the latest end
  const auto written = formatSubtitles({captions[0], {QUuid::createUuid(), 3723.25, 3724, QStringLiteral("Bye")}});
  ASSERT_TRUE(written.has_value());
  // 3723.25 seconds are one hour, two minutes, three seconds and 250 milliseconds.
  EXPECT_EQ(*written, QStringLiteral("1\n00:00:00,000 --> 00:00:01,500\nHi\n\n2\n01:02:03,250 --> 01:02:04,000\nBye\n"));
  // A blank line would end the cue early: the text's blank lines stay out.
  const auto blank = formatSubtitles({{QUuid::createUuid(), 0, 1, QStringLiteral("\na\n \n\tb\n")}});
  ASSERT_TRUE(blank.has_value());
  // The line holding a single space counts as blank and goes too, while the tab before the b
  // belongs to a line with text and stays.
  EXPECT_EQ(*blank, QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\na\n\tb\n"));
  const auto read = parseSubtitles(blank->toUtf8());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->front().text, QStringLiteral("a\n\tb"));
}

TEST(Subtitles, WhatTheWriterWritesReadsBackAsTheSameCues) {
  // These are the texts most likely to confuse a reader: none at all, in the middle and at the
  // end, blank space only, and a lone 7 that could pass for the number of a cue.
  const std::vector<VideoEditorCaption> captions{{QUuid::createUuid(), 0, 1, QStringLiteral("First")},
                                                 {QUuid::createUuid(), 1, 2, QString()},
                                                 {QUuid::createUuid(), 2.5, 3, QStringLiteral(" \n\t")},
                                                 {QUuid::createUuid(), 4, 5.25, QStringLiteral("7")},
                                                 {QUuid::createUuid(), 6, 7, QString()}};
  const auto written = formatSubtitles(captions);
  ASSERT_TRUE(written.has_value());
  // The cue without text still gets its empty text line and then the blank separator, so three
  // line ends stand between its times and the next number.
  EXPECT_TRUE(written->startsWith(QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\nFirst\n\n"
                                                 "2\n00:00:01,000 --> 00:00:02,000\n\n\n3\n")))
      << written->toStdString();
  const auto read = parseSubtitles(written->toUtf8());
  ASSERT_TRUE(read.has_value()) << message(read.error()).toStdString();
  ASSERT_EQ(read->size(), captions.size());
  // The fields are compared one by one because the file format carries no ids, so whole captions
  // would differ. The blank text at index 2 comes back empty, since its lines were dropped on
  // writing.
  for (std::size_t index = 0; index < captions.size(); ++index) {
    EXPECT_EQ((*read)[index].start, captions[index].start) << index;
    EXPECT_EQ((*read)[index].end, captions[index].end) << index;
    EXPECT_EQ((*read)[index].text, index == 2 ? QString() : captions[index].text) << index;
  }
  // What the first write dropped is already gone from the cues read back, so a second write has
  // nothing more to change.
  EXPECT_EQ(formatSubtitles(*read), written) << "written again, the same bytes";
}

}  // namespace
