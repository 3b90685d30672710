/*
 * Drives one connection from a request to something the view can show. start resets the previous
 * state, claims an audio slot where needed and launches the coroutine run, which loads a token,
 * performs the transfer and publishes a value, a link or a prepared MP3. chooseLocalAudio skips
 * the request and joins the same path at prepareAudio. Each reset replaces the generation id, and
 * code that continues later compares its own copy with it before touching the object. The count of
 * open audio presentations is shared by all instances.
 */
#include "app/created-modules/trackers/ModuleConnectionRuntime.h"

#include <QFile>
#include <QLocale>
#include <QTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/trackers/ModuleConnectionJSON.h"
#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Kind = ModuleComponentKind;

// Main thread only.
int openPresentations = 0;

const QString missingConnection = QStringLiteral("Missing HTTPS connection.");
const QString genericFailure = QStringLiteral("Connection failed. Check the endpoint and try again.");

void removeQuietly(const std::filesystem::path& file) {
  // The error_code overload keeps a file that is already gone, or cannot be removed, from
  // throwing; the destructor relies on that.
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// The first bytes of a regular file; none when it cannot be read.
std::optional<QByteArray> fileHead(const std::filesystem::path& file, qsizetype bytes, bool followsLinks) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (followsLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return std::nullopt;
  QByteArray head(bytes, '\0');
  const auto n = ::read(fd, head.data(), static_cast<size_t>(bytes));
  ::close(fd);
  if (n < 0) return std::nullopt;
  // A short file yields fewer bytes than asked for. Cutting the array to the real count keeps zero
  // padding from passing as content, so a two-byte file reaches looksLikeMP3 with size 2 and is
  // refused.
  head.truncate(n);
  return head;
}

}  // namespace

// Three bytes are enough for the "ID3" tag, but the frame sync needs all four. For FF FB the
// second byte is at least E0, which completes the sync bits, and FB & 06 gives 02, Layer III. FF
// F1 gives 00 and is refused.
bool looksLikeMP3(const QByteArray& head) {
  if (head.size() < 3) return false;
  if (head.startsWith("ID3")) return true;
  const auto first = static_cast<unsigned char>(head[0]);
  const auto second = head.size() == 4 ? static_cast<unsigned char>(head[1]) : 0;
  return head.size() == 4 && first == 0xFF && second >= 0xE0 && (second & 0x06) == 0x02;
}

ModuleConnectionRuntime::ModuleConnectionRuntime(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {}

ModuleConnectionRuntime::~ModuleConnectionRuntime() {
  // Nothing it holds outlives it: the slot, the run and the download go too.
  releaseAudioSlot();
  if (work_) work_->request_stop();
  player_.reset();
  if (temporary_) removeQuietly(*temporary_);
}

int ModuleConnectionRuntime::openAudioPresentations() { return openPresentations; }

// Returns early on an unchanged text, so statusChanged means a real change. The setters for value,
// busy and the resolved link follow the same rule.
void ModuleConnectionRuntime::setStatus(QString status) {
  if (status_ == status) return;
  status_ = std::move(status);
  Q_EMIT statusChanged();
}

void ModuleConnectionRuntime::setValue(QString value) {
  if (value_ == value) return;
  value_ = std::move(value);
  Q_EMIT valueChanged();
}

void ModuleConnectionRuntime::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged();
}

void ModuleConnectionRuntime::setResolvedAudioURL(std::optional<QUrl> url) {
  if (resolvedAudioURL_ == url) return;
  resolvedAudioURL_ = std::move(url);
  Q_EMIT resolvedAudioURLChanged();
}

// The old player is paused before it is destroyed, and the signal comes last so that its receivers
// already see the new one. Replacing nothing with nothing stays silent.
void ModuleConnectionRuntime::setPlayer(std::unique_ptr<ModuleAudioPlayback> player) {
  if (!player_ && !player) return;
  if (player_) player_->pause();
  player_ = std::move(player);
  Q_EMIT playerChanged();
}

bool ModuleConnectionRuntime::claimAudioSlot() {
  // With four presentations open the fifth claim is refused and the count stays at four. The count
  // and ownsAudioSlot_ must change together, since releaseAudioSlot trusts the flag.
  if (openPresentations >= audioPresentationLimit) {
    setStatus(QStringLiteral("Four audio presentations are already open. Close one first."));
    return false;
  }
  ++openPresentations;
  ownsAudioSlot_ = true;
  return true;
}

void ModuleConnectionRuntime::releaseAudioSlot() {
  // The flag makes a repeated release harmless: failRun, a later reset and the destructor may each
  // come here for the same claim, yet the count drops once.
  if (!ownsAudioSlot_) return;
  --openPresentations;
  ownsAudioSlot_ = false;
}

