#pragma once
// A store-less media editor under the application model, seeded with one
// project whose records have fixed ids, and the project's digest: every
// field the assistant's commands may change, ids written as the seed's
// aliases, so a fixture states what the project holds after a command.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/media-control/AIVideoEditorControl.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/model/AppModel.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/PoolWorkDrain.h"

namespace OrvantaTest {

class MediaCommandFixture : public ModelFixture {
 protected:
  QTemporaryDir media;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  // Alias to id, in the seed's order.
  std::vector<std::pair<std::string, QUuid>> aliases;

  void SetUp() override { Orvanta::installVideoEditorControl(); }
  void TearDown() override {
    Orvanta::installAIAppDataCapturing(nullptr);
    ModelFixture::TearDown();
    // The peaks the restore asked for end with the test.
    finishPoolWork();
  }

  std::unique_ptr<Orvanta::AppModel> makeModel() override;
  Orvanta::VideoEditorModel& editor() { return *dynamic_cast<Orvanta::VideoEditorModel*>(model().videoEditor()); }

  QUuid alias(const std::string& name) const;
  // "$V1" and the like as lower-case ids in arguments, upper-case in texts.
  std::string substituted(std::string text, bool upperCase) const;
  Orvanta::AIJSONValue substitutedJSON(const Orvanta::AIJSONValue& value) const;

  Orvanta::AIControlReply run(const QString& module, const QString& command, const Orvanta::AIJSONValue& arguments,
                              Orvanta::AIControlProgress progress = {});
  Orvanta::AIControlReply run(const char* command, const Orvanta::AIJSONValue& arguments = Orvanta::AIJSONValue::object()) {
    return run(QStringLiteral("videoEditor"), QString::fromLatin1(command), arguments);
  }
  // A composition of `seconds`, so titles can be added and loops set.
  void build(double seconds);

  Orvanta::AIJSONValue digest();

 private:
  std::string aliasOf(const QUuid& id);
  std::map<QUuid, std::string> madeAliases_;
};

}  // namespace OrvantaTest
