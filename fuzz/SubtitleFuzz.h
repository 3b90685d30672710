#pragma once
// One fuzz input as an SRT file: reading never crashes; a list it gives is
// non-empty, in start order, valid and without overlaps, and what it writes
// reads back to as many cues. Used by the libFuzzer target and by the replay
// test that runs under the sanitizers.
#include <QByteArray>

#include <cstdlib>
#include <string_view>

#include "app/media-editor/projects/VideoEditorSubtitles.h"

namespace OrvantaFuzz {

inline void requireSubtitles(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzSubtitles(std::string_view bytes) {
  const auto captions =
      Orvanta::parseSubtitles(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!captions) return;
  requireSubtitles(!captions->empty() && !Orvanta::captionFailure(*captions));
  const auto written = Orvanta::formatSubtitles(*captions);
  requireSubtitles(written.has_value());
  const auto again = Orvanta::parseSubtitles(written->toUtf8());
  requireSubtitles(again.has_value() && again->size() == captions->size());
}

}  // namespace OrvantaFuzz
