#pragma once
// No sound server for a scope: PULSE_SERVER at a socket nobody listens on,
// and the previous value back afterwards.
#include <QString>

#include <cstdlib>
#include <optional>
#include <string>

namespace OrvantaTest {

class NoSoundServer {
 public:
  explicit NoSoundServer(const QString& deadSocket) {
    if (const char* previous = std::getenv("PULSE_SERVER")) previous_ = previous;
    ::setenv("PULSE_SERVER", ("unix:" + deadSocket).toLocal8Bit().constData(), 1);
  }
  ~NoSoundServer() {
    if (previous_) {
      ::setenv("PULSE_SERVER", previous_->c_str(), 1);
    } else {
      ::unsetenv("PULSE_SERVER");
    }
  }
  NoSoundServer(const NoSoundServer&) = delete;
  NoSoundServer& operator=(const NoSoundServer&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace OrvantaTest
