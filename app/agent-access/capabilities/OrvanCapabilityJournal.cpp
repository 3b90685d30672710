/*
 * Keeps the jobs and the control state in two JSON files under a folder lock, and checks what it
 * reads back before using it. Loading takes the lock, reads a file, then decodes and checks it;
 * contents that fail are moved aside and an empty value is returned. Saving encodes, skips content
 * equal to the last saved copy, and replaces the file through a pending one. The queued path
 * shares a failure flag and a count of queued work with the writer thread, and one failed queued
 * write stops all later staging.
 */
#include "app/agent-access/capabilities/OrvanCapabilityJournal.h"
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanCapabilityPlans.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

Q_LOGGING_CATEGORY(capabilityJournalLog, "orvanta.capability")

constexpr std::int64_t sequenceLimit = 9'000'000'000'000'000;
// In UTF-8 bytes, the same bound capabilityErrorMessage cuts to. Raising that one alone would let
// a message be saved that fails the whole ledger at the next load.
constexpr std::size_t errorMessageLimit = 2048;

std::unexpected<OrvanCapabilityError> storage() {
  return std::unexpected<OrvanCapabilityError>(OrvanCapabilityJournal::storageFailure());
}

std::unexpected<OrvanCapabilityError> decodingFailure(const KestrelwoodCore::DecodingError& error) {
  return std::unexpected<OrvanCapabilityError>(OrvanSystemError{error.message()});
}

// Pairs records with plan steps by position and allows an output exactly when the step succeeded:
// success without one and an output in any other state are both refused.
OrvanCapabilityResult<void> checkStepRecords(const OrvanCapabilityJob& job) {
  // Comes first because the loop uses one index for both lists.
  if (job.steps.size() != job.plan.steps.size()) return storage();
  for (std::size_t index = 0; index < job.steps.size(); ++index) {
    const auto& record = job.steps[index];
    if (record.id != job.plan.steps[index].id) return storage();
    if (!record.output && record.state == OrvanCapabilityState::succeeded) return storage();
    if (record.output) {
      // The plan's step names the capability, so the output is checked against what was planned.
      if (auto valid = OrvanCapabilities::validateResult(*record.output, job.plan.steps[index].capability); !valid) {
        return std::unexpected(valid.error());
      }
      if (record.state != OrvanCapabilityState::succeeded) return storage();
    }
    if (record.error && record.error->message.size() > errorMessageLimit) return storage();
  }
  return {};
}

OrvanCapabilityResult<void> checkWatch(const OrvanCapabilityWatch& watch) {
  const auto definition = OrvanCapabilities::definition(watch.capability);
  if (!definition) return std::unexpected(definition.error());
  // Needs the definition found above, so an unknown capability is reported before any fault in the
  // inputs.
  if (auto inputs = OrvanCapabilities::validateInputs(**definition, watch.inputs); !inputs) return inputs;
  if (!(*definition)->isWatchable()) return storage();
  // Both ends are allowed: 60 and 86400 pass, 59 does not. The finite test is needed because NaN
  // compares false with both bounds and would slip through.
  if (!std::isfinite(watch.interval) || watch.interval < 60 || watch.interval > 86400) return storage();
  const double expires = KestrelwoodCore::secondsSinceReferenceDate(watch.expiresAt);
  const double due = KestrelwoodCore::secondsSinceReferenceDate(watch.nextDue);
  // The dates need only be finite. A watch whose expiry has passed still loads, since no clock is
  // read here.
  if (!std::isfinite(expires) || !std::isfinite(due)) return storage();
  if (!isValidCapabilityIdentifier(watch.owner) || watch.failures > 3) return storage();
  if (watch.output) return OrvanCapabilities::validateResult(*watch.output, watch.capability);
  return {};
}

