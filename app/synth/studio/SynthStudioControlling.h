#pragma once
// The studio operations the assistant's studio commands call: the published
// state they guard on, the transport and selection, a snapshot of the live
// studio, and the installs of a whole new song, one track's new notes and
// one track's new settings. The synthesizer service implements it, the same
// path the Tracks workspace takes: one mutation path, no renderer lock.
//
// Owner: the synthesizer service (SynthesizerControlling::studioControl()).
// Thread: main thread only. Failures: none thrown; makeStudioSnapshot() gives
// none when the renderer did not answer. The installs change nothing and
// answer false while the studio is playing or a track records (also when
// that began while the studio was restored), once the service is gone, or
// when their stop was requested before the studio was replaced.
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/studio/SynthStudioSession.h"

namespace Orvanta {

class SynthStudioControlling {
 public:
  virtual ~SynthStudioControlling() = default;

  // The service itself: gone when the service is (awaiting callers check).
  virtual QObject* studioOwner() = 0;

  // The meter tick's refresh: studioStatus() is current afterwards.
  virtual void refreshStudioState() = 0;
  virtual const SynthStudioStatus& currentStudioStatus() const = 0;
  virtual int selectedStudioTrack() const = 0;
  virtual bool studioWorking() const = 0;
  // True while one of the assistant's writes runs (its worker included).
  virtual void setStudioWorking(bool busy) = 0;
  virtual bool performsScore() const = 0;
  virtual bool synthesizerActive() const = 0;
  virtual std::optional<QString> synthesizerAudioError() const = 0;

  // Switching on clears the assistant's ownership of the activation; while
  // it is set, the song's end switches the synthesizer off again.
  virtual void switchSynthesizer(bool active) = 0;
  virtual void setAIStudioOwnsActivation(bool owns) = 0;
  // Start or stop the studio transport; each finishes once the renderer
  // shows the change (or the audio failed to start). A start whose stop
  // was requested while the audio connected leaves the transport as it was.
  virtual QCoro::Task<void> startSongPlayback(std::stop_token stop) = 0;
  virtual QCoro::Task<void> stopSong() = 0;
  // The Tracks page shown and `track` (0...3) the one the sound tools edit,
  // its sound loaded into the instrument controls.
  virtual void selectTrackForSound(int track) = 0;

  virtual QCoro::Task<std::optional<SynthStudioSnapshot>> makeStudioSnapshot() = 0;
  // Each install restores its studio on a worker (the designs' samples are
  // read) and finishes once it is installed, or answers false.
  // A new song: the studio replaced, the designer's history dropped, the
  // Tracks page shown, the selected track's sound loaded.
  virtual QCoro::Task<bool> installComposedSong(SynthStudioSnapshot song, std::stop_token stop) = 0;
  // `written` differs from the live studio in track `track`'s notes,
  // controllers and length: those replace the track's, MIDI and song mode
  // go on, the studio rewinds and the Tracks page shows.
  virtual QCoro::Task<bool> installTrackNotes(int track, SynthStudioSnapshot written, std::stop_token stop) = 0;
  // `configured` differs in track `track`'s document (sound, effects, mix,
  // drums) and its automation: the track takes them, its notes stay.
  virtual QCoro::Task<bool> installTrackSettings(int track, SynthStudioSnapshot configured,
                                                 std::stop_token stop) = 0;
};

}  // namespace Orvanta
