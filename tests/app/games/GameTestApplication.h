#pragma once
// The games' suites run without the application's test support; the
// settings store's write timer and the sockets still want an application
// object, which this environment makes once per test binary.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace OrvantaTest {

class GameTestApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "games";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
};

inline const auto* const gameTestApplication = ::testing::AddGlobalTestEnvironment(new GameTestApplication);

}  // namespace OrvantaTest