// The ledger as stored, or why no runtime could have written it.
OrvanCapabilityResult<std::vector<OrvanCapabilityJob>> decodeLedger(const std::string& bytes) {
  // A larger file arrives as 2,097,153 bytes, cut off by readFile, and is refused before that
  // partial text is parsed.
  if (bytes.size() > OrvanCapabilityJournal::jobsByteLimit) return storage();
  const auto json = decodeAIJSONObject(bytes);
  if (!json) return decodingFailure(json.error());
  if (!json->contains("version") || !(*json)["version"].is_number_integer()) {
    return decodingFailure(KestrelwoodCore::keyNotFound("version"));
  }
  if (!json->contains("jobs") || !(*json)["jobs"].is_array())
    return decodingFailure(KestrelwoodCore::keyNotFound("jobs"));
  std::vector<OrvanCapabilityJob> jobs;
  for (const auto& element : (*json)["jobs"]) {
    auto job = decodeCapabilityJob(element);
    if (!job) return decodingFailure(job.error());
    jobs.push_back(std::move(*job));
  }
  const auto version = (*json)["version"].get<std::int64_t>();
  // Version 1 is still read although encodeJobs writes 2. Such a file keeps its old number until
  // the jobs change, because equal jobs are not written again. Eight jobs pass, nine fail the
  // ledger.
  if ((version != 1 && version != 2) || jobs.size() > 8) return storage();
  std::set<UUID> ids;
  std::set<std::string> requests;
  for (const auto& job : jobs) {
    if (!ids.insert(job.id).second) return storage();
    // Request ids need to be unique per owner only: owner "a" with request "1" gives "a:1", which
    // does not clash with "b:1", but a second "a:1" fails the ledger.
    if (!requests.insert(jobOwner(job) + ":" + job.plan.requestID).second) return storage();
  }
  // One bad job fails the whole ledger, unlike a bad event in the control file, which is dropped
  // alone.
  for (const auto& job : jobs) {
    if (auto valid = validate(job.plan); !valid) return std::unexpected(valid.error());
    if (!isValidCapabilityIdentifier(jobOwner(job))) return storage();
    if (auto records = checkStepRecords(job); !records) return std::unexpected(records.error());
  }
  return jobs;
}

// An event is a hint that a client refreshes from the states: one that does
// not decode or check is dropped (counted in `dropped`) and the rest stay.
bool isSoundEvent(const OrvanCapabilityEvent& event, std::int64_t sequence) {
  // The stored sequence is the highest number an event may carry: with 12 stored, event 12 passes
  // and 13 does not, and with 0 stored no event passes. The kind and state limits count bytes.
  return event.sequence >= 1 && event.sequence <= sequence && event.kind.size() <= 40 && event.state.size() <= 100 &&
         isValidCapabilityIdentifier(event.owner);
}

// A bad header, watch or count fails the whole file, while bad events are left out one at a time.
// The count in `dropped` is added to and not reset, so the caller starts it at zero.
OrvanCapabilityResult<OrvanCapabilityJournal::Control> decodeControl(const std::string& bytes, int& dropped) {
  if (bytes.size() > OrvanCapabilityJournal::controlByteLimit) return storage();
  const auto json = decodeAIJSONObject(bytes);
  if (!json) return decodingFailure(json.error());
  OrvanCapabilityJournal::Control control;
  for (const auto* key : {"version", "sequence"}) {
    if (!json->contains(key) || !(*json)[key].is_number_integer()) {
      // A key of the wrong type is reported the same way as a missing one.
      return decodingFailure(KestrelwoodCore::keyNotFound(key));
    }
  }
  for (const auto* key : {"watches", "events"}) {
    if (!json->contains(key) || !(*json)[key].is_array()) return decodingFailure(KestrelwoodCore::keyNotFound(key));
  }
  control.version = (*json)["version"].get<std::int64_t>();
  control.sequence = (*json)["sequence"].get<std::int64_t>();
  for (const auto& element : (*json)["watches"]) {
    auto watch = decodeCapabilityWatch(element);
    if (!watch) return decodingFailure(watch.error());
    control.watches.push_back(std::move(*watch));
  }
  // The event count is taken from the raw array, so 65 events fail the file even if some of them
  // would have been dropped below.
  if (control.version != 2 || control.watches.size() > 4 || (*json)["events"].size() > 64) return storage();
  // Must come before the events are read, because each one is measured against this sequence.
  if (control.sequence < 0 || control.sequence > sequenceLimit) return storage();
  for (const auto& element : (*json)["events"]) {
    auto event = decodeCapabilityEvent(element);
    if (!event || !isSoundEvent(*event, control.sequence)) {
      ++dropped;
      continue;
    }
    control.events.push_back(std::move(*event));
  }
  std::set<UUID> watchIDs;
  for (const auto& watch : control.watches) {
    if (!watchIDs.insert(watch.id).second) return storage();
  }
  for (const auto& watch : control.watches) {
    if (auto valid = checkWatch(watch); !valid) return std::unexpected(valid.error());
  }
  return control;
}

