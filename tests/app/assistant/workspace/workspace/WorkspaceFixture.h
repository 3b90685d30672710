/*
 * Gives each test its own workspace service on a temporary folder and the helpers to fill, call
 * and inspect it. SetUp fixes the paths and creates the service; tests then place files directly
 * with writeText or go through the service with calls built by toolCall. Results pass through
 * outcome, which turns success and failure into text that can be compared with failedWith.
 */
#pragma once
// A fresh AI Workspace in a temporary folder, with a folder beside it that
// stands for everything outside the workspace.
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/assistant/workspace/AIWorkspaceService.h"

#include "app/support/QtPrinters.h"

namespace OrvantaTest {

namespace fs = std::filesystem;
using Orvanta::AIWorkspaceService;
using Orvanta::AIWorkspaceToolCall;
using Action = Orvanta::AIWorkspaceToolCall::Action;

// A file that cannot be opened reads as an empty string, so an empty result does not prove that
// the file exists.
inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeText(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes can be read back on the
  // next line.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry below `folder` with its content ("<dir>" for folders,
// "-> target" for links): compared before and after to show nothing changed.
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string key = fs::relative(it->path(), folder).string();
    // Links must be tested first, because is_directory follows them and would report a link to a
    // folder as a folder.
    if (it->is_symlink()) {
      entries[key] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[key] = "<dir>";
    } else {
      entries[key] = readText(it->path());
    }
  }
  return entries;
}

// Whatever is left out stays unset, not empty, which lets tests check for missing members.
inline AIWorkspaceToolCall toolCall(Action action, std::optional<QString> project = {},
                                    std::optional<QString> path = {}, std::optional<QString> content = {},
                                    std::optional<QString> destination = {}) {
  AIWorkspaceToolCall call;
  call.action = action;
  call.project = std::move(project);
  call.path = std::move(path);
  call.content = std::move(content);
  call.destinationPath = std::move(destination);
  return call;
}

// The text the model would see: the result, or the failure's message.
template <typename T>
QString outcome(const Orvanta::AIWorkspaceResult<T>& result) {
  if (!result) return QStringLiteral("failed: ") + Orvanta::message(result.error());
  // Only text results show their content; for other types "ok" says nothing about the value, which
  // needs its own checks.
  if constexpr (std::is_same_v<T, QString>) {
    return *result;
  } else {
    return QStringLiteral("ok");
  }
}

inline QString failedWith(Orvanta::AIWorkspaceError::Kind kind) {
  return QStringLiteral("failed: ") + Orvanta::message(Orvanta::AIWorkspaceError::of(kind));
}

class WorkspaceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temporary_.isValid());
    base_ = fs::path(temporary_.path().toStdString());
    root_ = base_ / "AI Workspace";
    outside_ = base_ / "Outside";
    writeText(outside_ / "secret.md", "outside text");
    service_ = std::make_shared<AIWorkspaceService>(root_);
  }

  QString perform(const AIWorkspaceToolCall& call) { return outcome(service_->perform(call)); }
  fs::path project(const std::string& name = "Demo") { return root_ / "Projects" / name; }
  // A failed ASSERT leaves only this helper, and the test body goes on.
  void makeProject(const QString& name = QStringLiteral("Demo")) {
    ASSERT_TRUE(service_->perform(toolCall(Action::createProject, name)).has_value());
  }

  // Declared first and so destroyed last: the service is released before the folder is removed.
  QTemporaryDir temporary_;
  fs::path base_;
  fs::path root_;
  fs::path outside_;
  std::shared_ptr<AIWorkspaceService> service_;
};

}  // namespace OrvantaTest
