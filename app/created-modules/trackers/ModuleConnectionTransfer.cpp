/*
 * Performs HTTPS requests with libcurl on worker threads and returns the outcome to a coroutine.
 * run takes a place in the budget and awaits a TransferAwaiter, which starts a thread for a
 * Worker. That worker checks the headers, collects the body in memory or in a private file, and
 * reports through TransferState::finish. A stop request or stopAll reports through the same
 * function, and the first report wins. finish takes the state's lock itself, so it must be called
 * with that lock released. stopAll ends what is running and joins the threads.
 */
#include "app/created-modules/trackers/ModuleConnectionTransfer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <coroutine>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta::ModuleConnectionTransfer {

namespace {

// libcurl and the two dozen libraries under it cost every start about ten
// milliseconds of the loader's time: the first transfer loads it, on its worker.
#define ORVANTA_CURL_FUNCTIONS(X) \
  X(curl_global_init)             \
  X(curl_easy_init)               \
  X(curl_easy_setopt)             \
  X(curl_easy_perform)            \
  X(curl_easy_cleanup)            \
  X(curl_easy_strerror)           \
  X(curl_slist_append)            \
  X(curl_slist_free_all)

ORVANTA_RUNTIME_FUNCTIONS(CurlFunctions, loadCurl, "libcurl.so.4", ORVANTA_CURL_FUNCTIONS)

// The loaded library, its global state made once; null where it is missing.
const CurlFunctions* curlLibrary() {
  // The static is initialised once even when several workers arrive together; the others wait for
  // it. A failed load is remembered as null and is not tried again.
  static const CurlFunctions* const loaded = []() -> const CurlFunctions* {
    const CurlFunctions* curl = loadCurl();
    return curl && curl->curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? curl : nullptr;
  }();
  return loaded;
}

using TransferResult = std::expected<ModuleConnectionOutput, ModuleConnectionFailure>;

// Guards the number of runs between being admitted and having their outcome. Such a run may have
// no worker yet, or one that is still winding down.
std::mutex budgetLock;
int budgetActive = 0;

// The path can be set on one thread while workers read it, so each transfer takes its own copy
// under this lock.
std::mutex authorityLock;
std::filesystem::path authorityFile;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Everything one transfer shares between its worker, the caller's stop and
// the main thread. Every field below `lock` is guarded by it.
struct TransferState {
  // Kind and limit are written before the worker thread exists and are not changed afterwards, so
  // they are read without the lock.
  ModuleTransferBody kind = ModuleTransferBody::json;
  std::int64_t limit = jsonLimitBytes;

  std::mutex lock;
  // Set just before the cancelling failure is reported. Checks look at both flags, so a stop is
  // noticed even between these two steps.
  bool cancelled = false;
  bool finished = false;
  std::optional<TransferResult> result;
  std::coroutine_handle<> waiting;
  QPointer<QObject> context;
  // Set when `context` was the application: once it is gone, nobody waits.
  bool onEventLoop = false;
  QByteArray buffer;
  std::int64_t count = 0;
  int file = -1;
  std::optional<std::filesystem::path> temporary;
  // The worker reads it in every callback to end curl's loop.
  std::atomic<bool> stopped{false};

  // Completes the transfer once; a later result is dropped.
  void finish(TransferResult outcome) {
    std::coroutine_handle<> resume;
    QPointer<QObject> target;
    bool onEventLoop = false;
    {
      std::lock_guard guard(lock);
      // A worker often reports an error of its own after a stop has ended the transfer; that late
      // report ends here.
      if (finished) return;
      finished = true;
      stopped = true;
      // The file is closed before the result is published, so the receiver of the path gets a file
      // nobody is still writing.
      if (file >= 0) ::close(file);
      file = -1;
      // A failure deletes the partial download. On success the file stays, and deleting it becomes
      // the caller's task.
      if (!outcome && temporary) {
        std::error_code ignored;
        std::filesystem::remove(*temporary, ignored);
        temporary.reset();
      }
      result = std::move(outcome);
      resume = waiting;
      target = context;
      onEventLoop = this->onEventLoop;
    }
    // Resuming happens outside the lock, because await_resume takes the same lock and would
    // otherwise block on a direct resume.
    if (!resume) return;
    if (target) {
      // Queued, so the coroutine continues in the application object's thread and not inside the
      // worker or the stop callback.
      QMetaObject::invokeMethod(target, [resume] { resume.resume(); }, Qt::QueuedConnection);
    } else if (!onEventLoop) {
      // Reached when there was no application object at the start: the coroutine then continues on
      // the thread that finished the transfer. If the application existed and is gone, nothing is
      // resumed.
      resume.resume();
    }
  }