OrvanCapabilityResult<fs::path> setAside(const fs::path& file) {
  auto aside = KestrelwoodCore::moveAsideAsCorrupt(file);
  if (!aside) return storage();
  return std::move(*aside);
}

}  // namespace

// One value serves for refused contents, failed file calls and a journal stopped by an earlier
// failed write, so its code alone does not tell them apart.
OrvanCapabilityFailure OrvanCapabilityJournal::storageFailure() {
  return {"storage_failure", "Capability journal could not be safely read or saved. No automatic replay is allowed."};
}

// Writes the four members decodeControl requires. Their order here does not reach the file, since
// encodeControl sorts the keys.
AIJSONValue encodeJSON(const OrvanCapabilityJournal::Control& control) {
  AIJSONValue json = AIJSONValue::object();
  json["version"] = control.version;
  AIJSONValue watches = AIJSONValue::array();
  for (const auto& watch : control.watches) watches.push_back(encodeJSON(watch));
  json["watches"] = std::move(watches);
  AIJSONValue events = AIJSONValue::array();
  for (const auto& event : control.events) events.push_back(encodeJSON(event));
  json["events"] = std::move(events);
  json["sequence"] = control.sequence;
  return json;
}

// The path is normalised as text only and no link is resolved, so prepare can still find links in
// it.
OrvanCapabilityJournal::OrvanCapabilityJournal(fs::path directory) : directory_(directory.lexically_normal()) {}

OrvanCapabilityJournal::~OrvanCapabilityJournal() {
  // Queued writes finish while the lock is still held.
  writer_.waitForDone();
  // Closing the descriptor gives up the lock. The file runtime.lock stays in the folder, so its
  // presence alone does not mean the journal is in use.
  if (lockFD_ >= 0) ::close(lockFD_);
}

// Called at the start of every load, save and stage, so it must bear repeating: an existing folder
// is accepted and a lock already held ends the call early.
OrvanCapabilityResult<void> OrvanCapabilityJournal::prepare() {
  // Checked before any folder is made, so that none is created through a link found here.
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(directory_)) {
    return capabilityFailure("storage_path", "Capability storage cannot use symbolic links.");
  }
  if (auto made = KestrelwoodCore::createDirectories(directory_.parent_path()); !made) {
    return PrivateEndpointFiles::errnoFailure(made.error().value(), directory_);
  }
  // EEXIST also comes back when the path is a plain file; opening the lock inside it then fails
  // and gives the storage failure. The mode applies only to a folder made by this call.
  if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
    return PrivateEndpointFiles::errnoFailure(errno, directory_);
  }
  // flock belongs to one opening of the file. Opening and locking it again here would clash with
  // this object's own lock and answer "runtime_in_use".
  if (lockFD_ >= 0) return {};
  const fs::path lock = directory_ / "runtime.lock";
  const int descriptor = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return storage();
  // LOCK_NB makes a held lock fail at once, where a plain request would wait until the other
  // runtime ended.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return capabilityFailure("runtime_in_use", "Another runtime owns this job journal.");
  }
  // Stored only once the lock is taken, so a value of zero or more means the lock is held.
  lockFD_ = descriptor;
  return {};
}

