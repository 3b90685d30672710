// The software renderer's thread cap: a count the user set is kept; an unset
// one is capped for this process only, and the programs it starts see the
// environment as it was.
#include <gtest/gtest.h>
#include <sched.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace {

// What a detached child reads for LP_NUM_THREADS ("unset" when absent).
std::string childSees(const QTemporaryDir& folder, const char* name) {
  // Each call needs its own name: a file left by an earlier call would end the wait at once and
  // give that call's answer.
  const QString file = folder.filePath(QString::fromLatin1(name));
  // Without a colon the shell's default applies only when the variable is absent, so one that is
  // set but empty gives an empty answer and not "unset". The rename keeps the reader from seeing a
  // partial file.
  const QString script = QStringLiteral("echo ${LP_NUM_THREADS-unset} > '%1.part' && mv '%1.part' '%1'").arg(file);
  if (!Orvanta::startDetachedChild(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script})) return "not started";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!QFile::exists(file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  QFile answer(file);
  if (!answer.open(QIODevice::ReadOnly)) return "no answer";
  return answer.readAll().trimmed().toStdString();
}

bool environmentPointersHold(const std::string& entry) {
  for (char* pointer : Orvanta::childProcessEnvironmentPointers()) {
    // The list ends in a null pointer, which must be skipped because a std::string cannot be
    // compared with null. The match covers the whole NAME=value entry.
    if (pointer != nullptr && entry == pointer) return true;
  }
  return false;
}

TEST(SoftwareRasteriser, AUserCountIsKeptAndTheProgramsOwnCapStaysWithTheProgram) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());

  ::setenv("LP_NUM_THREADS", "5", 1);
  Orvanta::capSoftwareRasteriserThreads();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");
  EXPECT_EQ(Orvanta::childProcessEnvironment().value(QStringLiteral("LP_NUM_THREADS")), QStringLiteral("5"));
  EXPECT_TRUE(environmentPointersHold("LP_NUM_THREADS=5"));
  EXPECT_EQ(childSees(folder, "user"), "5");

  ::unsetenv("LP_NUM_THREADS");
  Orvanta::capSoftwareRasteriserThreads();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The expected cap follows the processors this thread may run on, not those of the machine:
  // pinned to one it is "0", with four allowed it is "2".
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), CPU_COUNT(&allowed) > 1 ? "2" : "0");
  EXPECT_FALSE(Orvanta::childProcessEnvironment().contains(QStringLiteral("LP_NUM_THREADS")));
  ::setenv("ORVANTA_KEPT_FOR_CHILDREN", "yes", 1);
  // This variable was set after the cap, so the list must reflect the current environment and not
  // a copy kept from the capping or from the earlier call.
  EXPECT_TRUE(environmentPointersHold("ORVANTA_KEPT_FOR_CHILDREN=yes"));
  // Either value could have been set above, depending on the processors allowed, so both are ruled
  // out.
  EXPECT_FALSE(environmentPointersHold("LP_NUM_THREADS=2") || environmentPointersHold("LP_NUM_THREADS=0"));
  EXPECT_EQ(Orvanta::childProcessEnvironmentPointers().back(), nullptr);
  EXPECT_EQ(childSees(folder, "capped"), "unset");
}

}  // namespace