  void fail(ModuleConnectionFailure failure) { finish(std::unexpected(std::move(failure))); }
};

// Every worker thread, so that the exit can stop and join them. Never
// destroyed: a worker left past the exit's bound still marks its entry.
struct WorkerThreads {
  struct Entry {
    std::shared_ptr<TransferState> state;
    std::thread thread;
    bool done = false;
  };
  std::mutex lock;
  std::condition_variable ended;
  // A list, because each worker keeps a pointer to its entry's `done` flag, which must not move
  // when other entries are added or erased.
  std::list<Entry> entries;

  // Joins the workers that have ended; called with `lock` held.
  void reap() {
    for (auto entry = entries.begin(); entry != entries.end();) {
      if (!entry->done) {
        ++entry;
        continue;
      }
      // `done` is set under the lock held here, so the worker has already left its last locked
      // section and the join waits just for the thread to exit.
      entry->thread.join();
      entry = entries.erase(entry);
    }
  }
};

WorkerThreads& workerThreads() {
  static auto* threads = new WorkerThreads;
  return *threads;
}

// The response as its header lines describe it, reset by every status line.
struct ResponseHead {
  long status = 0;
  std::optional<std::int64_t> length;
  std::string type;
  bool location = false;
};

std::string lowered(std::string_view text) {
  std::string out(text);
  // The cast is needed because tolower is undefined for negative values, which a plain char above
  // 0x7F can have.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Line ends are cut from the back, so the "\r\n" that closes the headers becomes empty and is
  // recognised by onHeader.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The work of one transfer, used as the user pointer of the curl callbacks. Those run inside
// curl_easy_perform on the worker's thread, so head, accepted and pins need no lock; whatever a
// stop may also touch lives in the shared state.
struct Worker {
  std::shared_ptr<TransferState> state;
  ModuleConnectionRequest request;
  ResponseHead head;
  bool accepted = false;
  QList<QHostAddress> pins;

  // The response checks, before any body byte: redirect, status and
  // announced length, then the type; an audio body gets its file here. A
  // redirect is a 3xx that leads somewhere: 304 and a 3xx without Location
  // are answers of their own, errors here.
  std::optional<ModuleConnectionFailure> checkHead() {
    if (head.status >= 300 && head.status < 400 && head.status != 304 && head.location)
      return ModuleConnectionFailure::invalid(redirectMessage);
    // An announced length over the limit fails before a byte is read. A missing length passes
    // here, and onBody counts the real bytes.
    if (head.status < 200 || head.status > 299 || (head.length && *head.length > state->limit))
      return ModuleConnectionFailure::invalid(statusMessage);
    // Parameters are cut off before the comparison: "Application/JSON; charset=utf-8" becomes
    // "application/json".
    auto type = head.type.substr(0, head.type.find(';'));
    type = lowered(trimmed(type));
    if (state->kind == ModuleTransferBody::json) {
      // Structured types such as "application/problem+json" count as JSON; a bare "+json" is too
      // short and does not.
      const bool json = type == "application/json" || (type.size() > 5 && type.ends_with("+json"));
      // A 204 answer has no body, so it is accepted without a JSON type.
      if (!json && head.status != 204) return ModuleConnectionFailure::invalid(jsonTypeMessage);
      return std::nullopt;
    }
    if (type != "audio/mpeg" && type != "audio/mp3" && type != "application/octet-stream")
      return ModuleConnectionFailure::invalid(audioTypeMessage);
    const auto folder = audioFolder();
    // The lock covers both the check and the creation of the file. A stop therefore either comes
    // first and prevents the file, or comes later and finds its path to delete.
    std::lock_guard guard(state->lock);
    if (state->cancelled || state->finished) return ModuleConnectionFailure::cancelled();
    if (!folder) return ModuleConnectionFailure::invalid(audioFileMessage);
    const auto name = "orvanta-module-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".mp3";
    const auto path = *folder / name;
    // O_EXCL refuses a name that already exists, so an existing file is not overwritten, and mode
    // 0600 keeps the content to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ModuleConnectionFailure::invalid(audioFileMessage);
    state->file = fd;
    state->temporary = path;
    return std::nullopt;
  }

  // curl hands over one header line per call and aborts when the return value differs from the
  // byte count. The failure is recorded before returning 0, so the specific message wins over
  // curl's general write error.
  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& worker = *static_cast<Worker*>(user);
    const size_t bytes = size * count;
    if (worker.state->stopped) return 0;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
      worker.head = {};
      const auto space = line.find(' ');
      // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404 and
      // "HTTP/2 200" gives 200. Without a space the status stays 0, which checkHead refuses.
      if (space != std::string_view::npos) worker.head.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
      return bytes;
    }
    if (trimmed(line).empty()) {
      // Interim answers (100 Continue) end with a blank line of their own.
      if (worker.head.status >= 100 && worker.head.status < 200) return bytes;
      if (auto failure = worker.checkHead()) {
        worker.state->fail(std::move(*failure));
        return 0;
      }
      worker.accepted = true;
      return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    // Header names are case-insensitive, so they are compared in lower case.
    const auto name = lowered(trimmed(line.substr(0, colon)));
    const auto value = trimmed(line.substr(colon + 1));
    if (name == "content-length") {
      std::int64_t length = 0;
      const auto text = std::string(value);
      char* end = nullptr;
      errno = 0;
      length = std::strtoll(text.c_str(), &end, 10);
      // A length counts if the whole text is a non-negative number that fits. "12x" or an
      // overflowing value leaves it unset, and the limit is then enforced on the body alone.
      if (errno == 0 && end && *end == '\0' && !text.empty() && length >= 0) worker.head.length = length;
    } else if (name == "content-type") {
      worker.head.type = std::string(value);
    } else if (name == "location") {
      worker.head.location = true;
    }
    return bytes;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& worker = *static_cast<Worker*>(user);
    const size_t bytes = size * count;
    auto& state = *worker.state;
    std::unique_lock guard(state.lock);
    if (state.finished || !worker.accepted) return 0;
    // Bytes are counted before they are stored, so the chunk that crosses the limit reaches
    // neither the buffer nor the file.
    state.count += static_cast<std::int64_t>(bytes);
    if (state.count > state.limit) {
      // fail takes the same non-recursive lock, so it has to be released first.
      guard.unlock();
      state.fail(ModuleConnectionFailure::invalid(limitMessage));
      return 0;
    }
    if (state.kind == ModuleTransferBody::json) {
      state.buffer.append(data, static_cast<qsizetype>(bytes));
      return bytes;
    }
    size_t written = 0;
    // write may accept only part of the data. With 1,000 bytes and a first write of 600, the next
    // round starts at offset 600. An interrupted call is simply repeated.
    while (state.file >= 0 && written < bytes) {
      const auto n = ::write(state.file, data + written, bytes - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // errno is copied at once, since later calls may overwrite it.
        const int error = errno;
        guard.unlock();
        state.fail(ModuleConnectionFailure::platform(errnoText(error)));
        return 0;
      }
      written += static_cast<size_t>(n);
    }
    return bytes;
  }

  // A non-zero result aborts the transfer. This is how a stop gets through while no header or body
  // data arrives.
  static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Worker*>(user)->state->stopped ? 1 : 0;
  }

