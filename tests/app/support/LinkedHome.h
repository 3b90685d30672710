#pragma once
// A home folder reached through a symbolic link, as where /home is one:
// "<base>/home" links to "<base>/disk", HOME is "<base>/home/user" and no
// XDG_DATA_HOME is set, so the data folder lies below the link. The
// variables come back when it goes.
#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <filesystem>

namespace OrvantaTest {

class LinkedHome {
 public:
  explicit LinkedHome(const std::filesystem::path& base)
      : disk_(base / "disk"),
        home_(qgetenv("HOME")),
        data_(qgetenv("XDG_DATA_HOME")),
        hadData_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    std::filesystem::create_directories(disk_ / "user");
    std::filesystem::create_directory_symlink(disk_, base / "home");
    ::setenv("HOME", (base / "home" / "user").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
  }
  ~LinkedHome() {
    ::setenv("HOME", home_.constData(), 1);
    if (hadData_) ::setenv("XDG_DATA_HOME", data_.constData(), 1);
  }
  LinkedHome(const LinkedHome&) = delete;
  LinkedHome& operator=(const LinkedHome&) = delete;

  // The real folder the link leads to, for things placed outside the home.
  const std::filesystem::path& disk() const { return disk_; }

 private:
  std::filesystem::path disk_;
  QByteArray home_;
  QByteArray data_;
  bool hadData_;
};

}  // namespace OrvantaTest
