#pragma once
// One DJ deck: a whole file decoded into memory, analysed once, and played
// on its own output stream at the track's rate by the deck's renderer. The
// model holds two for the life of the process.
//
// Owner: the model, through PendingWorkServices. Thread: main thread only;
// the renderer runs on its stream's thread and shares only atomics and its
// command queue with the deck.
// Failures: load() fails with "Orvanta could not load that audio file: …",
// leaves the deck empty and keeps the text in errorMessage(); an output
// stream that cannot start (no sound server) fails the load the same way.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <memory>

#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/audio/dj-deck/DJDeckPCM.h"
#include "app/audio/dj-deck/DJDeckRenderer.h"

namespace Orvanta {

class AudioOutputStream;

// A decoded track with its tempo and analysis, made on a worker so that the
// main thread only installs it.
struct DJPreparedTrack {
  std::shared_ptr<const DJDeckPCM> pcm;
  std::optional<double> bpm;
  DJDeckTrackAnalysis analysis;
};

// Any thread: the analysis of decoded PCM, or the file decoded and analysed.
DJPreparedTrack prepareDJTrack(std::shared_ptr<const DJDeckPCM> pcm);
std::expected<DJPreparedTrack, QString> prepareDJTrack(const QString& path);

class DJDeckPlayer final : public QObject, public DJDeckControlling {
  Q_OBJECT

 public:
  // `connectsToServer` false keeps every track off the sound server (tests).
  explicit DJDeckPlayer(bool connectsToServer = true, QObject* parent = nullptr);
  ~DJDeckPlayer() override;

  bool hasTrack() const override { return renderer_ != nullptr; }
  std::optional<QString> trackTitle() const override { return trackTitle_; }
  double livePlaybackTime() const override;
  double currentTime() const override { return currentTime_; }
  double duration() const override { return duration_; }
  bool isPlaying() const override { return isPlaying_; }
  bool isScratching() const override { return isScratching_; }
  std::optional<double> detectedBPM() const override { return detectedBPM_; }
  double playbackRate() const override { return playbackRate_; }
  std::vector<double> snareTimes() const override { return analysis_.snareTimes; }
  bool isLowPassEnabled() const override { return lowPassEnabled_; }
  double highPassFilterAmount() const override { return highPassAmount_; }
  DJDeckTrackAnalysis trackAnalysis() const override { return analysis_; }

  void play() override;
  void pause() override;
  void togglePlayback() override;
  void seek(double seconds) override;
  void setPlaybackRate(double rate) override;
  void setOutputGain(double gain) override;
  void setHighPassFilterAmount(double amount) override;
  void setLowPassEnabled(bool enabled) override;
  void beginScratch(double timestamp) override;
  void updateScratch(double timestamp, double translation, double sensitivity) override;
  void endScratch() override;

  std::expected<void, QString> load(const QUrl& url) override;
  // The second half of a load whose decoding and analysis ran elsewhere (a
  // worker); with bare PCM the analysis runs here (tests).
  std::expected<void, QString> install(const QUrl& url, DJPreparedTrack track);
  std::expected<void, QString> install(const QUrl& url, std::shared_ptr<const DJDeckPCM> pcm);
  // load() with the decoding and analysis on the thread pool and the install
  // back on the main thread. Any later load, install, unload or background load of this
  // deck drops this one's decode: it answers supersededLoadText() and leaves
  // the deck as the later one made it.
  QCoro::Task<std::expected<void, QString>> loadOnThreadPool(QUrl url);
  QCoro::Task<std::expected<void, QString>> loadInBackground(QUrl url) override { return loadOnThreadPool(url); }
  void unload() override;
  std::optional<DJDeckRestartState> restartState() const override;
  void stopForTermination() override;

  std::optional<QUrl> sourceURL() const { return sourceURL_; }
  double outputGain() const override { return outputGain_; }
  bool isHighPassFilterEnabled() const { return highPassAmount_ > 0.001; }
  std::optional<QString> errorMessage() const { return errorMessage_; }
  // Whether the sound server plays the loaded track.
  bool isHeard() const { return stream_ != nullptr; }
  // The renderer of the loaded track, for tests; null while empty.
  const DJDeckRenderer* renderer() const { return renderer_.get(); }

  // Keeps the failure of a load that ran elsewhere (the card's worker) as
  // errorMessage(), for the panel to show.
  void failLoad(const QString& reason);
  // The text a failed load shows.
  static QString loadFailureText(const QString& reason);
  static QString supersededLoadText();

 signals:
  // Any published value changed.
  void changed();

 private:
  void send(DJDeckRenderer::Command command);
  void flushBacklog();
  void startProgressUpdates();
  void stopProgressUpdates();
  void progressTick();
  double livePosition() const;
  void publishTime(double seconds);
  void publishPlaying(bool playing);

  bool connectsToServer_;
  std::unique_ptr<DJDeckRenderer> renderer_;
  std::unique_ptr<AudioOutputStream> stream_;
  std::deque<DJDeckRenderer::Command> backlog_;
  QTimer progress_;

  std::optional<QUrl> sourceURL_;
  std::optional<QString> trackTitle_;
  std::optional<QString> errorMessage_;
  double currentTime_ = 0;
  double duration_ = 0;
  bool isPlaying_ = false;
  // Commands handed to the renderer, and the progress ticks a pause still
  // waits for the renderer to apply it.
  std::uint64_t sentCommands_ = 0;
  int pauseTicksLeft_ = 0;
  bool isScratching_ = false;
  double outputGain_ = 1;
  std::optional<double> detectedBPM_;
  DJDeckTrackAnalysis analysis_;
  double playbackRate_ = 1;
  double highPassAmount_ = 0;
  bool lowPassEnabled_ = false;

  // Moves with every change of track and every background load begun.
  std::uint64_t trackGeneration_ = 0;

  double scratchStartTime_ = 0;
  bool scratchWasPlaying_ = false;
  double previousScratchTranslation_ = 0;
  double previousScratchTime_ = 0;
};

}  // namespace Orvanta