  // Only a vetted address gets a socket.
  static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto& worker = *static_cast<Worker*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || worker.state->stopped) return CURL_SOCKET_BAD;
    if (!worker.pins.isEmpty()) {
      const QHostAddress peer(reinterpret_cast<const sockaddr*>(&address->addr));
      bool allowed = false;
      // The strict comparison treats an IPv4 address and its IPv6-mapped form as different, so a
      // peer must match a pin in its own protocol.
      for (const auto& pin : worker.pins) allowed = allowed || pin.isEqual(peer, QHostAddress::StrictConversion);
      if (!allowed) return CURL_SOCKET_BAD;
    }
    // SOCK_CLOEXEC keeps the connection from being inherited by programs the application starts.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  void perform() {
    {
      // A stop can arrive before this thread gets going. The transfer then already has its result,
      // and no request is sent.
      std::lock_guard guard(state->lock);
      if (state->cancelled || state->finished) return;
    }
    const CurlFunctions* curl = curlLibrary();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl ? curl->curl_easy_init() : nullptr,
                                                             curl ? curl->curl_easy_cleanup : nullptr);
    if (!easy) {
      state->fail(ModuleConnectionFailure::platform(QStringLiteral("The network library could not start.")));
      return;
    }
    CURL* handle = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    const auto url = request.url.toString(QUrl::FullyEncoded).toStdString();
    curl->curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl->curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl->curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl->curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Redirects are not followed, so a 3xx reaches checkHead, which turns it into an error.
    curl->curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl->curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl->curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl->curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    // Without this, curl may use signals for timeouts, which does not work in a program with
    // several threads.
    curl->curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string authority;
    {
      std::lock_guard guard(authorityLock);
      authority = authorityFile.string();
    }
    // A file set through setCertificateAuthorityFile comes first, then SSL_CERT_FILE; with
    // neither, curl keeps its default.
    if (authority.empty()) {
      if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) authority = file;
    }
    if (!authority.empty()) curl->curl_easy_setopt(handle, CURLOPT_CAINFO, authority.c_str());
    const bool audio = state->kind == ModuleTransferBody::audio;
    curl->curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, idleTimeoutSeconds);
    // Together with the next option this ends a transfer that stays below one byte per second for
    // the idle time. CURLOPT_TIMEOUT caps the total duration as well, so a slow trickle cannot go
    // on without end.
    curl->curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl->curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, idleTimeoutSeconds);
    curl->curl_easy_setopt(handle, CURLOPT_TIMEOUT, audio ? audioTimeoutSeconds : jsonTimeoutSeconds);

    // A header name with nothing after the colon tells curl to leave that header out, so a POST
    // sends its body without waiting for "100 Continue".
    curl_slist* headers = curl->curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request.headers) {
      const auto line = (name + ": " + value).toStdString();
      headers = curl->curl_slist_append(headers, line.c_str());
    }
    // curl does not copy the list, so its owner has to live until the transfer has been performed.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl->curl_slist_free_all);
    curl->curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    const auto method = request.method.toUpper().toStdString();
    if (method == "POST") {
      // The size must be set before the copy: curl then copies exactly that many bytes, and a zero
      // byte in the body does not cut it short.
      curl->curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl->curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else if (method != "GET") {
      curl->curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
      if (!request.body.isEmpty()) {
        // Post fields would turn the request into a POST; the custom verb set above keeps the
        // method, for instance PUT.
        curl->curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl->curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body.constData());
      }
    }

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolve(nullptr, curl->curl_slist_free_all);
    if (!request.pinnedAddresses.isEmpty()) {
      // Builds curl's "host:port:address,address" form, with port 443 when the URL names none and
      // IPv6 literals in brackets.
      std::string entry = request.url.host(QUrl::FullyEncoded).toStdString() + ":" +
                          std::to_string(request.url.port(443)) + ":";
      bool first = true;
      for (const auto& text : request.pinnedAddresses) {
        const QHostAddress address(text);
        if (address.isNull()) continue;
        pins.append(address);
        const auto literal = address.toString().toStdString();
        entry += (first ? "" : ",") + (address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + literal + "]" : literal);
        first = false;
      }
      // If none of the given addresses can be parsed, the transfer fails instead of falling back
      // to a normal name lookup.
      if (pins.isEmpty()) {
        state->fail(ModuleConnectionFailure::platform(QStringLiteral("The host has no usable address.")));
        return;
      }
      // curl now connects to these addresses without asking DNS, and onOpenSocket checks the
      // actual peer against the same pins.
      resolve.reset(curl->curl_slist_append(nullptr, entry.c_str()));
      curl->curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
    }
    curl->curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &Worker::onOpenSocket);
    curl->curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    curl->curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
    curl->curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl->curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Worker::onBody);
    curl->curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // curl calls the progress function only when this option is 0, and cancelling an idle
    // connection depends on it.
    curl->curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl->curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Worker::onProgress);
    curl->curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);

    const CURLcode code = curl->curl_easy_perform(handle);
    if (code != CURLE_OK) {
      const QString text = QString::fromUtf8(*errorText ? errorText : curl->curl_easy_strerror(code));
      // After an abort by a callback the state usually has its result already, and this text is
      // dropped. It counts for failures curl found itself, such as a refused connection.
      state->fail(ModuleConnectionFailure::platform(text));
      return;
    }
    std::unique_lock guard(state->lock);
    if (state->kind == ModuleTransferBody::json) {
      ModuleConnectionOutput output{ModuleTransferBody::json, state->buffer, {}};
      guard.unlock();
      state->finish(std::move(output));
      return;
    }
    // No path means no audio file was opened, or a stop has already deleted it; in the second case
    // this failure is ignored.
    if (!state->temporary) {
      guard.unlock();
      state->fail(ModuleConnectionFailure::invalid(emptyAudioMessage));
      return;
    }
    ModuleConnectionOutput output{ModuleTransferBody::audio, {}, *state->temporary};
    guard.unlock();
    state->finish(std::move(output));
  }
};

