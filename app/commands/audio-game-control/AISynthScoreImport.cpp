/*
 * Brings a picked MIDI file into the synthesizer in two separate commands linked by a token. The
 * first asks the file broker for permission and answers with the token as text; the second redeems
 * it, has readMIDIScoreFile load and parse the file on a pool thread, and hands the score to the
 * synthesizer. The reader opens the file once and does its type check, size check and reading on
 * that one descriptor, so all three concern the same file even if the path changes meanwhile.
 */
#include "app/commands/audio-game-control/AISynthScoreImport.h"

#include <QFileInfo>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/scores/AISynthMIDIFile.h"
#include "app/commands/scores/AISynthScoreReport.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

namespace {

AIAppControlError midiFileUnreadable(int error) {
  return AIAppControlError::unavailable(QStringLiteral("The MIDI score could not be read: %1.")
                                            .arg(QString::fromLocal8Bit(std::strerror(error))));
}

struct ClosedMIDIFile {
  int descriptor;
  ~ClosedMIDIFile() { (void)::close(descriptor); }
};

}  // namespace

AIAppControlResult<AIImportedMIDIScore> readMIDIScoreFile(const std::filesystem::path& file) {
  // The broker handed out the resolved file: a link put in its place since
  // is refused.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return std::unexpected(midiFileUnreadable(errno));
  // Declared only once the descriptor is known to be valid, so that each return below closes it
  // exactly once.
  const ClosedMIDIFile closing{descriptor};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return std::unexpected(midiFileUnreadable(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(midiFileUnreadable(EINVAL));
  if (static_cast<std::uint64_t>(info.st_size) > aiMIDIFileByteLimit) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("MIDI score exceeds 8 MB")));
  }
  // One byte past the limit, so a file that grew meanwhile meets the
  // reader's own limit.
  std::vector<std::uint8_t> bytes(aiMIDIFileByteLimit + 1);
  std::size_t filled = 0;
  // A read may deliver less than asked, so the loop goes on until end of file or a full buffer; an
  // interrupted call is simply repeated.
  while (filled < bytes.size()) {
    const ssize_t read = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::unexpected(midiFileUnreadable(errno));
    if (read == 0) break;
    filled += static_cast<std::size_t>(read);
  }
  // Cuts off the unused zero bytes, which the parser would otherwise take for file content.
  bytes.resize(filled);
  // Only the last extension goes: "sonata.no2.mid" gives the title "sonata.no2".
  const QString title = QFileInfo(QString::fromStdString(file.filename().string())).completeBaseName();
  auto score = parseMIDIFile(bytes, title);
  if (!score) return std::unexpected(score.error());
  // The report is made before the score is moved out below.
  auto report = summary(*score);
  if (!report) return std::unexpected(report.error());
  return AIImportedMIDIScore{std::move(*score), std::move(*report)};
}

QCoro::Task<AIControlReply> authorizeMIDIScoreImport(std::stop_token stop) {
  const auto broker = installedFileAccessBroker();
  if (!broker) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Media-file access is not available.")));
  }
  const QString reason = QStringLiteral("Choose a complete MIDI score for accurate synth performance.");
  const QString folder = QStringLiteral("scores");
  auto authorizing = broker->authorize(AIMediaFileKind::midiScore, reason, folder, std::move(stop));
  const auto file = co_await authorizing;
  if (!file) co_return std::unexpected(file.error());
  co_return QStringLiteral("MIDI score permission token: %1. File: %2. Call synthesizer import_authorized {token}; no "
                           "path is needed.")
      .arg(file->token.toString(QUuid::WithoutBraces).toUpper(), file->url.fileName());
}

QCoro::Task<AIControlReply> importAuthorizedMIDIScore(AppModel& model, AIControlArguments arguments) {
  const auto file = redeemMediaToken(arguments);
  if (!file) co_return std::unexpected(file.error());
  // The model is held by reference and may be destroyed while the file is read; the guarded
  // pointer then turns null.
  const QPointer<AppModel> owner(&model);
  const std::filesystem::path path = file->url.toLocalFile().toStdString();
  // The path is captured by value, so the pool thread does not depend on this coroutine's local
  // variable.
  ThreadPoolWork<AIAppControlResult<AIImportedMIDIScore>> reading{[path] { return readMIDIScoreFile(path); }};
  auto imported = co_await reading;
  if (!imported) co_return std::unexpected(imported.error());
  if (!owner || !owner->synthesizer()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Synthesizer is not available")));
  }
  owner->synthesizer()->setAIScore(std::move(imported->score));
  co_return QStringLiteral("Imported MIDI score without starting playback. ") + imported->summary;
}

}  // namespace Orvanta
