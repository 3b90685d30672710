#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "app/agent-access/capabilities/OrvanCapabilityJournal.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

std::vector<OrvanCapabilityJob> generation(int number) {
  std::vector<OrvanCapabilityJob> jobs;
  for (int index = 0; index <= number % 8; ++index) {
    jobs.push_back(makeCapabilityJob({"g" + std::to_string(number) + "-" + std::to_string(index),
                                      {{"a", "workspace.list.v1", AIJSONValue::object(), {}}}},
                                     "local", KestrelwoodCore::dateFromUnixSeconds(1.7e9 + number)));
  }
  return jobs;
}

// A writer process saves one generation after another until it is killed
// with SIGKILL at a random moment; the next load must read one whole
// generation (or nothing before the first save) and never a pending file.
TEST(CapabilityJournalCrash, AKillDuringACheckpointLeavesAWholeGeneration) {
  QTemporaryDir root;
  const fs::path directory = fs::path(root.path().toStdString()) / "Capability Jobs";
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OrvanCapabilityJournal journal(directory);
      for (int number = 0;; ++number) {
        if (!journal.saveJobs(generation(number))) ::_exit(3);
        OrvanCapabilityJournal::Control control;
        control.sequence = number;
        if (!journal.saveControl(control)) ::_exit(4);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

    OrvanCapabilityJournal journal(directory);
    const auto jobs = journal.loadJobs();
    ASSERT_TRUE(jobs) << describe(jobs.error());
    ASSERT_TRUE(journal.loadControl());
    if (jobs->empty()) continue;
    const std::string request = jobs->front().plan.requestID;
    const int number = std::stoi(request.substr(1, request.find('-') - 1));
    EXPECT_EQ(*jobs, [&] {
      auto expected = generation(number);
      for (std::size_t index = 0; index < expected.size(); ++index) {
        expected[index].id = (*jobs)[index].id;  // ids are random per save
      }
      return expected;
    }());
  }
}

}  // namespace
}  // namespace Orvanta
