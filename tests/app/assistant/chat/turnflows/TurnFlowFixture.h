/*
 * Gives a test a real workspace on disk, created anew for each test. SetUp makes the temporary
 * folder, points the service at a root inside it and prepares that root; tests then place files
 * with the byte helpers and hand the service to the flow they exercise.
 */
#pragma once
// A prepared AI Workspace in a temporary folder for the turn's tool flows.
#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/assistant/workspace/AIWorkspaceService.h"

#include "app/support/QtPrinters.h"

namespace OrvantaTest {

namespace fs = std::filesystem;

inline const QByteArray pngBytes = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") + QByteArray(64, '\0');
inline const QByteArray jpegBytes = QByteArray::fromHex("FFD8FFE000104A464946000101") + QByteArray(64, '\0');

inline void writeBytes(const fs::path& path, const QByteArray& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

template <typename Service = Orvanta::AIWorkspaceService>
class TurnFlowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temporary_.isValid());
    // The root lies one level down, so a test can put files outside the workspace that still
    // vanish with the temporary folder.
    root_ = fs::path(temporary_.path().toStdString()) / "AI Workspace";
    workspace_ = std::make_shared<Service>(root_);
    ASSERT_TRUE(workspace_->prepareWorkspace().has_value());
  }

  // Declared first and so destroyed last: the fixture lets go of the service before the folder is
  // removed.
  QTemporaryDir temporary_;
  fs::path root_;
  std::shared_ptr<Service> workspace_;
};

}  // namespace OrvantaTest

namespace OrvantaTest {

inline QByteArray readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened also gives an empty array, so an empty result does not prove that
  // the file exists.
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace OrvantaTest
