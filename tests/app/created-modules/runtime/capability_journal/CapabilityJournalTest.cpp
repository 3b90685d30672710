/*
 * Exercises the journal that keeps capability jobs and control state as JSON files in a private
 * folder. Some tests save through the journal and inspect the files; others write files by hand
 * and check which error code a load gives. A journal holds the folder's lock while it lives, so
 * tests that load repeatedly make a new one per load and let it go before the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/created-modules/runtime/OrvanCapabilityJSON.h"
#include "app/created-modules/runtime/OrvanCapabilityJournal.h"
#include "tests/app/created-modules/runtime/CapabilityFailureCode.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

OrvanCapabilityJob listJob(const std::string& request, const std::string& owner = "local") {
  return makeCapabilityJob({request, {{"a", "workspace.list.v1", AIJSONValue::object(), {}}}}, owner,
                           KestrelwoodCore::dateFromUnixSeconds(1.7e9));
}

class CapabilityJournalTest : public ::testing::Test {
 protected:
  // The fixture does not create this folder. A journal makes it on first use, and tests that write
  // files themselves must create it beforehand.
  fs::path directory() const { return fs::path(root_.path().toStdString()) / "Capability Jobs"; }
  void writeFile(const std::string& name, const AIJSONValue& json) {
    std::ofstream(directory() / name, std::ios::trunc) << json.dump();
  }
  // Builds a jobs file in the stored form, bypassing the journal, so that states it would not
  // write itself can be put on disk.
  AIJSONValue ledger(const std::vector<OrvanCapabilityJob>& jobs, int version = 2) {
    AIJSONValue json{{"version", version}, {"jobs", AIJSONValue::array()}};
    for (const auto& job : jobs) json["jobs"].push_back(encodeJSON(job));
    return json;
  }
  std::string loadCode() {
    // Local on purpose: its lock is released on return. A journal kept alive would make the next
    // load answer "runtime_in_use".
    OrvanCapabilityJournal journal(directory());
    const auto loaded = journal.loadJobs();
    return loaded ? "ok" : code(loaded.error());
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
  // The wider mask also covers the setuid, setgid and sticky bits, so the folder must be exactly
  // 0700.
  EXPECT_EQ(status.st_mode & 07777, 0700);
  ASSERT_EQ(::stat((directory() / "runtime.lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);
  // Loading an empty folder takes the lock but writes no jobs file.
  EXPECT_FALSE(fs::exists(directory() / "jobs.json"));

  // The first journal is still alive and holds the lock, so a second one on the same folder is
  // refused, even within one process.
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
  // The files are removed so that a rewrite would show: if saving the same state touched the disk,
  // they would reappear.
  fs::remove(directory() / "jobs.json");
  fs::remove(directory() / "control.json");
  ASSERT_TRUE(journal.saveJobs(jobs));
  ASSERT_TRUE(journal.saveControl(control));
  EXPECT_FALSE(fs::exists(directory() / "jobs.json"));
  EXPECT_FALSE(fs::exists(directory() / "control.json"));

  ASSERT_TRUE(journal.saveJobs({jobs[1]}));
  // A changed sequence is enough to make the control state differ from the last save, so this time
  // the file is written again.
  control.sequence = 2;
  ASSERT_TRUE(journal.saveControl(control));
  std::ifstream file(directory() / "control.json");
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(bytes, *capabilityJSON(encodeJSON(control), KestrelwoodCore::JSONKeyOrder::sorted));
  // Searching backwards from position 0 can match at the start only, so this is a prefix test. It
  // pins the sorted key order: "events" first, and "date" first within an event.
  EXPECT_EQ(bytes.rfind(R"({"events":[{"date":)", 0), 0u);
}

TEST_F(CapabilityJournalTest, LoadRefusesWhatTheRuntimeCouldNotHaveWritten) {
  fs::create_directories(directory());
  auto succeededWithoutOutput = listJob("r");
  succeededWithoutOutput.steps[0].state = OrvanCapabilityState::succeeded;
  auto outputButFailed = listJob("r");
  outputButFailed.steps[0].state = OrvanCapabilityState::failed;
  outputButFailed.steps[0].output = AIJSONValue{{"text", "t"}};
  auto tooLarge = listJob("r");
  tooLarge.steps[0].state = OrvanCapabilityState::succeeded;
  // The wrapping {"text":""} takes 11 bytes, so the output encodes to 16385 bytes, one more than
  // 16384.
  tooLarge.steps[0].output = AIJSONValue{{"text", std::string(16385 - 11, 'a')}};
  auto longError = listJob("r");
  longError.steps[0].state = OrvanCapabilityState::failed;
  longError.steps[0].error = OrvanCapabilityFailure{"x", std::string(2049, 'm')};
  auto fittingError = longError;
  // Drops one character, which brings the message from 2049 to 2048 and makes it acceptable: the
  // two cases sit on either side of the limit.
  fittingError.steps[0].error->message.pop_back();
  // Listed twice below to repeat one job exactly. The row after it repeats request and owner
  // through two separately made jobs, and the next shows that the same request under another owner
  // is allowed.
  auto twin = listJob("r");
  std::vector<OrvanCapabilityJob> nine;
  // Every job has its own request name, so the count of nine is the one thing wrong with this
  // ledger.
  for (int index = 0; index < 9; ++index) nine.push_back(listJob("r" + std::to_string(index)));

  struct Case {
    AIJSONValue file;
    std::string expected;
  };
  // Version 1 still loads for jobs, while 0 and 3 are refused. Rows without a version use the
  // helper's default of 2, so their result depends on the jobs alone.
  const std::vector<Case> cases{
      {ledger({listJob("r")}, 1), "ok"},
      {ledger({listJob("r")}, 3), "storage_failure"},
      {ledger({listJob("r")}, 0), "storage_failure"},
      {ledger(nine), "storage_failure"},
      {ledger({twin, twin}), "storage_failure"},
      {ledger({listJob("r"), listJob("r")}), "storage_failure"},
      {ledger({listJob("r"), listJob("r", "agent")}), "ok"},
      {ledger({succeededWithoutOutput}), "storage_failure"},
      {ledger({outputButFailed}), "storage_failure"},
      {ledger({tooLarge}), "result_limit"},
      {ledger({longError}), "storage_failure"},
      {ledger({fittingError}), "ok"},
      {ledger({listJob("r", "bad owner")}), "storage_failure"},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    writeFile("jobs.json", cases[index].file);
    EXPECT_EQ(loadCode(), cases[index].expected) << index;
  }
  // The last case left a regular file under this name, and create_symlink fails if the name is
  // taken.
  fs::remove(directory() / "jobs.json");
  fs::create_symlink(directory() / "runtime.lock", directory() / "jobs.json");
  EXPECT_EQ(loadCode(), "storage_failure");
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
  // Defaults describe a valid file with sequence 3, so a case changes just the part it is about.
  const auto control = [&](AIJSONValue events, AIJSONValue watches, int version = 2, std::int64_t sequence = 3) {
    return AIJSONValue{
        {"version", version}, {"watches", std::move(watches)}, {"events", std::move(events)}, {"sequence", sequence}};
  };
  AIJSONValue many = AIJSONValue::array();
  // Numbered 1 to 65, and the case raises the sequence to 65 as well, so the events are refused
  // for their number and not for running ahead of the sequence.
  for (int index = 1; index <= 65; ++index) many.push_back(event(index));
  // Pairs of cases mark the limits. An event may equal the sequence, 3 of 3, but not be 0 or 4; an
  // interval of 60 passes and 59 does not; 3 failures pass and 4 do not. Unlike jobs, control
  // state of version 1 is refused.
  const std::vector<std::pair<AIJSONValue, std::string>> cases{
      {control(AIJSONValue::array({event(3)}), AIJSONValue::array({watch(60, 3)})), "ok"},
      {control(AIJSONValue::array(), AIJSONValue::array(), 1), "storage_failure"},
      {control(many, AIJSONValue::array(), 2, 65), "storage_failure"},
      {control(AIJSONValue::array({event(0)}), AIJSONValue::array()), "storage_failure"},
      {control(AIJSONValue::array({event(4)}), AIJSONValue::array()), "storage_failure"},
      {control(AIJSONValue::array({event(1, "a b")}), AIJSONValue::array()), "storage_failure"},
      {control(AIJSONValue::array(), AIJSONValue::array({watch(59, 0)})), "storage_failure"},
      {control(AIJSONValue::array(), AIJSONValue::array({watch(60, 4)})), "storage_failure"},
      {control(AIJSONValue::array(), AIJSONValue::array({watch(60, 0, "note.set.v1")})), "invalid_input"},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    writeFile("control.json", cases[index].first);
    // Made inside the loop so that its lock is released before the next round.
    OrvanCapabilityJournal journal(directory());
    const auto loaded = journal.loadControl();
    EXPECT_EQ(loaded ? "ok" : code(loaded.error()), cases[index].second) << index;
  }
}

TEST_F(CapabilityJournalTest, AFailedReplaceKeepsThePreviousFileAndLeavesNoPendingFile) {
  OrvanCapabilityJournal journal(directory());
  ASSERT_TRUE(journal.saveJobs({listJob("r1")}));
  // A folder in place of the target makes the rename fail (permissions cannot: tests run as root).
  fs::remove(directory() / "jobs.json");
  fs::create_directory(directory() / "jobs.json");
  // Content in the folder shows afterwards that the failed save neither replaced nor emptied what
  // stood at the target.
  fs::create_directory(directory() / "jobs.json" / "keep");
  // Must differ from the r1 job saved above, because an unchanged list is not written and the
  // rename would never be tried.
  const auto saved = journal.saveJobs({listJob("r2")});
  ASSERT_FALSE(saved);
  EXPECT_EQ(code(saved.error()), "storage_failure");
  EXPECT_TRUE(fs::is_directory(directory() / "jobs.json" / "keep"));
  EXPECT_FALSE(fs::exists(directory() / ".jobs.pending"));
  // The temporary stream closes at the end of the statement, so the leftover is on disk before the
  // save, which must get past it and leave no pending file.
  std::ofstream(directory() / ".control.pending") << "left by a crash";
  ASSERT_TRUE(journal.saveControl({}));
  EXPECT_FALSE(fs::exists(directory() / ".control.pending"));
}

TEST_F(CapabilityJournalTest, AFolderReachedThroughALinkIsRefused) {
  fs::create_directories(fs::path(root_.path().toStdString()) / "real");
  // The link points to a folder that exists, so the refusal is about the link itself and not about
  // a missing target. It has its own code, "storage_path".
  fs::create_directory_symlink(fs::path(root_.path().toStdString()) / "real", directory());
  OrvanCapabilityJournal journal(directory());
  const auto loaded = journal.loadJobs();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(code(loaded.error()), "storage_path");
}

}  // namespace
}  // namespace Orvanta
