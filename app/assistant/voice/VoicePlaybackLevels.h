#pragma once
// The assistant audio queued for playback: one entry per chunk handed to the
// player, with the level bars drawn while it plays, oldest first. An empty
// queue means every queued word has been heard. Plain value; any thread.
#include <QList>
#include <QUuid>

namespace Orvanta {

struct VoicePlaybackLevels {
  struct Chunk {
    QUuid id;
    QList<double> levels;
    // 24 kHz frames, for the wait of a failure that lets the reply finish.
    qint64 frames = 0;
  };

  static constexpr int barCount = 28;

  QList<Chunk> chunks;

  // The oldest chunk's bars; 28 zeros while nothing is queued.
  QList<double> currentLevels() const { return chunks.isEmpty() ? QList<double>(barCount, 0.0) : chunks.first().levels; }
  // Removes the first chunk with `id`; false (and no change) without one.
  bool removeChunk(const QUuid& id) {
    for (qsizetype index = 0; index < chunks.size(); ++index) {
      if (chunks[index].id != id) continue;
      chunks.removeAt(index);
      return true;
    }
    return false;
  }
  bool isEmpty() const { return chunks.isEmpty(); }
};

}  // namespace Orvanta
