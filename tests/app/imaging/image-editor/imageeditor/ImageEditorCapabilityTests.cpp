/*
 * Runs the image capabilities against a real editor and real files: restoring a saved session,
 * reading the state, then exporting it. A worker first leaves a session in the folder, which the
 * editor restores. The revision in the state ties an export to what was read, so a later edit
 * neither changes an export under way nor lets the same request run again.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <optional>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "app/agent-access/capabilities/OrvanImageCapabilities.h"
#include "app/imaging/image-editor/ImageEditorModel.h"

namespace {

using Orvanta::ImageEditorModel;
namespace Images = Orvanta::OrvanImageCapabilities;

// Moves the task out of the caller's variable and runs the event loop until it ends, so each task
// can be waited for once.
template <typename Task>
auto finished(Task& task) {
  return QCoro::waitFor(std::move(task));
}

// Null if the error holds another alternative, which is why the test asserts on the pointer before
// reading the code.
const Orvanta::OrvanCapabilityFailure* failure(const Orvanta::OrvanCapabilityError& error) {
  return std::get_if<Orvanta::OrvanCapabilityFailure>(&error);
}

TEST(ImageEditorCapabilities, RestoreOnceThenExportTheRecipeAsRead) {
  QTemporaryDir root;
  const QString work = root.filePath(QStringLiteral("ImageEditor"));
  {
    QImage picture(160, 90, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("wide.png"))));
    Orvanta::ImageEditorWorker worker(work);
    ASSERT_TRUE(worker.open(root.filePath(QStringLiteral("wide.png")), true));
  }
  // Destroyed before the test ends: the render the rotation below starts
  // resumes its coroutine from a posted call, run here, so no frame is left
  // waiting when the application goes.
  std::optional<ImageEditorModel> holder;
  holder.emplace(work);
  ImageEditorModel& editor = *holder;
  // Both restores start before either is waited for, so the second finds the editor busy and is
  // refused.
  auto first = Images::restoreStep(editor);
  auto second = Images::restoreStep(editor);
  auto busy = finished(second);
  ASSERT_FALSE(busy);
  ASSERT_NE(failure(busy.error()), nullptr);
  EXPECT_EQ(failure(busy.error())->code, "image_busy");
  ASSERT_TRUE(finished(first));
  EXPECT_TRUE(editor.didRestore());
  EXPECT_TRUE(editor.hasImage());

  auto state = Images::imageState(editor);
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)["width"], 160.0);
  EXPECT_TRUE((*state)["recipe"].contains("marks"));

  Orvanta::OrvanCapabilityInvocation invocation;
  invocation.jobID = KestrelwoodCore::UUID::random();
  invocation.stepID = "export";
  invocation.capability = "image.export.v1";
  invocation.inputs = {{"expected_revision", (*state)["revision"]}, {"width", 80}, {"format", "png"}, {"quality", 0.9}};
  const std::filesystem::path workspace = root.filePath(QStringLiteral("workspace")).toStdString();
  const auto file = workspace / "Exports" / "Capability Jobs" / invocation.jobID.uuidString() / "export.png";
  // The editor stays busy until the receipt seals the file.
  std::optional<bool> sealedWhenFree;
  QObject::connect(&editor, &ImageEditorModel::busyChanged, [&] {
    // Records only the first moment the editor is free; later signals leave the value alone.
    if (!editor.busy() && !sealedWhenFree) sealedWhenFree = std::filesystem::exists(file.string() + ".receipt.json");
  });
  auto exporting = Images::perform(invocation, editor, workspace, {});
  EXPECT_TRUE(editor.busy());
  // An edit while the file is written does not reach it.
  editor.rotateLeft();
  auto receipt = finished(exporting);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(sealedWhenFree, true);
  // 80 × 90 / 160 gives 45. Had the rotation reached the export, the picture would be upright and
  // taller than wide.
  EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(80, 45));
  EXPECT_EQ(receipt->json.value("source_revision", std::string()), (*state)["revision"].get<std::string>());
  EXPECT_FALSE(editor.busy());

  // The editor changed since it was read: the export is refused.
  auto stale = Images::perform(invocation, editor, workspace, {});
  // The same invocation still carries the old revision, while rotateLeft has moved the editor on.
  auto conflict = finished(stale);
  ASSERT_FALSE(conflict);
  ASSERT_NE(failure(conflict.error()), nullptr);
  EXPECT_EQ(failure(conflict.error())->code, "revision_conflict");
  holder.reset();
  QCoreApplication::sendPostedEvents();
}

}  // namespace
