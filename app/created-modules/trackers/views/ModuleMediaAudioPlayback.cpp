/*
 * Plays one file's audio track, opened by a coroutine that the constructor starts. A play request
 * may come before the file is open: it is kept in wantsPlay_ and carried out when open sets
 * ready_. Load, track and player failures meet in fail, which drops the request and calls the
 * handler at most once.
 */
#include "app/created-modules/trackers/views/ModuleMediaAudioPlayback.h"

#include <QPointer>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaPlayer.h"

namespace Orvanta {

namespace {

constexpr int connectionSoundTrack = 1;

}  // namespace

ModuleMediaAudioPlayback::ModuleMediaAudioPlayback(std::filesystem::path file, QObject* parent)
    : QObject(parent), player_(std::make_unique<MediaPlayer>()) {
  connect(player_.get(), &MediaPlayer::playingChanged, this, &ModuleMediaAudioPlayback::playingChanged);
  // Without this a finished file would still count as playing, since isPlaying reads the wish and
  // not the player.
  connect(player_.get(), &MediaPlayer::playbackEnded, this, [this] { wantsPlay_ = false; });
  connect(player_.get(), &MediaPlayer::failed, this, [this](const MediaError&) { fail(); });
  [[maybe_unused]] auto opening = open(QPointer(this), QString::fromStdString(file.string()));
}

ModuleMediaAudioPlayback::~ModuleMediaAudioPlayback() = default;

QCoro::Task<void> ModuleMediaAudioPlayback::open(QPointer<ModuleMediaAudioPlayback> self, QString path) {
  auto asset = co_await MediaAsset::load(path);
  // The object may have been destroyed during the wait; the coroutine holds just a weak pointer to
  // it.
  if (!self) co_return;
  const MediaTrack* track = asset ? asset->firstTrack(MediaTrackKind::audio) : nullptr;
  if (!track) co_return self->fail();
  auto item = std::make_shared<MediaPlayerItem>();
  item->composition.addTrack(MediaTrackKind::audio, connectionSoundTrack);
  if (!item->composition.insertTimeRange(connectionSoundTrack, *asset, track->streamIndex,
                                         MediaTimeRange{track->timeRange.start, asset->duration}, MediaTime{}))
    co_return self->fail();
  self->player_->replaceItem(item);
  self->ready_ = true;
  if (self->wantsPlay_) self->player_->play();
}

void ModuleMediaAudioPlayback::fail() {
  wantsPlay_ = false;
  if (reported_) return;
  reported_ = true;
  if (failed_) failed_();
}

void ModuleMediaAudioPlayback::play() {
  wantsPlay_ = true;
  if (ready_) player_->play();
  // While the file is still opening the player stays idle, so the change is announced here.
  Q_EMIT playingChanged();
}

void ModuleMediaAudioPlayback::pause() {
  wantsPlay_ = false;
  player_->pause();
  Q_EMIT playingChanged();
}

bool ModuleMediaAudioPlayback::isPlaying() const { return wantsPlay_; }

void ModuleMediaAudioPlayback::setVolume(float volume) { player_->setVolume(volume); }

}  // namespace Orvanta
