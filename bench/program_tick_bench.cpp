// The worst tick a validated program can ask for: 1,024 rules, 32 entities
// and 128 distinct collision events, against the runtime's 0.008 s budget.
#include <benchmark/benchmark.h>

#include <string>

#include "app/created-modules/programs/ModuleProgramMachine.h"

using namespace Orvanta;

namespace {

// Fills a program with 256 variables, 32 entities and 1,024 rules, then times one "tick" dispatch
// per iteration with both keys its rules name held. The machine is built once, so variable values
// carry over from one tick to the next.
ModuleProgram worstCaseProgram() {
  ModuleProgram p;
  p.mode = "game";
  for (int i = 0; i < 256; ++i)
    p.variables.push_back({"v" + std::to_string(i), i < 32 ? "L" : "", double(i % 10), -1000, 1000, false});
  for (int i = 0; i < 32; ++i) {
    const auto n = std::to_string(i);
    p.entities.push_back({"e" + n, "", "rectangle", {"v" + n, 0}, {"v" + std::to_string(i + 32), 0}, 40, 40,
                          {{}, 1}, {}, {}, {}});
  }
  int collisions = 0;
  // Pairs with a < b never repeat: e0 to e3 give 31 + 30 + 29 + 28 = 118, and e4 with e5 to e14
  // the last 10.
  for (int a = 0; a < 32 && collisions < 128; ++a)
    for (int b = a + 1; b < 32 && collisions < 128; ++b, ++collisions)
      p.rules.push_back({"collision:e" + std::to_string(a) + ":e" + std::to_string(b), {{}, 0}, "always", {{}, 0},
                         "v" + std::to_string(100 + collisions % 100), "add", {{}, 1}});
  const char* operations[] = {"add", "subtract", "multiply", "min", "max", "sine", "cosine", "absolute"};
  const char* events[] = {"tick", "key:left", "key:space", "tick"};
  // Tops the rules up to 1,024, so fewer collisions would mean more of these. Rule i = 100 is a
  // "tick" that tests v100 and applies "max" to v188 with v44.
  for (int i = 0; p.rules.size() < 1024; ++i)
    p.rules.push_back({events[i % 4], {"v" + std::to_string(i % 256), 0}, "lessOrEqual", {{}, 1000},
                       "v" + std::to_string((i * 7) % 256), operations[i % 8], {"v" + std::to_string((i * 3) % 256), 0}});
  return p;
}

void BM_ProgramWorstCaseTick(benchmark::State& state) {
  ModuleProgramMachine machine(worstCaseProgram());
  const ModuleProgramKeys keys{"left", "space"};
  for (auto _ : state) {
    machine.dispatchEvent("tick", keys);
    benchmark::DoNotOptimize(machine.values.data());
  }
}
BENCHMARK(BM_ProgramWorstCaseTick)->Unit(benchmark::kMicrosecond);

}  // namespace
