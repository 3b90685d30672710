#pragma once
// A timeline made of pieces of media files: tracks of segments, each a
// source range of one stream of a file placed at a target range of the
// composition. A segment whose target is longer or shorter than its source
// plays slower or faster; a segment without a source is empty time. Edits
// work as on any timeline: inserting pushes what follows, scaling stretches
// a range. A plain value: copies are independent.
//
// Thread: any; a composition handed to a player or an export is copied.
#include <QSize>
#include <QString>
#include <QTransform>

#include <expected>
#include <optional>
#include <vector>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

struct MediaCompositionSegment {
  // Empty for empty time.
  QString sourcePath;
  int sourceStreamIndex = -1;
  MediaTimeRange sourceRange;
  MediaTimeRange targetRange;
  // The source stream's display matrix (video): each segment is turned by
  // its own, as clips on one track may come from differently held cameras.
  QTransform sourceTransform;

  bool isEmpty() const { return sourcePath.isEmpty(); }
  // Source time for a composition time inside targetRange (linear when scaled).
  MediaTime sourceTime(MediaTime compositionTime) const;
  bool operator==(const MediaCompositionSegment&) const = default;
};

struct MediaCompositionTrack {
  int trackID = 0;
  MediaTrackKind kind = MediaTrackKind::video;
  // Segments in order, back to back from 0 (empty time fills gaps).
  std::vector<MediaCompositionSegment> segments;
  // The last inserted source's transform for video tracks; frames are
  // turned by their segment's.
  QTransform preferredTransform;
  // The source's natural size for video tracks.
  QSize naturalSize;
  // The source's frames per second for video tracks (0 when unknown); a
  // composition shown without a video composition plays at this rate.
  double nominalFrameRate = 0;

  // The segment playing at `time`, or null past the end or in empty time.
  const MediaCompositionSegment* segmentAt(MediaTime time) const;
  MediaTime duration() const;
  bool operator==(const MediaCompositionTrack&) const = default;
};

class MediaComposition {
 public:
  // A new empty track; ids must be unique (the caller's choice, > 0).
  MediaCompositionTrack& addTrack(MediaTrackKind kind, int trackID);
  MediaCompositionTrack* track(int trackID);
  const MediaCompositionTrack* track(int trackID) const;
  const std::vector<MediaCompositionTrack>& tracks() const { return tracks_; }
  std::vector<const MediaCompositionTrack*> tracksOf(MediaTrackKind kind) const;

  // Places `sourceRange` of the asset's stream at `at` on the track, pushing
  // later content back; a gap before `at` becomes empty time. Video tracks
  // take the stream's transform, size and frame rate. Fails with
  // fileReadUnknown when the track or stream is missing or the stream is
  // not of the track's kind, and leaves the track as it was. An empty range
  // inserts nothing.
  std::expected<void, MediaError> insertTimeRange(int trackID, const MediaAsset& asset, int streamIndex,
                                                  MediaTimeRange sourceRange, MediaTime at);
  // Inserts empty time on every track (or one) at range.start.
  void insertEmptyTimeRange(MediaTimeRange range, std::optional<int> trackID = std::nullopt);
  // Removes a range from every track (or one), pulling later content forward.
  void removeTimeRange(MediaTimeRange range, std::optional<int> trackID = std::nullopt);
  // Stretches or squeezes what lies in `range` to `duration` (every track or
  // one); segments crossing its edges are split there first. A range or
  // duration that is not above zero changes nothing.
  void scaleTimeRange(MediaTimeRange range, MediaTime duration, std::optional<int> trackID = std::nullopt);

  // The end of the longest track.
  MediaTime duration() const;
  bool operator==(const MediaComposition&) const = default;

 private:
  std::vector<MediaCompositionTrack> tracks_;
};

}  // namespace Orvanta