// Suspends the caller until the worker or a stop has finished the transfer.
struct TransferAwaiter {
  std::shared_ptr<TransferState> state;
  ModuleConnectionRequest request;
  std::stop_token stop;
  std::shared_ptr<std::stop_callback<std::function<void()>>> onStop;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    {
      std::lock_guard guard(state->lock);
      // The handle has to be stored before the stop callback is registered. That callback runs at
      // once if the stop was already requested, and finish needs a coroutine to resume.
      state->waiting = waiting;
      state->context = QCoreApplication::instance();
      state->onEventLoop = state->context != nullptr;
    }
    std::weak_ptr<TransferState> weak = state;
    onStop = std::make_shared<std::stop_callback<std::function<void()>>>(stop, std::function<void()>([weak] {
                     const auto shared = weak.lock();
                     if (!shared) return;
                     {
                       std::lock_guard guard(shared->lock);
                       shared->cancelled = true;
                     }
                     shared->fail(ModuleConnectionFailure::cancelled());
                   }));
    auto& threads = workerThreads();
    // Held until the thread object is in its entry. A very quick worker waits for this lock before
    // it sets `done`, so reap cannot see a finished entry without its thread.
    std::lock_guard guard(threads.lock);
    threads.reap();
    auto& entry = threads.entries.emplace_back(WorkerThreads::Entry{state, {}, false});
    // The worker marks its own entry, which stays in place until it is joined.
    entry.thread = std::thread([worker = std::make_shared<Worker>(Worker{state, std::move(request), {}, false, {}}),
                                done = &entry.done] {
      worker->perform();
      auto& threads = workerThreads();
      std::lock_guard guard(threads.lock);
      *done = true;
      threads.ended.notify_all();
    });
  }
  TransferResult await_resume() {
    // Removing the callback waits for one that is running on another thread, so no stop is still
    // at work when the result is taken.
    onStop.reset();
    std::lock_guard guard(state->lock);
    return std::move(*state->result);
  }
};

}  // namespace

