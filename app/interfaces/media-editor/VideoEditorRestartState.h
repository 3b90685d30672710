#pragma once
// The media editor's part of the update restart snapshot, and the state of
// the audio editor that older versions had, carried so that it can be
// imported as a recovered project. Plain values; any thread.
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace Orvanta {

struct VideoEditorRestartState {
  double currentTime = 0;
  std::optional<QUuid> selectedClipID;
  std::optional<QUuid> selectedTextClipID;
  bool wasPlaying = false;

  friend bool operator==(const VideoEditorRestartState&, const VideoEditorRestartState&) = default;
};

struct RetiredAudioWorkspace {
  struct Selection {
    double start = 0;
    double end = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
  };
  struct Clip {
    QUuid id;
    QUrl sourceURL;
    QString title;
    double duration = 0;
    double timelineStart = 0;
    Selection selection;
    float gain = 1;
    bool usesFadeIn = false;
    bool usesFadeOut = false;
    std::optional<int> trackIndex;
    friend bool operator==(const Clip&, const Clip&) = default;
  };

  std::vector<Clip> clips;
  std::optional<QUuid> selectedClipID;
  double playhead = 0;
  bool wasPlaying = false;
  std::optional<int> trackCount;
  std::optional<int> selectedTrack;

  friend bool operator==(const RetiredAudioWorkspace&, const RetiredAudioWorkspace&) = default;
};

}  // namespace Orvanta
