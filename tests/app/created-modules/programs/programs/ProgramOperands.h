#pragma once
// Operand shorthands for the program tests: a number, or a variable by id.
#include <string>
#include <utility>

#include "app/created-modules/programs/ModuleProgram.h"

namespace OrvantaTest {

inline Orvanta::ModuleProgram::Operand lit(double v) { return {{}, v}; }
inline Orvanta::ModuleProgram::Operand var(std::string id) { return {std::move(id), 0}; }

}  // namespace OrvantaTest
