#pragma once
// The one transfer every request a created module's recipe names goes
// through: connections, tracker and explorer reads. One HTTPS request, at
// most two in flight in the whole application, no redirect, cookie, cache,
// proxy, .netrc or HTTP authentication; a JSON body of at most 256 KiB in
// memory or an MP3 of at most 64 MiB streamed into a private file.
//
// libcurl rather than Qt's network access: a read of a vetted host must
// connect only to the addresses it was vetted with (`pinnedAddresses`), so a
// rebinding answer of the resolver never reaches a socket.
//
// Thread: `run` on the main thread. Each request runs on a worker thread of
// its own; its result is handed back on the main thread. A stop of the
// caller's token, from any thread, ends the transfer at once.
// Failures: ModuleConnectionFailure (the fixed messages below, the
// platform's text, or a cancellation).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/ModuleCreatorError.h"

namespace Orvanta {

struct ModuleConnectionFailure {
  enum class Kind {
    invalid,    // a rule of the transfer or its callers: `message` is shown as it stands
    cancelled,  // the caller stopped it
    platform,   // network, TLS, time-out or file error: `message` is the platform's
  };
  Kind kind = Kind::platform;
  QString message;

  static ModuleConnectionFailure invalid(QString text) { return {Kind::invalid, std::move(text)}; }
  static ModuleConnectionFailure cancelled() { return {Kind::cancelled, QStringLiteral("The request was cancelled.")}; }
  static ModuleConnectionFailure platform(QString text) { return {Kind::platform, std::move(text)}; }
  static ModuleConnectionFailure from(ModuleCreatorError error) {
    return error.isCancellation() ? cancelled() : invalid(std::move(error.message));
  }
  bool isCancellation() const { return kind == Kind::cancelled; }
  friend bool operator==(const ModuleConnectionFailure&, const ModuleConnectionFailure&) = default;
};

struct ModuleConnectionRequest {
  QUrl url;  // https only
  QByteArray method = "GET";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // The host's vetted addresses ("203.0.113.7", "2001:db8::7"): the transfer
  // connects to these alone, keeping the host name for SNI and Host. Empty:
  // the system resolver's answer, as it comes.
  QStringList pinnedAddresses;
};

enum class ModuleTransferBody { json, audio };

// The JSON body (empty for a 204), or the MP3 file, which then belongs to
// the caller.
struct ModuleConnectionOutput {
  ModuleTransferBody kind = ModuleTransferBody::json;
  QByteArray json;
  std::filesystem::path audioFile;
};

namespace ModuleConnectionTransfer {

inline constexpr std::int64_t jsonLimitBytes = 262'144;
inline constexpr std::int64_t audioLimitBytes = 67'108'864;
inline constexpr int maximumInFlight = 2;
// One rule for every request: no byte for 30 s ends it, and so does the
// whole exchange passing 30 s (JSON) or 180 s (audio).
inline constexpr long idleTimeoutSeconds = 30;
inline constexpr long jsonTimeoutSeconds = 30;
inline constexpr long audioTimeoutSeconds = 180;

inline constexpr const char* budgetMessage = "Two module requests are already running. Try again after they finish.";
inline constexpr const char* redirectMessage = "Redirect blocked. Configure the final HTTPS endpoint.";
inline constexpr const char* statusMessage = "The server returned an error or an oversized response.";
inline constexpr const char* jsonTypeMessage = "The endpoint must return JSON.";
inline constexpr const char* audioTypeMessage = "The endpoint must return an MP3 file.";
inline constexpr const char* audioFileMessage = "Cannot prepare audio playback.";
inline constexpr const char* limitMessage = "Response exceeds the module download limit.";
inline constexpr const char* emptyAudioMessage = "Empty audio response.";

QCoro::Task<std::expected<ModuleConnectionOutput, ModuleConnectionFailure>> run(ModuleTransferBody body,
                                                                               ModuleConnectionRequest request,
                                                                               std::stop_token stop = {});

// Requests in flight now.
int activeCount();

// At the application's exit, before its static state goes: cancels every
// transfer and joins its worker, waiting at most `bound`. A cancelled
// transfer resumes its caller through the event loop, and no more once the
// application object is gone. False when a worker was still inside the
// network library at the bound (it is then left to the process's end).
bool stopAll(std::chrono::milliseconds bound);

// The per-user folder (0700) of downloaded MP3s: under $XDG_RUNTIME_DIR,
// else the temporary folder with the user's id in its name. Made on first
// use; none when it cannot be made safely.
std::optional<std::filesystem::path> audioFolder();

// "orvanta-module-<UUID>.mp3": the name of every downloaded MP3.
bool isAudioFileName(const std::string& name);

// The certificate authorities a transfer trusts: the system's store, or the
// file SSL_CERT_FILE names; a test may set a file of its own (empty: back
// to the default).
void setCertificateAuthorityFile(std::filesystem::path file);

}  // namespace ModuleConnectionTransfer

}  // namespace Orvanta
