#pragma once
// The live state of one connection component (remote value, backend action,
// audio) of an installed created module. A run sends exactly one reviewed
// request through the transfer and turns the answer into a value, a status,
// an audio link waiting for its own review, or a prepared MP3. Every reset
// starts a new generation: a superseded run changes nothing, and only a file
// it downloaded is deleted. At most four audio presentations are open in the
// whole application.
//
// Owner: its connection view, which resets it before letting it go (the
// destructor does what reset does, so nothing leaks if it does not).
// Thread: main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"

namespace Orvanta {

class ModuleConnectionTokens;

// The player of a prepared MP3. It starts paused.
class ModuleAudioPlayback {
 public:
  virtual ~ModuleAudioPlayback() = default;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual bool isPlaying() const = 0;
  // 0 to 1.
  virtual void setVolume(float volume) = 0;
  // Called on the main thread, at most once, when the file cannot be played.
  virtual void setFailureHandler(std::function<void()> failed) = 0;
};

using ModuleAudioPlaybackMaker = std::function<std::unique_ptr<ModuleAudioPlayback>(const std::filesystem::path& file)>;

// "ID3" or an MPEG audio Layer III frame sync in the first four bytes.
bool looksLikeMP3(const QByteArray& head);

class ModuleConnectionRuntime : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
  Q_PROPERTY(QString value READ value NOTIFY valueChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  static constexpr int audioPresentationLimit = 4;
  static constexpr std::int64_t localAudioByteLimit = 67'108'864;

  struct Dependencies {
    std::shared_ptr<ModuleConnectionTokens> tokens;
    // Without it a prepared MP3 gets no player (tests of the runs alone).
    ModuleAudioPlaybackMaker makePlayback;
  };

  explicit ModuleConnectionRuntime(Dependencies dependencies, QObject* parent = nullptr);
  ~ModuleConnectionRuntime() override;

  const QString& status() const { return status_; }
  // The view writes its own messages here too.
  void setStatus(QString status);
  const QString& value() const { return value_; }
  bool busy() const { return busy_; }
  ModuleAudioPlayback* player() const { return player_.get(); }
  const std::optional<QUrl>& resolvedAudioURL() const { return resolvedAudioURL_; }
  bool ownsAudioSlot() const { return ownsAudioSlot_; }
  // Downloaded MP3 this runtime owns.
  const std::optional<std::filesystem::path>& temporaryFile() const { return temporary_; }

  // One run for the component; `audioURL` is the reviewed link, none for the
  // component's own endpoint. Ignored while busy.
  void start(const ModuleRecipe::Component& component, const QUuid& moduleID, std::optional<QUrl> audioURL);
  // Stops and frees everything; `status` and `value` stay.
  void reset();
  // A file the user chose: no request, never busy, never the runtime's to
  // delete.
  void chooseLocalAudio(const std::filesystem::path& file);

  static int openAudioPresentations();

 Q_SIGNALS:
  void statusChanged();
  void valueChanged();
  void busyChanged();
  void playerChanged();
  void resolvedAudioURLChanged();

 private:
  static QCoro::Task<void> run(QPointer<ModuleConnectionRuntime> self, QUuid generation,
                               ModuleRecipe::Component component, QUuid moduleID, std::optional<QUrl> audioURL,
                               std::stop_token stop);
  bool claimAudioSlot();
  void releaseAudioSlot();
  // The runtime's own download is opened without following a link; a file
  // the user chose is opened as the user named it, links followed.
  enum class AudioFile { downloaded, chosen };
  void prepareAudio(const std::filesystem::path& file, AudioFile origin);
  void setValue(QString value);
  void setBusy(bool busy);
  void setResolvedAudioURL(std::optional<QUrl> url);
  void setPlayer(std::unique_ptr<ModuleAudioPlayback> player);
  void failRun(const QUuid& generation, ModuleRecipe::Component::Kind kind, const QString& message);

  Dependencies dependencies_;
  QString status_;
  QString value_;
  bool busy_ = false;
  std::unique_ptr<ModuleAudioPlayback> player_;
  std::optional<QUrl> resolvedAudioURL_;
  bool ownsAudioSlot_ = false;
  QUuid generation_ = QUuid::createUuid();
  std::optional<std::stop_source> work_;
  std::optional<std::filesystem::path> temporary_;
};

}  // namespace Orvanta
