/*
 * Gives each storage test its own folder and a storage object bound to it, so tests share no
 * files. Tests go through the storage for normal operations and through the raw helpers to plant
 * damaged files or inspect exact bytes. The storage's folder is a subfolder that does not exist at
 * first, which lets a test see who creates it.
 */
#pragma once
// A library storage over a fresh temporary folder, with small helpers to
// write raw files into it and read them back.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleLibraryCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"

// QString lives in the global namespace, so this overload must too for GoogleTest to find it.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace OrvantaTest {

namespace fs = std::filesystem;

inline Orvanta::CreatedModule installedSample(int sample, bool visible = true) {
  Orvanta::CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::sampleRecipe(sample);
  module.visible = visible;
  return module;
}

inline Orvanta::ModuleCreatorDocument sampleLibrary(int modules = 2) {
  Orvanta::ModuleCreatorDocument document;
  for (int i = 0; i < modules; ++i) document.installed.append(installedSample(i));
  document.draft = Orvanta::sampleRecipe(2);
  document.editingID = document.installed.isEmpty() ? std::nullopt : std::optional(document.installed.first().id);
  return document;
}

template <typename T>
QString failureOf(const Orvanta::ModuleStorageResult<T>& result) {
  // Success gives an empty string, so comparing with an expected message also fails when the
  // operation wrongly succeeds.
  return result ? QString() : result.error().message;
}

class StorageFixture : public ::testing::Test {
 protected:
  fs::path folder() const { return fs::path(root_.path().toStdString()) / "Module Creator Prototype"; }
  fs::path file(const std::string& name) const { return folder() / name; }
  Orvanta::ModuleCreatorStorage& storage() { return storage_; }

  void write(const std::string& name, const std::string& bytes) {
    fs::create_directories(folder());
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing file reads as empty text; use exists() to tell the two apart.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The status is taken without following links, so a dangling link still counts as present.
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(file(name))); }

  QTemporaryDir root_;
  // Must stay declared after root_, because folder() reads root_ while this member is initialised.
  Orvanta::ModuleCreatorStorage storage_{folder()};
};

}  // namespace OrvantaTest