void ModuleConnectionRuntime::reset() {
  releaseAudioSlot();
  // The new id is in place before the stop is requested, so whatever the old run does in response
  // already finds itself superseded.
  generation_ = QUuid::createUuid();
  if (work_) work_->request_stop();
  work_.reset();
  setBusy(false);
  // The player goes before the temporary file it may be reading is deleted.
  setPlayer(nullptr);
  if (temporary_) removeQuietly(*temporary_);
  temporary_.reset();
  setResolvedAudioURL(std::nullopt);
}

void ModuleConnectionRuntime::start(const ModuleRecipe::Component& component, const QUuid& moduleID,
                                    std::optional<QUrl> audioURL) {
  if (busy_) return;
  // The reset comes before the claim, so a component that already holds one of four slots gives it
  // back and can claim it again. If the claim fails, the earlier audio is gone and busy stays
  // false.
  reset();
  if (component.kind == Kind::audio && !claimAudioSlot()) return;
  setBusy(true);
  setStatus(QStringLiteral("Connecting…"));
  // A stop source cannot be rearmed once it has been stopped, so every run gets a new one.
  work_.emplace();
  // The task runs on by itself; its generation tells whether it still counts.
  [[maybe_unused]] auto running =
      run(QPointer(this), generation_, component, moduleID, std::move(audioURL), work_->get_token());
}

// Does nothing for an older generation, which would otherwise free a slot claimed by a newer run.
// Busy is left alone here: callers follow up with end().
void ModuleConnectionRuntime::failRun(const QUuid& generation, Kind kind, const QString& message) {
  if (generation_ != generation) return;
  releaseAudioSlot();
  QString text = message;
  if (kind == Kind::backendAction) text += QStringLiteral(" The server may have processed the action; check before retrying.");
  setStatus(text);
}

// Static, with its arguments taken by value, because the coroutine outlives the call that started
// it and may outlive the runtime. After each co_await, `self` has to be checked before it is used.
QCoro::Task<void> ModuleConnectionRuntime::run(QPointer<ModuleConnectionRuntime> self, QUuid generation,
                                               ModuleRecipe::Component component, QUuid moduleID,
                                               std::optional<QUrl> audioURL, std::stop_token stop) {
  // A superseded run must not clear the busy flag of its successor, hence the generation check.
  const auto end = [&] {
    if (self && self->generation_ == generation) self->setBusy(false);
  };
  if (!self) co_return;
  const Kind kind = component.kind;
  if (!component.connection) {
    self->failRun(generation, kind, missingConnection);
    co_return end();
  }
  const auto& connection = *component.connection;
  const std::optional<QUrl> target = audioURL ? audioURL : validateConnectionURL(connection.url);
  if (!target) {
    self->failRun(generation, kind, missingConnection);
    co_return end();
  }
  // An audio component with a path needs two runs: the first reads JSON and finds the link, the
  // second is started with that link as `audioURL` and downloads it. Without a path the endpoint
  // itself delivers the MP3.
  const bool download = kind == Kind::audio && (audioURL || connection.path.isEmpty());
  ModuleConnectionRequest request;
  request.url = *target;
  request.headers = {{"Accept", download ? "audio/mpeg, application/octet-stream" : "application/json"}};
  // The token goes to the component's own endpoint. A run for a reviewed audio link sends none,
  // since that link may lead to another host.
  if (!audioURL && connection.requiresToken) {
    const auto account = ModuleConnectionTokens::account(moduleID, component);
    if (!account || !self->dependencies_.tokens) {
      self->failRun(generation, kind, account ? QStringLiteral("Save a connection token first.") : account.error().message);
      co_return end();
    }
    // A local copy of the shared pointer keeps the store alive if the runtime is destroyed during
    // the wait.
    const auto tokens = self->dependencies_.tokens;
    const QString accountName = *account;
    const auto token = co_await tokens->load(accountName);
    if (!self) co_return;
    if (stop.stop_requested() || self->generation_ != generation) {
      if (self->generation_ == generation) self->setStatus(QStringLiteral("Cancelled"));
      co_return end();
    }
    if (!token || !*token || (*token)->isEmpty()) {
      self->failRun(generation, kind, token ? QStringLiteral("Save a connection token first.") : token.error().message);
      co_return end();
    }
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + (*token)->toUtf8()));
  }
  if (kind == Kind::backendAction) {
    request.method = "POST";
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.body = connection.body.toUtf8();
  }
  const auto body = download ? ModuleTransferBody::audio : ModuleTransferBody::json;
  auto output = co_await ModuleConnectionTransfer::run(body, std::move(request), stop);
  if (!self || stop.stop_requested() || self->generation_ != generation) {
    // The download may have completed just before the stop. Its path was not yet stored in
    // temporary_, so nobody else would delete the file.
    if (output && output->kind == ModuleTransferBody::audio) removeQuietly(output->audioFile);
    if (self && self->generation_ == generation) self->setStatus(QStringLiteral("Cancelled"));
    co_return end();
  }
  // A cancellation is told by the run's own stop (above), never by the
  // error's kind: any other failure frees the slot.
  if (!output) {
    // Messages of kind invalid are shown as they are. Others, such as system or curl error texts,
    // are replaced by the generic sentence.
    const bool own = output.error().kind == ModuleConnectionFailure::Kind::invalid;
    self->failRun(generation, kind, own ? output.error().message : genericFailure);
    co_return end();
  }
  if (output->kind == ModuleTransferBody::audio) {
    // Ownership is recorded first, because prepareAudio deletes temporary_ when the file turns out
    // not to be an MP3.
    self->temporary_ = output->audioFile;
    self->prepareAudio(output->audioFile, AudioFile::downloaded);
    co_return end();
  }
  // A backend action with no path, or with an empty answer, counts as done without parsing, so a
  // reply without a body is no error.
  if (kind == Kind::backendAction && (output->json.isEmpty() || connection.path.isEmpty())) {
    self->setValue(QStringLiteral("Request accepted"));
    self->setStatus(QStringLiteral("Completed"));
    co_return end();
  }
  const auto document =
      KestrelwoodCore::parseJSON(std::string_view(output->json.constData(), std::size_t(output->json.size())));
  if (!document) {
    self->failRun(generation, kind, genericFailure);
    co_return end();
  }
  const auto field = jsonValueAt(connection.path, *document);
  if (!field) {
    self->failRun(generation, kind, field.error().message);
    co_return end();
  }
  if (kind == Kind::audio) {
    const auto link = (*field)->is_string() ? validateConnectionURL(QString::fromStdString((*field)->get<std::string>()))
                                            : std::nullopt;
    if (!link) {
      self->failRun(generation, kind, QStringLiteral("The selected field must contain an HTTPS audio URL."));
      co_return end();
    }
    // The link is only offered here, and the audio slot stays claimed until the next reset.
    self->setResolvedAudioURL(*link);
    self->setStatus(QStringLiteral("Audio link ready. Review the download destination."));
    co_return end();
  }
  const auto text = jsonDisplayText(**field);
  if (!text) {
    self->failRun(generation, kind, text.error().message);
    co_return end();
  }
  self->setValue(*text);
  self->setStatus(QStringLiteral("Updated ") + QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
  co_return end();
}

