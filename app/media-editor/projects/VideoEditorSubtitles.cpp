/*
 * Converts between SRT bytes and captions, and moves the bytes to and from disk. Parsing decodes
 * the text, evens out its line ends, gathers lines into blocks up to a blank line and turns each
 * block into a cue; the first bad cue fails the whole input. Formatting checks the captions with
 * the same captionFailure that ends a parse. File access is kept apart, so parsing and formatting
 * work on memory alone.
 */
#include "app/media-editor/projects/VideoEditorSubtitles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/platform/text/GraphemeText.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

QString trimmedOfSpacesAndTabs(const QString& line) {
  qsizetype from = 0;
  qsizetype to = line.size();
  while (from < to && (line[from] == u' ' || line[from] == u'\t')) ++from;
  while (to > from && (line[to - 1] == u' ' || line[to - 1] == u'\t')) --to;
  return line.mid(from, to - from);
}

// Takes "01:02:03,500" to 3600 + 120 + 3.5 = 3723.5 seconds; a dot works in place of the comma.
// Exactly three non-empty parts are needed, so "02:03,500" without hours is refused.
std::optional<double> subtitleTimestamp(const QString& text) {
  const QString normalised = trimmedOfSpacesAndTabs(text).replace(u',', u'.');
  const QStringList pieces = normalised.split(u':', Qt::SkipEmptyParts);
  if (pieces.size() != 3) return std::nullopt;
  double values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto value = KestrelwoodCore::parseDouble(pieces[i].toStdString());
    if (!value || !std::isfinite(*value)) return std::nullopt;
    values[i] = *value;
  }
  const auto [hours, minutes, seconds] = values;
  if (hours < 0 || hours > 999 || minutes < 0 || minutes >= 60 || seconds < 0 || seconds >= 60) return std::nullopt;
  return hours * 3600 + minutes * 60 + seconds;
}

std::optional<QString> decodedSubtitles(const QByteArray& bytes) {
  // UTF-8 goes first because it is the stricter test: most byte pairs pass as UTF-16, while a
  // UTF-16 byte-order mark is invalid UTF-8.
  for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Utf16}) {
    // Stateless makes a sequence cut off at the end an error instead of input awaiting more bytes.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) return text;
  }
  return std::nullopt;
}

QString subtitleTime(double seconds) {
  const double t = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, latestCaptionEnd) : 0;
  // Rounded to whole milliseconds before splitting, so carries reach the larger units: 59.9996
  // becomes 00:01:00,000, not a seconds field of 60.
  const auto ms = static_cast<long long>(std::round(t * 1000));
  return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

}  // namespace

