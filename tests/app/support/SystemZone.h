#pragma once
// Makes the named zone the system's local zone for the object's life.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace OrvantaTest {

class SystemZone {
 public:
  explicit SystemZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) previous_ = previous;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~SystemZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  SystemZone(const SystemZone&) = delete;
  SystemZone& operator=(const SystemZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace OrvantaTest