// Static, so the writer thread can call it without touching the journal's fields. The name "jobs"
// goes through ".jobs.pending" to "jobs.json".
OrvanCapabilityResult<void> OrvanCapabilityJournal::write(const fs::path& directory, const std::string& bytes,
                                                          const std::string& name) {
  const fs::path pending = directory / ("." + name + ".pending");
  const fs::path target = directory / (name + ".json");
  // A pending file left by an interrupted save would make the O_EXCL open below fail, so it is
  // removed first. Usually there is none, which is the ENOENT case.
  if (::unlink(pending.c_str()) != 0 && errno != ENOENT) return storage();
  PrivateEndpointFiles::FileDescriptor file{
      ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (file.value < 0) return storage();
  // Removes the pending file on every early return. After the rename that name is gone and the
  // unlink does nothing.
  struct Cleanup {
    const fs::path& path;
    ~Cleanup() { ::unlink(path.c_str()); }
  } cleanup{pending};
  std::size_t written = 0;
  // A call may take fewer bytes than asked: if 3,000 of 5,000 are written, the next call starts at
  // byte 3,000 with 2,000 left. A call interrupted by a signal is simply repeated.
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.value, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return PrivateEndpointFiles::errnoFailure(errno, pending);
    written += static_cast<std::size_t>(count);
  }
  // The contents must reach the disk before the rename. The other way round, a crash could leave
  // the target name on unfinished data.
  if (::fsync(file.value) != 0) return PrivateEndpointFiles::errnoFailure(errno, pending);
  if (::rename(pending.c_str(), target.c_str()) != 0) return storage();
  PrivateEndpointFiles::FileDescriptor folder{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // Syncing the folder makes the rename itself last. A failure here is reported although the new
  // file is already in place; saveJobs and saveControl then keep their older saved copy, so the
  // same content is written again on the next try.
  if (folder.value < 0 || ::fsync(folder.value) != 0) return storage();
  return {};
}

// Three outcomes: an error for a file that cannot be read, an empty optional for one that does not
// exist, and otherwise the bytes, which may be none at all.
OrvanCapabilityResult<std::optional<std::string>> OrvanCapabilityJournal::readFile(const std::string& name,
                                                                                   std::size_t limit) {
  const fs::path path = directory_ / (name + ".json");
  // O_NONBLOCK keeps the open from waiting if the name belongs to a pipe with no writer; the
  // regular-file test below then refuses it.
  PrivateEndpointFiles::FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (file.value < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return storage();
  }
  struct stat status {};
  if (::fstat(file.value, &status) != 0 || !S_ISREG(status.st_mode)) return storage();
  // An oversized file comes back one byte over the limit: damaged, not unreadable.
  auto bytes = PrivateEndpointFiles::readUpTo(file.value, limit, path);
  if (!bytes) return std::unexpected(bytes.error());
  return std::optional<std::string>{std::move(*bytes)};
}

OrvanCapabilityResult<void> OrvanCapabilityJournal::setAsideDamaged(const std::string& name,
                                                                    const OrvanCapabilityError& reason) {
  // A file no runtime could have written would refuse every request until
  // someone removed it: it is kept for inspection and the journal starts afresh.
  const auto aside = setAside(directory_ / (name + ".json"));
  // If the move fails, the load fails too. Starting empty with the damaged file still in place
  // would let the next save replace it.
  if (!aside) return std::unexpected(aside.error());
  const std::string note = "damaged capability journal file moved to " + aside->string() + " (" + describe(reason) +
                           "); starting a fresh one";
  qCWarning(capabilityJournalLog).noquote() << note.c_str();
  return {};
}

// A missing file and a damaged one both give an empty list without setting savedJobs_. On a new
// journal the next save therefore writes the file even when the list is still empty.
OrvanCapabilityResult<std::vector<OrvanCapabilityJob>> OrvanCapabilityJournal::loadJobs() {
  if (auto prepared = prepare(); !prepared) return std::unexpected(prepared.error());
  auto bytes = readFile("jobs", jobsByteLimit);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::vector<OrvanCapabilityJob>{};
  auto jobs = decodeLedger(**bytes);
  if (!jobs) {
    if (auto kept = setAsideDamaged("jobs", jobs.error()); !kept) return std::unexpected(kept.error());
    return std::vector<OrvanCapabilityJob>{};
  }
  savedJobs_ = *jobs;
  return jobs;
}

OrvanCapabilityResult<std::optional<std::string>> OrvanCapabilityJournal::encodeJobs(
    const std::vector<OrvanCapabilityJob>& jobs) {
  // An empty optional means there is nothing to write, which callers must tell apart from an
  // error. Comparing the jobs themselves saves encoding them when nothing changed.
  if (savedJobs_ && *savedJobs_ == jobs) return std::optional<std::string>{};
  AIJSONValue ledger = AIJSONValue::object();
  ledger["version"] = 2;
  ledger["jobs"] = AIJSONValue::array();
  for (const auto& job : jobs) ledger["jobs"].push_back(encodeJSON(job));
  auto bytes = capabilityJSON(ledger);
  // The same cap decodeLedger applies, so a ledger that is too large is refused now, with the old
  // file intact, and not set aside at the next load.
  if (!bytes || bytes->size() > jobsByteLimit) return storage();
  return std::optional<std::string>{std::move(*bytes)};
}

OrvanCapabilityResult<void> OrvanCapabilityJournal::saveJobs(const std::vector<OrvanCapabilityJob>& jobs) {
  if (auto prepared = prepare(); !prepared) return prepared;
  const auto bytes = encodeJobs(jobs);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return {};
  if (auto written = write(directory_, **bytes, "jobs"); !written) return written;
  // Only after the write succeeded: a failed save leaves the old copy, so the same jobs still
  // count as changed next time.
  savedJobs_ = jobs;
  return {};
}

OrvanCapabilityResult<OrvanCapabilityJournal::Control> OrvanCapabilityJournal::loadControl() {
  if (auto prepared = prepare(); !prepared) return std::unexpected(prepared.error());
  auto bytes = readFile("control", controlByteLimit);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return Control{};
  int dropped = 0;
  auto control = decodeControl(**bytes, dropped);
  if (!control) {
    if (auto kept = setAsideDamaged("control", control.error()); !kept) return std::unexpected(kept.error());
    return Control{};
  }
  if (dropped > 0) {
    // The next save writes the file without them.
    qCWarning(capabilityJournalLog) << "dropped" << dropped << "damaged capability event(s) from the journal";
  } else {
    // The file's own bytes are kept, so a file with equal content but another layout differs from
    // the encoded form and is rewritten once by the next save.
    savedControl_ = std::move(**bytes);
  }
  return control;
}

// Compares encoded bytes where encodeJobs compares values; the sorted keys make equal control
// states give equal bytes.
OrvanCapabilityResult<std::optional<std::string>> OrvanCapabilityJournal::encodeControl(const Control& control) {
  auto bytes = capabilityJSON(encodeJSON(control), KestrelwoodCore::JSONKeyOrder::sorted);
  if (!bytes || bytes->size() > controlByteLimit) return storage();
  // An unset savedControl_ is unequal to every string, so the first save writes.
  if (savedControl_ == *bytes) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(*bytes)};
}

