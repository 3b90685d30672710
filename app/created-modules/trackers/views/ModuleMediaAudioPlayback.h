#pragma once
// A prepared MP3 played by the media engine's player on the sound server:
// the file is opened on the engine's worker, and a file the engine cannot
// read or play reports a failure once.
// Owner: the connection runtime. Thread: main thread.
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "app/created-modules/trackers/ModuleConnectionRuntime.h"

namespace Orvanta {

class MediaPlayer;

class ModuleMediaAudioPlayback final : public QObject, public ModuleAudioPlayback {
  Q_OBJECT
 public:
  explicit ModuleMediaAudioPlayback(std::filesystem::path file, QObject* parent = nullptr);
  ~ModuleMediaAudioPlayback() override;

  void play() override;
  void pause() override;
  bool isPlaying() const override;
  void setVolume(float volume) override;
  void setFailureHandler(std::function<void()> failed) override { failed_ = std::move(failed); }
  bool isReady() const { return ready_; }

 Q_SIGNALS:
  void playingChanged();

 private:
  static QCoro::Task<void> open(QPointer<ModuleMediaAudioPlayback> self, QString path);
  void fail();

  std::unique_ptr<MediaPlayer> player_;
  std::function<void()> failed_;
  bool ready_ = false;
  bool wantsPlay_ = false;
  bool reported_ = false;
};

}  // namespace Orvanta
