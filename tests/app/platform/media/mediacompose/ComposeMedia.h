#pragma once
// Sources for the suite's compositions: made once per test suite with
// ffmpeg and probed, since every test reads the same few files.
#include <gtest/gtest.h>

#include <memory>

#include "app/platform/media/MediaAsset.h"
#include "app/support/MediaFixtures.h"

namespace OrvantaTest {

// Null, with the test failed, when ffmpeg or the probe fails.
inline std::unique_ptr<Orvanta::MediaAsset> composeMadeAsset(const MediaFixtures& media, const QString& fileName,
                                                             const QStringList& arguments) {
  auto made = media.make(fileName, arguments);
  EXPECT_TRUE(made) << made.error().toStdString();
  if (!made) return nullptr;
  auto probed = Orvanta::MediaAsset::probe(*made);
  EXPECT_TRUE(probed) << probed.error().description().toStdString();
  return probed ? std::make_unique<Orvanta::MediaAsset>(*probed) : nullptr;
}

}  // namespace OrvantaTest