OrvanCapabilityResult<void> OrvanCapabilityJournal::saveControl(const Control& control) {
  if (auto prepared = prepare(); !prepared) return prepared;
  const auto bytes = encodeControl(control);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return {};
  if (auto written = write(directory_, **bytes, "control"); !written) return written;
  savedControl_ = **bytes;
  return {};
}

QCoro::Task<OrvanCapabilityResult<OrvanCapabilityJournal::Loaded>> OrvanCapabilityJournal::load(
    std::function<bool(std::vector<OrvanCapabilityJob>&)> recover) {
  using Result = OrvanCapabilityResult<Loaded>;
  // Counted as a queued write until the caller resumes, so a flush or an
  // idle check waits for it too, and a flush asked meanwhile resumes after it.
  const auto queued = queuedWrites_;
  ++*queued;
  ThreadPoolWork<Result> reading{[this, recover = std::move(recover)]() -> Result {
                                   // The jobs come first, and a failure there ends the work before
                                   // the control file is read or moved.
                                   auto jobs = loadJobs();
                                   if (!jobs) return std::unexpected(jobs.error());
                                   auto control = loadControl();
                                   if (!control) return std::unexpected(control.error());
                                   // saveJobs compares with the copy loadJobs has just kept, so a
                                   // true answer without a real change writes nothing to an intact
                                   // ledger. If this save fails, the whole load fails.
                                   if (recover(*jobs)) {
                                     if (auto saved = saveJobs(*jobs); !saved) return std::unexpected(saved.error());
                                   }
                                   return Loaded{std::move(*jobs), std::move(*control)};
                                 },
                                 std::make_shared<std::optional<Result>>(), &writer_};
  auto loaded = co_await reading;
  --*queued;
  co_return loaded;
}