void ModuleConnectionRuntime::prepareAudio(const std::filesystem::path& file, AudioFile origin) {
  const auto head = fileHead(file, 4, origin == AudioFile::chosen);
  if (!head || !looksLikeMP3(*head)) {
    // For a chosen file temporary_ is empty, as chooseLocalAudio resets first, so the user's file
    // is not deleted.
    if (temporary_) removeQuietly(*temporary_);
    temporary_.reset();
    releaseAudioSlot();
    setStatus(QStringLiteral("This is not a readable MP3 file."));
    return;
  }
  std::unique_ptr<ModuleAudioPlayback> player;
  if (dependencies_.makePlayback) player = dependencies_.makePlayback(file);
  if (player) {
    // Later, on the main thread: the reset frees the player that reports.
    player->setFailureHandler([self = QPointer(this), generation = generation_] {
      if (!self) return;
      QMetaObject::invokeMethod(
          self.data(),
          [self, generation] {
            // A reset may happen between the report and this queued call; the player concerned is
            // then already gone.
            if (!self || self->generation_ != generation) return;
            self->reset();
            // Set after the reset, which leaves the status as it was.
            self->setStatus(QStringLiteral("This file could not be played as audio."));
          },
          Qt::QueuedConnection);
    });
  }
  setPlayer(std::move(player));
  setStatus(QStringLiteral("Ready · use Play to listen"));
}

void ModuleConnectionRuntime::chooseLocalAudio(const std::filesystem::path& file) {
  reset();
  if (!claimAudioSlot()) return;
  struct stat info {};
  // Exactly 67,108,864 bytes still pass; one more is refused. stat follows links, so size and type
  // are those of the target.
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > localAudioByteLimit) {
    releaseAudioSlot();
    setStatus(QStringLiteral("Cannot open this file. Choose an MP3 up to 64 MiB."));
    return;
  }
  prepareAudio(file, AudioFile::chosen);
}

}  // namespace Orvanta