QCoro::Task<std::expected<ModuleConnectionOutput, ModuleConnectionFailure>> run(ModuleTransferBody body,
                                                                               ModuleConnectionRequest request,
                                                                               std::stop_token stop) {
  {
    std::lock_guard guard(budgetLock);
    // A run over the limit is refused at once and not queued, and it returns without having
    // changed the count.
    if (budgetActive >= maximumInFlight) co_return std::unexpected(ModuleConnectionFailure::invalid(budgetMessage));
    ++budgetActive;
  }
  std::optional<TransferResult> outcome;
  // An already stopped token skips the awaiter, so no thread is started, and the place in the
  // budget is still returned below.
  if (stop.stop_requested()) {
    outcome = std::unexpected(ModuleConnectionFailure::cancelled());
  } else {
    auto state = std::make_shared<TransferState>();
    state->kind = body;
    state->limit = body == ModuleTransferBody::audio ? audioLimitBytes : jsonLimitBytes;
    TransferAwaiter transfer{state, std::move(request), stop, nullptr};
    outcome = co_await transfer;
  }
  {
    std::lock_guard guard(budgetLock);
    // The place is returned once the outcome is known. After a cancellation the worker thread may
    // still be leaving curl at this point.
    --budgetActive;
  }
  co_return TransferResult(std::move(*outcome));
}

