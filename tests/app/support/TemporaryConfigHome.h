#pragma once
// Points XDG_CONFIG_HOME at a fresh temporary folder for the fixture's life
// and puts the previous value back afterwards.
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace OrvantaTest {

class TemporaryConfigHome {
 public:
  TemporaryConfigHome() {
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) previous_ = previous;
    EXPECT_TRUE(folder_.isValid());
    ::setenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit().constData(), 1);
  }
  ~TemporaryConfigHome() {
    if (previous_) {
      ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  TemporaryConfigHome(const TemporaryConfigHome&) = delete;
  TemporaryConfigHome& operator=(const TemporaryConfigHome&) = delete;

  std::filesystem::path path() const { return folder_.path().toStdString(); }

 private:
  QTemporaryDir folder_;
  std::optional<std::string> previous_;
};

}  // namespace OrvantaTest
