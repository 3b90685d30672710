// KestrelwoodFanHelper: the root daemon that forces the fans to maximum while
// the application holds a boost and always hands them back to automatic
// control. Exit status 1, with no message, when it cannot start; 0 after
// SIGTERM once automatic control is back.
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/HwmonFanHardware.h"
#include "fan-helper/FanHelperOptions.h"
#include "fan-helper/FanService.h"
#include "fan-helper/RecoveryJournal.h"

namespace {

std::optional<gid_t> groupID(const std::string& name) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return found->gr_gid;
}

// A start that fails ends with this status and says nothing.
constexpr int startFailed = 1;

}  // namespace

int KestrelwoodFanHelper_main(int argc, char** argv) {
  using namespace KestrelwoodFanHelper;

  // Held from the start: a SIGTERM during start-up is served once the loop
  // runs, after automatic control is back, instead of killing the helper.
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &terminate, nullptr);

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (std::ranges::find_if(arguments, [](std::string_view word) { return word == "--help" || word == "-h"; }) !=
      arguments.end()) {
    std::cout << fanHelperUsage;
    return 0;
  }
  if (::geteuid() != 0) return startFailed;

  const auto options = parseFanHelperOptions(arguments);
  if (!options) return startFailed;
  const auto group = groupID(options->group);
  if (!group) return startFailed;

  auto journal = RecoveryJournal::open(options->journalFolder);
  if (!journal) return startFailed;

  KestrelwoodCore::HwmonFanHardware hardware(options->sysRoot, options->journalFolder / automaticModesFileName);
  auto service = FanService::create(
      hardware, **journal,
      FanServiceSettings{options->socketPath, *group, KestrelwoodCore::PeerRequirement(options->application),
                         options->tickInterval, options->leaseSeconds});
  if (!service) return startFailed;
  return (*service)->run();
}

int main(int argc, char** argv) { return KestrelwoodFanHelper_main(argc, argv); }
