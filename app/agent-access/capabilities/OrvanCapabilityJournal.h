#pragma once
// The runtime's durable memory in one folder: the retained jobs in
// "jobs.json", the subscriptions and recent events in "control.json"
// (sorted keys, so equal content gives equal bytes), and "runtime.lock",
// held with an exclusive lock so that one runtime uses the folder at a time.
// A file the runtime could not have written (undecodable, over its byte
// cap, failing a check) is renamed aside to "<name>.json.corrupt" (then
// ".corrupt-2", ..., never over an earlier copy) and that file starts empty;
// one that cannot be read at all (a link, not a regular file, no access) is
// left in place and refused. Every save is a synced pending file renamed
// over the target, then a synced folder. Nothing is ever replayed.
//
// Owner: the runtime. Thread: the runtime's; loadJobs, loadControl and the
// saves are blocking file calls, load, stage and flush leave the reads,
// writes and fsyncs to one serial writer thread, in the order asked. Failures are OrvanCapabilityError values; a
// failed call changes no field (a lock taken stays taken).
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"
#include "app/platform/threads/SerialPool.h"

namespace Orvanta {

class OrvanCapabilityJournal {
 public:
  struct Control {
    std::int64_t version = 2;
    std::vector<OrvanCapabilityWatch> watches;
    std::vector<OrvanCapabilityEvent> events;
    std::int64_t sequence = 0;
    friend bool operator==(const Control&, const Control&) = default;
  };

  static constexpr std::size_t jobsByteLimit = 2097152;
  static constexpr std::size_t controlByteLimit = 262144;

  explicit OrvanCapabilityJournal(std::filesystem::path directory);
  ~OrvanCapabilityJournal();  // closes the lock
  OrvanCapabilityJournal(const OrvanCapabilityJournal&) = delete;
  OrvanCapabilityJournal& operator=(const OrvanCapabilityJournal&) = delete;

  OrvanCapabilityResult<void> prepare();
  OrvanCapabilityResult<std::vector<OrvanCapabilityJob>> loadJobs();
  OrvanCapabilityResult<void> saveJobs(const std::vector<OrvanCapabilityJob>& jobs);
  OrvanCapabilityResult<Control> loadControl();
  OrvanCapabilityResult<void> saveControl(const Control& control);
  struct Loaded {
    std::vector<OrvanCapabilityJob> jobs;
    Control control;
  };
  // Both files read on the writer, then `recover` (run there, on the jobs
  // alone) and, when it changed them, their save, before any later write.
  // Nothing else may use the journal until it resumes.
  QCoro::Task<OrvanCapabilityResult<Loaded>> load(std::function<bool(std::vector<OrvanCapabilityJob>&)> recover);
  // Encodes both files now and queues their writes; refused (nothing queued)
  // when either is over its cap or an earlier queued write failed. A write
  // that fails on the writer calls failed on context's thread and every
  // later queued write is dropped.
  OrvanCapabilityResult<void> stage(const std::vector<OrvanCapabilityJob>& jobs, const Control& control,
                                    QObject* context, std::function<void()> failed);
  // Resumes once every write staged before it is on disk (or has failed).
  QCoro::Task<OrvanCapabilityResult<void>> flush();
  // No write queued and no flush waiting for the writer.
  bool idle() const { return *queuedWrites_ == 0 && *flushesWaiting_ == 0; }

  const std::filesystem::path& directory() const { return directory_; }
  static OrvanCapabilityFailure storageFailure();

 private:
  static OrvanCapabilityResult<void> write(const std::filesystem::path& directory, const std::string& bytes,
                                           const std::string& name);
  OrvanCapabilityResult<std::optional<std::string>> encodeJobs(const std::vector<OrvanCapabilityJob>& jobs);
  OrvanCapabilityResult<std::optional<std::string>> encodeControl(const Control& control);
  // At most limit + 1 bytes: one over means the file is over its cap.
  OrvanCapabilityResult<std::optional<std::string>> readFile(const std::string& name, std::size_t limit);
  OrvanCapabilityResult<void> setAsideDamaged(const std::string& name, const OrvanCapabilityError& reason);

  std::optional<std::vector<OrvanCapabilityJob>> savedJobs_;
  std::optional<std::string> savedControl_;
  std::filesystem::path directory_;
  int lockFD_ = -1;
  std::shared_ptr<std::atomic<bool>> writeFailed_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> queuedWrites_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<int> flushesWaiting_ = std::make_shared<int>(0);  // the runtime's thread only
  SerialPool writer_{"Capability journal"};
};

AIJSONValue encodeJSON(const OrvanCapabilityJournal::Control& control);

}  // namespace Orvanta
