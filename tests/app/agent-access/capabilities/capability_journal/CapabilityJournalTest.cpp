/*
 * Tests the journal that keeps jobs and control state in jobs.json and control.json inside one
 * folder. The tests put contents there by hand or through a save, then open a journal and check
 * whether its load keeps them, moves the file aside and starts empty, or refuses with an error. A
 * journal locks the folder for as long as the object lives, so tests that reopen it end the
 * earlier journal first, by a scope or a reset. Saves pass through a pending file that is renamed
 * over the target.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanCapabilityJournal.h"
#include "tests/app/agent-access/capabilities/CapabilityFailureCode.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// A new one-step job on a fixed date. Tests set a state, an output or an error on it to build
// records that a load should refuse.
OrvanCapabilityJob listJob(const std::string& request, const std::string& owner = "local") {
  return makeCapabilityJob({request, {{"a", "workspace.list.v1", AIJSONValue::object(), {}}}}, owner,
                           KestrelwoodCore::dateFromUnixSeconds(1.7e9));
}

class CapabilityJournalTest : public ::testing::Test {
 protected:
  fs::path directory() const { return fs::path(root_.path().toStdString()) / "Capability Jobs"; }
  void writeFile(const std::string& name, const AIJSONValue& json) { writeText(name, json.dump()); }
  // The stream does not create the folder, so tests that write a file before opening a journal
  // create the folder themselves.
  void writeText(const std::string& name, const std::string& text) {
    std::ofstream(directory() / name, std::ios::trunc) << text;
  }
  // The copies kept aside so far, by name.
  std::vector<std::string> setAside(const std::string& name) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory())) {
      const auto file = entry.path().filename().string();
      // The prefix matches the first copy, which ends in .corrupt, as well as later ones with a
      // number behind it.
      if (file.rfind(name + ".corrupt", 0) == 0) names.push_back(file);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Builds the file's JSON without going through a save, so a case can choose the version and
  // combine jobs that a load refuses.
  AIJSONValue ledger(const std::vector<OrvanCapabilityJob>& jobs, int version = 2) {
    AIJSONValue json{{"version", version}, {"jobs", AIJSONValue::array()}};
    for (const auto& job : jobs) json["jobs"].push_back(encodeJSON(job));
    return json;
  }
  // "ok" when the stored jobs load, "aside" when the file was moved aside
  // and the journal starts empty, else the failure's code.
  std::string loadCode() {
    OrvanCapabilityJournal journal(directory());
    const auto loaded = journal.loadJobs();
    if (!loaded) return code(loaded.error());
    // The status is taken without following links, so a link left in place counts as present. No
    // case expects "empty" or "lost": they stand for a kept file that gave no jobs, and for jobs
    // loaded from a file that is gone.
    if (fs::exists(fs::symlink_status(directory() / "jobs.json"))) return loaded->empty() ? "empty" : "ok";
    return loaded->empty() ? "aside" : "lost";
  }

  QTemporaryDir root_;
};

TEST_F(CapabilityJournalTest, AFreshFolderLoadsEmptyAndTakesTheLock) {
  OrvanCapabilityJournal journal(directory());
  ASSERT_TRUE(journal.loadJobs());
  const auto control = journal.loadControl();
  ASSERT_TRUE(control);
  EXPECT_EQ(*control, OrvanCapabilityJournal::Control{});
  struct stat status {};
  ASSERT_EQ(::stat(directory().c_str(), &status), 0);
  // The wider mask also covers the set-ID and sticky bits, so the folder must have exactly
  // owner-only access and nothing more.
  EXPECT_EQ(status.st_mode & 07777, 0700);
  ASSERT_EQ(::stat((directory() / "runtime.lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);
  // Loading creates the folder and the lock file but no jobs file; that one comes with the first
  // save.
  EXPECT_FALSE(fs::exists(directory() / "jobs.json"));

  // The lock belongs to one journal object and not to the process, so a second journal in the same
  // test is refused.
  OrvanCapabilityJournal second(directory());
  const auto refused = second.loadJobs();
  ASSERT_FALSE(refused);
  EXPECT_EQ(code(refused.error()), "runtime_in_use");
}

TEST_F(CapabilityJournalTest, SavesRoundTripAndUnchangedStateIsNotRewritten) {
  OrvanCapabilityJournal journal(directory());
  const std::vector<OrvanCapabilityJob> jobs{listJob("r1"), listJob("r2", "agent")};
  ASSERT_TRUE(journal.saveJobs(jobs));
  OrvanCapabilityJournal::Control control;
  control.sequence = 1;
  control.events.push_back(
      {1, KestrelwoodCore::dateFromUnixSeconds(1.7e9), "local", "job_changed", jobs[0].id, "pending"});
  ASSERT_TRUE(journal.saveControl(control));
  // The files are deleted behind the journal's back so that a rewrite would show. Saving the same
  // state leaves them missing, because the journal compares with what it saved last and not with
  // the disk.
  fs::remove(directory() / "jobs.json");
  fs::remove(directory() / "control.json");
  ASSERT_TRUE(journal.saveJobs(jobs));
  ASSERT_TRUE(journal.saveControl(control));
  EXPECT_FALSE(fs::exists(directory() / "jobs.json"));
  EXPECT_FALSE(fs::exists(directory() / "control.json"));

  ASSERT_TRUE(journal.saveJobs({jobs[1]}));
  control.sequence = 2;
  ASSERT_TRUE(journal.saveControl(control));
  std::ifstream file(directory() / "control.json");
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  // The comparison is byte for byte, so key order matters: sorted keys put events first in the
  // file and date first within an event.
  EXPECT_EQ(bytes, *capabilityJSON(encodeJSON(control), KestrelwoodCore::JSONKeyOrder::sorted));
  EXPECT_EQ(bytes.rfind(R"({"events":[{"date":)", 0), 0u);
}

TEST_F(CapabilityJournalTest, LoadRefusesWhatTheRuntimeCouldNotHaveWritten) {
  fs::create_directories(directory());
  // A succeeded step must carry an output and a failed one must not; the next two jobs break one
  // half of this rule each.
  auto succeededWithoutOutput = listJob("r");
  succeededWithoutOutput.steps[0].state = OrvanCapabilityState::succeeded;
  auto outputButFailed = listJob("r");
  outputButFailed.steps[0].state = OrvanCapabilityState::failed;
  outputButFailed.steps[0].output = AIJSONValue{{"text", "t"}};
  auto tooLarge = listJob("r");
  tooLarge.steps[0].state = OrvanCapabilityState::succeeded;
  // The wrapping {"text":""} takes 11 bytes, so the whole output comes to 16,385 bytes, one more
  // than 16,384.
  tooLarge.steps[0].output = AIJSONValue{{"text", std::string(16385 - 11, 'a')}};
  auto longError = listJob("r");
  longError.steps[0].state = OrvanCapabilityState::failed;
  // 2,049 bytes is one more than a stored error may hold. Dropping the last character below gives
  // 2,048, which loads.
  longError.steps[0].error = OrvanCapabilityFailure{"x", std::string(2049, 'm')};
  auto fittingError = longError;
  fittingError.steps[0].error->message.pop_back();
  // Listing this job twice repeats its ID, while two separate jobs for r repeat only the owner and
  // request.
  auto twin = listJob("r");
  std::vector<OrvanCapabilityJob> nine;
  // One more than the eight jobs a runtime retains.
  for (int index = 0; index < 9; ++index) nine.push_back(listJob("r" + std::to_string(index)));

  struct Case {
    AIJSONValue file;
    std::string expected;
  };
  // Version 1 still loads, while 0 and 3 are set aside. Two jobs may share a request ID if their
  // owners differ, but not under one owner.
  const std::vector<Case> cases{
      {ledger({listJob("r")}, 1), "ok"},
      {ledger({listJob("r")}, 3), "aside"},
      {ledger({listJob("r")}, 0), "aside"},
      {ledger(nine), "aside"},
      {ledger({twin, twin}), "aside"},
      {ledger({listJob("r"), listJob("r")}), "aside"},
      {ledger({listJob("r"), listJob("r", "agent")}), "ok"},
      {ledger({succeededWithoutOutput}), "aside"},
      {ledger({outputButFailed}), "aside"},
      {ledger({tooLarge}), "aside"},
      {ledger({longError}), "aside"},
      {ledger({fittingError}), "ok"},
      {ledger({listJob("r", "bad owner")}), "aside"},
  };
  std::size_t keptAside = 0;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    writeFile("jobs.json", cases[index].file);
    EXPECT_EQ(loadCode(), cases[index].expected) << index;
    if (cases[index].expected == "aside") ++keptAside;
  }
  // Every damaged generation has its own copy; the first still holds its bytes.
  const auto kept = setAside("jobs.json");
  ASSERT_EQ(kept.size(), keptAside);
  std::ifstream first(directory() / "jobs.json.corrupt");
  // Case 1 is the first one set aside, so the copy without a number must still hold its bytes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), cases[1].file.dump());
  // The first copy has no number and later ones count on from it. Ten of the thirteen cases are
  // set aside, so the last copy ends in -10.
  EXPECT_TRUE(fs::exists(directory() / ("jobs.json.corrupt-" + std::to_string(keptAside))));
}

// What cannot be read at all stays where it is and is refused; a damaged
// file, however it is damaged, is moved aside and the journal starts empty.
TEST_F(CapabilityJournalTest, DamagedFilesAreKeptAsideAndUnreadableOnesRefused) {
  fs::create_directories(directory());
  // The brackets match, but they nest 100,000 levels deep. A parser that recurses without a limit
  // could run out of stack here, so the load has to give up on the text.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Cut-off JSON, extreme nesting, one byte more than the size limit, and bytes that are no JSON
  // at all.
  const std::vector<std::pair<std::string, std::string>> damaged{
      {"jobs.json", "{\"version\":2,\"jobs\":["},
      {"jobs.json", deep},
      {"jobs.json", std::string(OrvanCapabilityJournal::jobsByteLimit + 1, ' ')},
      {"control.json", "\x01\x02"},
      {"control.json", deep},
  };
  for (const auto& [name, text] : damaged) {
    writeText(name, text);
    // A journal for each round, so the lock is released before the next round opens the folder.
    OrvanCapabilityJournal journal(directory());
    if (name == "jobs.json") {
      const auto loaded = journal.loadJobs();
      ASSERT_TRUE(loaded) << text.substr(0, 20);
      EXPECT_TRUE(loaded->empty());
    } else {
      const auto loaded = journal.loadControl();
      ASSERT_TRUE(loaded) << text.substr(0, 20);
      EXPECT_EQ(*loaded, OrvanCapabilityJournal::Control{});
    }
    EXPECT_FALSE(fs::exists(directory() / name)) << text.substr(0, 20);
  }
  EXPECT_EQ(setAside("jobs.json").size(), 3u);
  EXPECT_EQ(setAside("control.json").size(), 2u);
  {
    // After all that damage the folder must still work: the block saves a job and releases the
    // lock, and the next block reads the job back.
    OrvanCapabilityJournal journal(directory());
    ASSERT_TRUE(journal.loadJobs());
    ASSERT_TRUE(journal.saveJobs({listJob("fresh")}));
  }
  {
    OrvanCapabilityJournal reopened(directory());
    const auto fresh = reopened.loadJobs();
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->size(), 1u);
    EXPECT_EQ(fresh->front().plan.requestID, "fresh");
  }

  fs::remove(directory() / "jobs.json");
  // The link points to a file that exists, so the refusal is about the link itself and not about a
  // missing target.
  fs::create_symlink(directory() / "runtime.lock", directory() / "jobs.json");
  EXPECT_EQ(loadCode(), "storage_failure");
  fs::remove(directory() / "jobs.json");
  // Opening a FIFO for reading normally waits for a writer, and none will come. The load has to
  // refuse it without waiting.
  ASSERT_EQ(::mkfifo((directory() / "jobs.json").c_str(), 0600), 0);
  EXPECT_EQ(loadCode(), "storage_failure");
  EXPECT_TRUE(fs::is_fifo(directory() / "jobs.json"));
  // Still the three copies from before: neither the link nor the FIFO was moved aside.
  EXPECT_EQ(setAside("jobs.json").size(), 3u);
}

TEST_F(CapabilityJournalTest, ControlLoadChecksEventsAndWatches) {
  fs::create_directories(directory());
  const auto id = UUID::random();
  const auto event = [&](std::int64_t sequence, std::string owner = "local") {
    return encodeJSON(OrvanCapabilityEvent{sequence, {}, std::move(owner), "job_changed", id, "pending"});
  };
  const auto watch = [&](double interval, std::int64_t failures, std::string capability = "state.note.v1") {
    OrvanCapabilityWatch value{id, "local", std::move(capability), AIJSONValue::object(), interval, {}, {}, false, {},
                               {}, failures};
    return encodeJSON(value);
  };
  // The default sequence of 3 is the upper bound for event numbers, which the cases below use to
  // place events inside and outside the range.
  const auto control = [&](AIJSONValue events, AIJSONValue watches, int version = 2, std::int64_t sequence = 3) {
    return AIJSONValue{
        {"version", version}, {"watches", std::move(watches)}, {"events", std::move(events)}, {"sequence", sequence}};
  };
  AIJSONValue many = AIJSONValue::array();
  // One more than the 64 events that are kept. The case also passes 65 as the sequence, so the
  // count is at fault and not the numbering.
  for (int index = 1; index <= 65; ++index) many.push_back(event(index));
  AIJSONValue undecodable = event(2);
  undecodable.erase("owner");
  // Numbers a hand-edited file may hold: past the signed 64-bit range as a
  // double or as an unsigned integer, and a whole double, which still reads.
  const auto withSequence = [&](AIJSONValue sequence) {
    AIJSONValue value = event(1);
    value["sequence"] = std::move(sequence);
    return value;
  };
  const auto withFailures = [&](AIJSONValue failures) {
    AIJSONValue value = watch(60, 0);
    value["failures"] = std::move(failures);
    return value;
  };
  // 9223372036854775808.0 is one above the largest signed 64-bit value. Of these five only 2.0 has
  // an integer in range, so it is kept as event 2.
  const AIJSONValue outOfRange = AIJSONValue::array(
      {withSequence(1e300), withSequence(9223372036854775808.0), withSequence(-1e300),
       withSequence(std::numeric_limits<std::uint64_t>::max()), withSequence(2.0)});
  // What loads: "ok" with the events kept, or "aside" (the journal starts
  // afresh). A bad event costs only itself.
  struct Case {
    AIJSONValue json;
    std::string outcome;
    std::vector<std::int64_t> events;
  };
  // Events 0 and 4 are dropped for lying outside 1 to 3, and others for a bad or missing owner,
  // while their neighbours stay. A bad watch costs the whole file: an interval of 59, a failure
  // count of 4 or a capability that writes. Unlike the jobs file, version 1 is not accepted here.
  const std::vector<Case> cases{
      {control(AIJSONValue::array({event(3)}), AIJSONValue::array({watch(60, 3)})), "ok", {3}},
      {control(AIJSONValue::array(), AIJSONValue::array(), 1), "aside", {}},
      {control(many, AIJSONValue::array(), 2, 65), "aside", {}},
      {control(AIJSONValue::array({event(1), event(0), event(3)}), AIJSONValue::array()), "ok", {1, 3}},
      {control(AIJSONValue::array({event(4), event(2)}), AIJSONValue::array()), "ok", {2}},
      {control(AIJSONValue::array({event(1, "a b"), undecodable, event(3)}), AIJSONValue::array()), "ok", {3}},
      {control(AIJSONValue::array(), AIJSONValue::array({watch(59, 0)})), "aside", {}},
      {control(AIJSONValue::array(), AIJSONValue::array({watch(60, 4)})), "aside", {}},
      {control(AIJSONValue::array(), AIJSONValue::array({watch(60, 0, "note.set.v1")})), "aside", {}},
      {control(outOfRange, AIJSONValue::array()), "ok", {2}},
      {control(AIJSONValue::array(), AIJSONValue::array({withFailures(1e300)})), "aside", {}},
      {control(AIJSONValue::array(), AIJSONValue::array({withFailures(2.0)})), "ok", {}},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    writeFile("control.json", cases[index].json);
    // Held by pointer so that the journal, and with it the lock, can be released in the middle of
    // the round before the file is read again.
    auto journal = std::make_unique<OrvanCapabilityJournal>(directory());
    const auto loaded = journal->loadControl();
    ASSERT_TRUE(loaded) << index;
    const bool kept = fs::exists(directory() / "control.json");
    EXPECT_EQ(kept ? "ok" : "aside", cases[index].outcome) << index;
    std::vector<std::int64_t> sequences;
    for (const auto& entry : loaded->events) sequences.push_back(entry.sequence);
    EXPECT_EQ(sequences, cases[index].events) << index;
    if (!kept) {
      EXPECT_EQ(*loaded, OrvanCapabilityJournal::Control{}) << index;
      continue;
    }
    // The next save writes the file without the dropped events.
    ASSERT_TRUE(journal->saveControl(*loaded)) << index;
    journal.reset();
    OrvanCapabilityJournal reread(directory());
    const auto saved = reread.loadControl();
    ASSERT_TRUE(saved) << index;
    EXPECT_EQ(saved->events, loaded->events) << index;
  }
}

TEST_F(CapabilityJournalTest, AFailedReplaceKeepsThePreviousFileAndLeavesNoPendingFile) {
  OrvanCapabilityJournal journal(directory());
  ASSERT_TRUE(journal.saveJobs({listJob("r1")}));
  // A folder in place of the target makes the rename fail (permissions cannot: tests run as root).
  fs::remove(directory() / "jobs.json");
  fs::create_directory(directory() / "jobs.json");
  fs::create_directory(directory() / "jobs.json" / "keep");
  // The list must differ from the one saved before, since an unchanged one would not be written
  // and could not fail.
  const auto saved = journal.saveJobs({listJob("r2")});
  ASSERT_FALSE(saved);
  EXPECT_EQ(code(saved.error()), "storage_failure");
  EXPECT_TRUE(fs::is_directory(directory() / "jobs.json" / "keep"));
  EXPECT_FALSE(fs::exists(directory() / ".jobs.pending"));
  // A pending file left from an earlier run must not stop the next save, and it must be gone once
  // that save is done.
  std::ofstream(directory() / ".control.pending") << "left by a crash";
  ASSERT_TRUE(journal.saveControl({}));
  EXPECT_FALSE(fs::exists(directory() / ".control.pending"));
}

TEST_F(CapabilityJournalTest, AFolderReachedThroughALinkIsRefused) {
  fs::create_directories(fs::path(root_.path().toStdString()) / "real");
  // The link leads to an ordinary folder, so it is refused for being a link, with its own code
  // storage_path and not the general storage_failure.
  fs::create_directory_symlink(fs::path(root_.path().toStdString()) / "real", directory());
  OrvanCapabilityJournal journal(directory());
  const auto loaded = journal.loadJobs();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(code(loaded.error()), "storage_path");
}

}  // namespace
}  // namespace Orvanta
