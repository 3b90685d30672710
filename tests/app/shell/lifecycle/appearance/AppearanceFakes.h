/*
 * Lets a test play the system: it sets a value or raises an event, and the code under test hears
 * of it through the handler it installed earlier. The fakes start no work of their own, so a
 * handler runs inside the test's own call. Raising an event without a handler does nothing.
 */
#pragma once
// Stand-ins for the system's appearance, the workspace events and the
// desktop's picture setting, driven by the tests.
#include <functional>
#include <optional>
#include <vector>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/desktop/SystemAppearance.h"
#include "app/shell/lifecycle/AutomaticWallpaperAppearance.h"

namespace OrvantaTest {

class FakeSystemAppearance : public Orvanta::SystemAppearance {
 public:
  std::optional<Orvanta::SystemColorScheme> colorScheme() const override { return scheme; }
  void setChangedHandler(std::function<void()> changed) override { changed_ = std::move(changed); }
  // The scheme is stored before the handler runs, so a handler that asks colorScheme() gets the
  // new value.
  void change(Orvanta::SystemColorScheme to) {
    scheme = to;
    if (changed_) changed_();
  }
  // An empty std::function converts to false, so a removed handler counts as not observed.
  bool isObserved() const { return static_cast<bool>(changed_); }

  std::optional<Orvanta::SystemColorScheme> scheme;

 private:
  std::function<void()> changed_;
};

class FakeWorkspaceEvents : public Orvanta::DesktopWorkspaceEvents {
 public:
  void setHandler(std::function<void()> occurred) override { occurred_ = std::move(occurred); }
  void occur() const {
    if (occurred_) occurred_();
  }
  bool isObserved() const { return static_cast<bool>(occurred_); }

 private:
  std::function<void()> occurred_;
};

class FakeDesktopPictures : public Orvanta::DesktopPictureSettings {
 public:
  bool isSupported() const override { return true; }
  std::optional<std::filesystem::path> currentPicture() const override { return picture; }
  std::expected<void, QString> setPicture(const std::filesystem::path& to) override {
    // Noted before the failure check: a refused picture appears in this list while the current
    // picture stays as it was.
    set.push_back(to);
    if (failure) return std::unexpected(*failure);
    picture = to;
    return {};
  }
  void setChangedHandler(std::function<void()>) override {}

  std::optional<std::filesystem::path> picture;
  std::vector<std::filesystem::path> set;
  std::optional<QString> failure;
};

}  // namespace OrvantaTest