int activeCount() {
  std::lock_guard guard(budgetLock);
  return budgetActive;
}

bool stopAll(std::chrono::milliseconds bound) {
  auto& threads = workerThreads();
  std::vector<std::shared_ptr<TransferState>> states;
  {
    std::lock_guard guard(threads.lock);
    // The states are copied so that they can be failed without holding the list's lock, which each
    // worker needs in order to mark itself as done.
    for (const auto& entry : threads.entries) states.push_back(entry.state);
  }
  // The worker sees the stop in its next callback (about once a second while
  // a connection waits), and its result is then dropped.
  for (const auto& state : states) {
    {
      std::lock_guard guard(state->lock);
      state->cancelled = true;
    }
    state->fail(ModuleConnectionFailure::cancelled());
  }
  std::unique_lock guard(threads.lock);
  // Waiting releases the lock, so workers can mark their entries. When the bound passes, the
  // result is false and unfinished threads stay in the list without being joined.
  const bool allEnded = threads.ended.wait_for(guard, bound, [&] {
    return std::ranges::all_of(threads.entries, [](const auto& entry) { return entry.done; });
  });
  threads.reap();
  return allEnded;
}

std::optional<std::filesystem::path> audioFolder() {
  std::filesystem::path base;
  std::string name = "orvanta-module-audio";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    base = runtime;
  } else {
    base = std::filesystem::temp_directory_path();
    // The temporary directory is shared between users, so the name carries the user id; the
    // runtime directory belongs to one user and needs none.
    name += "-" + std::to_string(::getuid());
  }
  const auto folder = base / name;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // Someone else's folder, or a link to one, is never written into.
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link fails the directory test even if it leads
  // to a folder of the same user.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return std::nullopt;
  // An existing folder with wider rights is narrowed: 0755 differs from 0700 and is changed, and a
  // failed change refuses the folder.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

// Recognises the names checkHead creates. Prefix and suffix take 15 and 4 characters, so a
// 55-character name leaves the 36 of the UUID. A middle that does not parse, or the all-zero UUID,
// is refused.
bool isAudioFileName(const std::string& name) {
  static constexpr std::string_view prefix = "orvanta-module-", suffix = ".mp3";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const auto middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return !QUuid::fromString(QString::fromStdString(middle)).isNull();
}

// Affects transfers that have not yet read the path; running ones keep their copy. An empty path
// brings back the environment variable or curl's default.
void setCertificateAuthorityFile(std::filesystem::path file) {
  std::lock_guard guard(authorityLock);
  authorityFile = std::move(file);
}

}  // namespace Orvanta::ModuleConnectionTransfer