OrvanCapabilityResult<void> OrvanCapabilityJournal::stage(const std::vector<OrvanCapabilityJob>& jobs,
                                                          const Control& control, QObject* context,
                                                          std::function<void()> failed) {
  // The flag is never lowered, so one failed queued write ends staging for the life of this
  // journal. saveJobs and saveControl do not look at it.
  if (writeFailed_->load()) return storage();
  if (auto prepared = prepare(); !prepared) return prepared;
  // Both files are encoded before any field changes, so a control state over its cap leaves the
  // jobs unstaged as well.
  auto jobBytes = encodeJobs(jobs);
  if (!jobBytes) return std::unexpected(jobBytes.error());
  auto controlBytes = encodeControl(control);
  if (!controlBytes) return std::unexpected(controlBytes.error());
  // With only one of the two changed, the task below writes that file alone.
  if (!*jobBytes && !*controlBytes) return {};
  // Taken as saved now: the next stage compares against what is queued.
  if (*jobBytes) savedJobs_ = jobs;
  if (*controlBytes) savedControl_ = **controlBytes;
  ++*queuedWrites_;
  // The task carries its own copies of the path and bytes and shares the flag and count, so later
  // changes on the runtime's thread do not reach it.
  writer_.start([directory = directory_, jobBytes = std::move(*jobBytes), controlBytes = std::move(*controlBytes),
                 failedFlag = writeFailed_, queued = queuedWrites_, context = QPointer<QObject>(context),
                 failed = std::move(failed)] {
    // After a failed write the later ones are dropped.
    OrvanCapabilityResult<void> written;
    if (failedFlag->load()) written = storage();
    // Jobs go before control, and a failed jobs write skips the control file of the same stage.
    if (written && jobBytes) written = write(directory, *jobBytes, "jobs");
    if (written && controlBytes) written = write(directory, *controlBytes, "control");
    // exchange returns the earlier value, so only the first failure is logged and reported; tasks
    // that find the flag already raised end quietly.
    if (!written && !failedFlag->exchange(true)) {
      qCWarning(capabilityJournalLog).noquote() << describe(written.error()).c_str();
      // The call is queued to the context's thread and does not run on the writer. If the context
      // is already gone, the QPointer is null and nobody is told.
      if (context) QMetaObject::invokeMethod(context, failed, Qt::QueuedConnection);
    }
    // Counted down last, so a flush that finds none queued finds the failure too.
    --*queued;
  });
  return {};
}

QCoro::Task<OrvanCapabilityResult<void>> OrvanCapabilityJournal::flush() {
  // Without an event loop to resume on, the wait is in place.
  if (QCoreApplication::instance() == nullptr) writer_.waitForDone();
  // Nothing queued: answered at once, with no round trip through the writer.
  if (*queuedWrites_ == 0) {
    // An earlier failure is still answered here, so every flush after it fails even with nothing
    // queued.
    if (writeFailed_->load()) co_return storage();
    co_return OrvanCapabilityResult<void>{};
  }
  // The writer runs its tasks in order, so this one starts after everything queued before it and
  // reads the flag with those results in.
  ThreadPoolWork<bool> drained{[failedFlag = writeFailed_] { return failedFlag->load(); },
                               std::make_shared<std::optional<bool>>(), &writer_};
  // Counted through a shared count: the journal may be gone when the wait ends.
  const auto waiting = flushesWaiting_;
  ++*waiting;
  const bool failed = co_await drained;
  --*waiting;
  if (failed) co_return storage();
  co_return OrvanCapabilityResult<void>{};
}

}  // namespace Orvanta