std::expected<std::vector<VideoEditorCaption>, VideoEditorCaptionFailure> parseSubtitles(const QByteArray& bytes) {
  if (bytes.size() > maximumSubtitleBytes) return std::unexpected(VideoEditorCaptionFailure::tooLarge);
  auto decoded = decodedSubtitles(bytes);
  if (!decoded) return std::unexpected(VideoEditorCaptionFailure::invalid);
  QString text = std::move(*decoded);
  text.remove(QChar(0xFEFF));
  // Pairs go before lone carriage returns; otherwise each CRLF would become two line ends, and the
  // blank line between them would end the cue.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');

  static const QRegularExpression styleTags(QStringLiteral("</?[biu]>"));
  std::vector<VideoEditorCaption> captions;
  std::optional<VideoEditorCaptionFailure> failure;
  QStringList block;
  // Turns the gathered lines into one caption and empties the block, or sets failure, which the
  // caller must check after each call. An empty block is no error, so several blank lines in a row
  // do no harm.
  auto finishBlock = [&] {
    if (block.isEmpty() || failure) {
      block.clear();
      return;
    }
    // Only the first line is tried as a cue number, so a caption whose text is "42" keeps it. A
    // number with nothing after it leaves the block empty and fails below.
    if (KestrelwoodCore::parseInt64(trimmedOfSpacesAndTabs(block.front()).toStdString())) block.removeFirst();
    // A timing alone is a cue without text (the writer gives it a blank line).
    if (block.isEmpty()) {
      failure = VideoEditorCaptionFailure::invalid;
      return;
    }
    const QStringList timing = block.front().split(QStringLiteral("-->"));
    const auto start = timing.size() == 2 ? subtitleTimestamp(timing[0]) : std::nullopt;
    const auto end = timing.size() == 2 ? subtitleTimestamp(timing[1]) : std::nullopt;
    // A cue needs a start strictly before its end, so one of zero length fails the whole input.
    if (!start || !end || !(*start < *end) || *end > latestCaptionEnd) {
      failure = VideoEditorCaptionFailure::invalid;
      return;
    }
    QString cueText = block.mid(1).join(u'\n');
    cueText.remove(styleTags);
    // Counted after the tags are gone, so markup does not use up the character limit. The list
    // size is tested before the append, so exactly maximumCaptionCount cues are accepted.
    if (graphemeCount(cueText) > maximumCaptionCharacters || captions.size() >= maximumCaptionCount) {
      failure = VideoEditorCaptionFailure::tooLarge;
      return;
    }
    captions.push_back({QUuid::createUuid(), *start, *end, cueText});
    block.clear();
  };
  for (const QString& line : text.split(u'\n')) {
    if (trimmedOfSpacesAndTabs(line).isEmpty()) {
      finishBlock();
    } else {
      block.append(line);
    }
    if (failure) return std::unexpected(*failure);
  }
  // The last cue may end with the text instead of a blank line, so it is still waiting here.
  finishBlock();
  if (failure) return std::unexpected(*failure);
  if (captions.empty()) return std::unexpected(VideoEditorCaptionFailure::invalid);
  // Cues may come in any order; sorting by start lets captionFailure judge the list in time order.
  // Equal starts keep their file order.
  std::stable_sort(captions.begin(), captions.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  if (const auto broken = captionFailure(captions)) return std::unexpected(*broken);
  return captions;
}

std::expected<QString, VideoEditorCaptionFailure> formatSubtitles(const std::vector<VideoEditorCaption>& captions) {
  if (const auto broken = captionFailure(captions)) return std::unexpected(*broken);
  QStringList cues;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    const auto& caption = captions[i];
    // A blank line ends a cue in SRT, so the text's blank lines are left out
    // and the file reads back as the same cues; an empty text is one blank
    // line, which the reader takes for a cue without text.
    QStringList lines = caption.text.split(u'\n');
    lines.removeIf([](const QString& line) { return trimmedOfSpacesAndTabs(line).isEmpty(); });
    // Each cue ends with its own line end and the join adds another, which makes the blank line
    // between cues. A first caption "Hi" from 0 to 1.5 gives "1", "00:00:00,000 --> 00:00:01,500",
    // "Hi".
    cues.append(QString::number(i + 1) + u'\n' + subtitleTime(caption.start) + QStringLiteral(" --> ") +
                subtitleTime(caption.end) + u'\n' + lines.join(u'\n') + u'\n');
  }
  return cues.join(u'\n');
}

std::expected<QByteArray, QString> readSubtitleFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
  // One byte over the limit is enough for the parser to refuse the file.
  QByteArray bytes = file.read(maximumSubtitleBytes + 1);
  if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
  return bytes;
}

std::expected<void, QString> writeSubtitleFile(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return std::unexpected(file.errorString());
  // Owner-only, as every export is, whatever the umask or an earlier file's mode.
  if (::fchmod(file.handle(), 0600) != 0) {
    file.cancelWriting();
    return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
  }
  const QByteArray bytes = text.toUtf8();
  // Until commit succeeds the bytes are in a temporary file, so a short write or a failed commit
  // leaves an earlier file at this path as it was.
  if (file.write(bytes) != bytes.size() || !file.commit()) return std::unexpected(file.errorString());
  return {};
}

}  // namespace Orvanta
