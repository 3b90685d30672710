/*
 * Runs the assistant's Image Editor commands: it checks argument names and values, acts on the
 * model and answers with a text or an error. Recipe edits take one path: copy the current recipe,
 * change the copy and give it to apply(), which validates it before the editor sees it, so a
 * refused edit leaves the recipe as it was. Import takes two commands, one to obtain a token from
 * the broker and one to spend it. Import, export and inspection suspend, so the editor is held by
 * a guarded pointer that is tested again before any use after a wait. Inspection also drops its
 * picture when the image or recipe changed meanwhile.
 */
#include "app/commands/media-access/AIImageEditorControl.h"

#include <QPointer>
#include <QUuid>

#include <cmath>

#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-access/AIReviewImages.h"
#include "app/commands/media-access/AIWorkspaceExports.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

AIAppControlError busyError() {
  return AIAppControlError::unavailable(QStringLiteral("Image Editor is busy; read status after it finishes."));
}

AIAppControlError unsupported() {
  return AIAppControlError::invalid(QStringLiteral("Unsupported Image Editor command. Use help."));
}

QString appliedReply(const ImageEditorModel& editor) {
  return imageEditorStatusText(editor) + QStringLiteral("\nEdit applied; preview and autosave are queued.");
}

// The recipe check first: a refused recipe changes nothing, and the
// editor's own failure text reaches the assistant as it stands.
AIControlReply apply(ImageEditorModel& editor, const ImageEditRecipe& recipe) {
  if (const auto valid = recipe.validate(); !valid) {
    // The text is a view and need not end in a null character, so its length is passed along when
    // it is converted.
    const std::string_view text = message(valid.error());
    return std::unexpected(AIAppControlError::unavailable(QString::fromUtf8(text.data(), qsizetype(text.size()))));
  }
  editor.applyRecipe(recipe);
  return appliedReply(editor);
}

// Each field is optional, and an absent one keeps its present value. The values gather in a copy,
// so one bad field drops the whole command: with exposure 1 and tint 200, tint breaks its limit of
// 150 and the exposure is not applied either.
AIControlReply configure(ImageEditorModel& editor, const AIControlArguments& arguments) {
  struct Field {
    const char* key;
    double lower;
    double upper;
    double* target;
  };
  ImageEditRecipe copy = editor.recipe();
  // The table points into copy, which therefore has to stay in place until the loop has run.
  const Field fields[] = {
      {"exposure", -3, 3, &copy.exposure},           {"sharpness", 0, 2, &copy.sharpness},
      {"angle", -15, 15, &copy.angle},               {"contrast", 0, 2, &copy.color.contrast},
      {"vibrance", -1, 1, &copy.color.vibrance},     {"shadows", -1, 1, &copy.color.shadows},
      {"highlights", 0, 1, &copy.color.highlights},  {"temperature", -4000, 4000, &copy.color.temperature},
      {"tint", -150, 150, &copy.color.tint},
  };
  for (const auto& field : fields) {
    const auto value = boundedNumberArgument(field.key, arguments, field.lower, field.upper);
    // Two layers: the outer result fails on a bad value, while the inner optional is empty when
    // the field was not given.
    if (!value) return std::unexpected(value.error());
    if (*value) *field.target = **value;
  }
  return apply(editor, copy);
}

// All four numbers are required, unlike the fields of configure(). No range is tested here; the
// recipe's validation in apply() decides. The whole image is 0, 0, 1, 1, as reset_crop sets it.
AIControlReply crop(ImageEditorModel& editor, const AIControlArguments& arguments) {
  double values[4];
  const char* keys[] = {"x", "y", "width", "height"};
  for (int index = 0; index < 4; ++index) {
    const auto value = requiredNumberArgument(keys[index], arguments);
    if (!value) return std::unexpected(value.error());
    values[index] = *value;
  }
  ImageEditRecipe copy = editor.recipe();
  copy.crop = QRectF(values[0], values[1], values[2], values[3]);
  return apply(editor, copy);
}

// Both coordinates must be present and within 0 to 1. For {x: 0.5} the absent y comes back as an
// empty optional, not as an error, so it is refused explicitly.
AIAppControlResult<QPointF> imageEditorPoint(const AIJSONValue& element) {
  const auto notNormalized = [] { return AIAppControlError::invalid(QStringLiteral("points require normalized x,y")); };
  if (!element.is_object()) return std::unexpected(notNormalized());
  double coordinates[2];
  const char* keys[] = {"x", "y"};
  for (int index = 0; index < 2; ++index) {
    const auto value = boundedNumberArgument(keys[index], element, 0, 1);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::unexpected(notNormalized());
    coordinates[index] = **value;
  }
  // Comes last, so a point that lacks a coordinate is reported for that and not for an extra
  // field.
  if (const auto known = rejectUnknownFields(element, {"x", "y"}); !known) return std::unexpected(known.error());
  return QPointF(coordinates[0], coordinates[1]);
}

// Builds the mark completely before the recipe is copied; the first bad point, colour or width
// ends the command with nothing added.
AIControlReply markup(ImageEditorModel& editor, const AIControlArguments& arguments) {
  const auto points = optionalArrayArgument("points", arguments);
  if (!points) return std::unexpected(points.error());
  if (!*points) return std::unexpected(AIAppControlError::missing(QStringLiteral("points")));
  // Tested before the points are converted, so an oversized list is refused without being walked.
  if ((*points)->empty() || (*points)->size() > 10'000) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("markup requires 1...10000 points")));
  }
  ImageMarkup mark;
  for (const auto& element : **points) {
    const auto point = imageEditorPoint(element);
    if (!point) return std::unexpected(point.error());
    mark.points.push_back(*point);
  }
  const auto kind = requiredStringArgument("kind", arguments);
  if (!kind) return std::unexpected(kind.error());
  mark.kind = *kind;
  const auto text = optionalStringArgument("text", arguments);
  if (!text) return std::unexpected(text.error());
  mark.text = text->value_or(QString());
  struct Channel {
    const char* key;
    double lower;
    double upper;
    double fallback;
    double* target;
  };
  // Defaults apply per channel: with no colour given the mark gets 1, 0.2, 0.1, a red, and a lone
  // blue of 1 changes only the last number. Width is 0.005 unless given.
  const Channel channels[] = {{"red", 0, 1, 1, &mark.red},
                              {"green", 0, 1, 0.2, &mark.green},
                              {"blue", 0, 1, 0.1, &mark.blue},
                              {"width", 0.001, 0.2, 0.005, &mark.width}};
  for (const auto& channel : channels) {
    const auto value = boundedNumberArgument(channel.key, arguments, channel.lower, channel.upper);
    if (!value) return std::unexpected(value.error());
    *channel.target = value->value_or(channel.fallback);
  }
  const auto font = optionalStringArgument("font_name", arguments);
  if (!font) return std::unexpected(font.error());
  mark.fontName = *font;
  // Other kinds get through here with a single point.
  if ((mark.kind == QLatin1String("Arrow") || mark.kind == QLatin1String("Rectangle")) && mark.points.size() < 2) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("Arrow and Rectangle need two points")));
  }
  ImageEditRecipe copy = editor.recipe();
  // Appended at the end, so existing marks keep the indices that remove_markup takes.
  copy.marks.push_back(std::move(mark));
  return apply(editor, copy);
}

// Later marks move down by one: after index 1 of three marks is removed, the former index 2 is 1.
// Further removals must therefore go by the indices in the status this returns.
AIControlReply removeMarkup(ImageEditorModel& editor, const AIControlArguments& arguments) {
  const auto index = requiredIntegerArgument("index", arguments);
  if (!index) return std::unexpected(index.error());
  ImageEditRecipe copy = editor.recipe();
  // Compared as signed 64-bit values before the number is used as an iterator offset. With no
  // marks, even index 0 is refused.
  if (*index < 0 || *index >= static_cast<std::int64_t>(copy.marks.size())) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown markup index")));
  }
  copy.marks.erase(copy.marks.begin() + *index);
  return apply(editor, copy);
}

// The geometry commands on a copy; none for another word.
std::optional<ImageEditRecipe> geometryEdit(const ImageEditRecipe& recipe, const QString& command) {
  ImageEditRecipe copy = recipe;
  const QRectF old = recipe.crop;
  if (command == QLatin1String("rotate_left")) {
    // The second modulo keeps the result within 0 to 3 even for a negative count: 3 gives 0, and
    // -2 gives -1, then 3.
    copy.turns = ((recipe.turns + 1) % 4 + 4) % 4;
    // A quarter turn exchanges the axes, so a horizontal flip becomes a vertical one and the
    // reverse. Both read the old recipe, so the first assignment does not disturb the second.
    copy.flipX = recipe.flipY;
    copy.flipY = recipe.flipX;
    // The crop turns with the picture, a point (x, y) going to (y, 1 - x). A crop at 0.1, 0.2 of
    // size 0.3 by 0.4 has its right edge at 0.4 and becomes 0.2, 0.6 of size 0.4 by 0.3, so the
    // same part of the image stays selected.
    copy.crop = QRectF(old.top(), 1 - old.right(), old.height(), old.width());
  } else if (command == QLatin1String("flip_horizontal")) {
    copy.flipX = !recipe.flipX;
    // Mirrors the crop along with the picture and keeps its width: edges at 0.1 and 0.4 become 0.6
    // and 0.9. Without it the flip would select another part of the image.
    copy.crop.moveLeft(1 - old.right());
  } else if (command == QLatin1String("flip_vertical")) {
    copy.flipY = !recipe.flipY;
    // The same on the other axis: top 0.2 and bottom 0.6 become 0.4 and 0.8.
    copy.crop.moveTop(1 - old.bottom());
  } else if (command == QLatin1String("reset_crop")) {
    // Touches the crop alone; turns, flips, colours and marks stay.
    copy.crop = QRectF(0, 0, 1, 1);
  } else if (command == QLatin1String("reset")) {
    // Carries nothing over from the current recipe, the marks included.
    copy = ImageEditRecipe::neutral();
  } else {
    // Tells the caller that the word is no geometry command, so it goes on to undo, redo and
    // clear.
    return std::nullopt;
  }
  return copy;
}

AIAppControlResult<void> checkFields(const AIControlArguments& arguments, const std::set<std::string>& allowed) {
  return rejectUnknownFields(arguments, allowed);
}

QCoro::Task<AIControlReply> importAuthorized(ImageEditorModel& editorRef, AIControlArguments arguments,
                                             std::stop_token stop) {
  // Redeeming spends the token, so an import that then fails, is stopped or finds the editor busy
  // needs a new authorize_import.
  const auto file = redeemMediaToken(arguments);
  if (!file) co_return std::unexpected(file.error());
  QPointer<ImageEditorModel> editor(&editorRef);
  const auto busy = [] { return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Image Editor is busy"))); };
  if (editor->busy()) co_return busy();
  // Awaited to its end on the editor's worker: a slow load is still an
  // import under way, never reported as over while it goes on.
  auto importing = editor->importFile(file->url, stop);
  const auto end = co_await importing;
  // The model may have been destroyed during the load, so it is tested before its error or status
  // is read.
  if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The image editor is not available.")));
  // Only a finished import falls through to the status reply; a stop is answered as a cancellation
  // and not as a failure.
  switch (end) {
    case ImageEditorModel::ImportEnd::stopped: co_return std::unexpected(controlCancelled());
    case ImageEditorModel::ImportEnd::busy: co_return busy();
    case ImageEditorModel::ImportEnd::failed:
      co_return std::unexpected(AIAppControlError::unavailable(editor->error().value_or(QStringLiteral("The image could not be imported."))));
    case ImageEditorModel::ImportEnd::imported: break;
  }
  co_return imageEditorStatusText(*editor);
}

// Checks all its arguments before reserving a file, so a bad value leaves no reservation behind.
// The editor is not used after the wait, so it needs no second test here.
QCoro::Task<AIControlReply> exportImage(AppModel& model, ImageEditorModel& editorRef, AIControlArguments arguments) {
  QPointer<ImageEditorModel> editor(&editorRef);
  const auto width = optionalIntegerArgument("width", arguments);
  if (!width) co_return std::unexpected(width.error());
  if (*width && (**width < 1 || **width > 16'000)) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("width must be 1...16000")));
  }
  const auto format = optionalStringArgument("format", arguments);
  if (!format) co_return std::unexpected(format.error());
  const QString kind = format->value_or(QStringLiteral("png"));
  if (kind != QLatin1String("png") && kind != QLatin1String("jpeg")) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("format must be png or jpeg")));
  }
  const auto quality = boundedNumberArgument("quality", arguments, 0.1, 1);
  if (!quality) co_return std::unexpected(quality.error());
  const auto filename = optionalStringArgument("filename", arguments);
  if (!filename) co_return std::unexpected(filename.error());
  const bool jpeg = kind == QLatin1String("jpeg");
  const auto reserved = reserveExportFile(model.aiWorkspaceRootURL(), filename->value_or(QStringLiteral("Edited Image")),
                                          jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
  if (!reserved) co_return std::unexpected(AIAppControlError::unavailable(reserved.error()));
  // Without a width the editor's own export width is brought into range: 24000 becomes 16000 and 0
  // becomes 1. A given width outside the range was refused above instead. Either way the number
  // fits an int.
  const int pixels = static_cast<int>(width->value_or(std::clamp<qint64>(editor->exportWidth(), 1, 16'000)));
  const double fraction = quality->value_or(0.9);
  // Device and inode go along because a path alone does not identify the very file that was
  // reserved.
  auto exporting =
      editor->exportIntoReservation(reserved->path, pixels, jpeg, fraction, {reserved->device, reserved->inode});
  const auto exported = co_await exporting;
  if (!exported) {
    // A failed export gives its reservation up; after a success the file stays as the result.
    releaseExportReservation(*reserved);
    co_return std::unexpected(AIAppControlError::unavailable(exported.error().message));
  }
  co_return QStringLiteral("Image exported: ") + QString::fromStdString(reserved->path.string());
}

// With the user's leave, the edited image as the worker renders it, one
// small JPEG in Inspections; an edit made meanwhile, before or while the
// picture is written, drops it.
QCoro::Task<AIControlReply> inspectImage(AppModel& model, ImageEditorModel& editorRef, AIControlArguments arguments,
                                         std::stop_token stop) {
  QPointer<ImageEditorModel> editor(&editorRef);
  auto asking = requestInspectionPermission(
      arguments, QStringLiteral("Inspect the current image to make or verify the requested edits."),
      AIInspectionSubject::editedImage, stop);
  const auto allowed = co_await asking;
  if (!allowed) co_return std::unexpected(allowed.error());
  // The alert can stay open for long, so the stop and the editor's state are looked at afresh: the
  // image may have been cleared or another task begun.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!editor || editor->busy() || !editor->hasImage()) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Image Editor changed while awaiting permission. Inspect again.")));
  }
  // Taken after the consent and before the rendering, so edits made while the alert was open are
  // simply part of the picture. Both later tests compare against these two values.
  const ImageEditRecipe recipe = editor->recipe();
  const qint64 generation = editor->generation();
  auto encoding = editor->inspectionJPEG();
  // Busy from here through the picture's write, let go on every way out.
  struct Holding {
    QPointer<ImageEditorModel> editor;
    // Set up before the first wait on the encoding, so each return below runs it. The pointer is
    // guarded because the model may be gone by then.
    ~Holding() {
      if (editor) editor->finishInspection();
    }
  } holding{editor};
  const auto encoded = co_await encoding;
  const auto& jpeg = encoded.bytes;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The image editor is not available.")));
  if (!jpeg) co_return std::unexpected(AIAppControlError::unavailable(jpeg.error().text()));
  // Both have to be unchanged. The recipe is compared by value, so an edit that was undone again
  // passes that half and is left to the generation to tell.
  if (editor->generation() != generation || !(editor->recipe() == recipe)) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("The image changed during inspection. Inspect again before editing.")));
  }
  // Copied here on the caller's side, so the worker closures need neither the model nor the
  // editor.
  const std::filesystem::path root = model.aiWorkspaceRootURL();
  // A fresh identifier for each picture, so a new inspection does not write over one that an
  // earlier answer names.
  const QString name =
      QStringLiteral("image-editor-%1.jpg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
  // The folder's checks, the pruning and the synced write (file and folder)
  // go to the pool; the picture is small (at most 1 MiB), written once.
  ThreadPoolWork<std::expected<void, AIAppControlError>> writing{
      [root, file = name.toStdString(), bytes = jpeg->toStdString()]() -> std::expected<void, AIAppControlError> {
        const auto folder = inspectionsFolder(root);
        if (!folder) return std::unexpected(folder.error());
        // Pruned before the write, so the new picture is not itself a candidate for removal. A
        // failed pruning ends the inspection before anything is written.
        if (auto pruned = pruneImageEditorInspectionImages(*folder); !pruned) return std::unexpected(pruned.error());
        // The atomic write keeps a half-written JPEG from appearing under this name; mode 0600
        // limits the file to its owner.
        if (const auto written = KestrelwoodCore::writeFileAtomically(*folder / file, bytes, 0600); !written) {
          return std::unexpected(
              AIAppControlError::unavailable(QString::fromStdString(written.error().message())));
        }
        return {};
      }};
  const auto written = co_await writing;
  if (!written) co_return std::unexpected(written.error());
  // An edit taken while the picture was written makes it stale: it goes, so
  // no answer describes a picture that no longer stands.
  if (stop.stop_requested() || !editor || editor->generation() != generation || !(editor->recipe() == recipe)) {
    // Resolves the folder again and ignores a failed removal, since the command answers with an
    // error either way.
    ThreadPoolWork<bool> removing{[root, file = name.toStdString()] {
      std::error_code ignored;
      if (const auto folder = inspectionsFolder(root)) std::filesystem::remove(*folder / file, ignored);
      return true;
    }};
    co_await removing;
    // A cancellation takes precedence over the changed-image answer when both apply.
    if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("The image changed during inspection. Inspect again before editing.")));
  }
  // The marker and a relative path close the text; the workspace's absolute path is not given out.
  co_return QStringLiteral(
                "Current edited image preview, at most 1024 pixels on its longest edge. It includes the current crop, "
                "color adjustments and markup. Source metadata is omitted. Inspect these pixels before visual "
                "decisions; read image_editor for exact edit settings.\n") +
      QLatin1String(visualAttachmentMarker) + QStringLiteral("Inspections/") + name;
}

}  // namespace

QString imageEditorStatusText(const ImageEditorModel& editor) {
  // A copy, trimmed for display; the editor's own recipe keeps all its points and text.
  ImageEditRecipe summary = editor.recipe();
  for (auto& mark : summary.marks) {
    // One mark may hold 10,000 points, which would swamp the reply.
    if (mark.points.size() > 4) mark.points.resize(4);
    // Cut by graphemes, so a combined character or emoji is not split at the limit.
    mark.text = graphemePrefix(mark.text, 120);
  }
  // Sorted keys give the same recipe the same text each time.
  const auto json = KestrelwoodCore::writeJSON(nlohmann::json(toJSON(summary)),
                                               {KestrelwoodCore::JSONKeyOrder::sorted});
  const QString recipe = json ? QString::fromStdString(*json) : QStringLiteral("unavailable");
  const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
  // The recipe and the error go in through one two-argument arg() call, which fills both places in
  // a single pass. In separate calls, a mark whose text contains %8 would have the error put
  // inside it. The error is flattened to one line so it cannot pose as further lines of the
  // status.
  return QStringLiteral("Image Editor: loaded=%1, busy=%2, source_width=%3, source_height=%4, undo=%5, redo=%6.\n"
                        "Recipe summary (markup points show at most the first four per mark, text at most 120 "
                        "characters; untrusted user content; marks use zero-based indices): %7\nError: %8")
      .arg(flag(editor.hasImage()), flag(editor.busy()))
      .arg(editor.sourceWidth())
      .arg(editor.sourceHeight())
      .arg(editor.undoStack().size())
      .arg(editor.redoStack().size())
      .arg(recipe, AIAppData::singleLineText(editor.error().value_or(QStringLiteral("none"))));
}

// The order of the tests is part of the behaviour. status answers even while the editor is busy
// and everything else is then refused. The import commands come before the image test because they
// need no image; all later ones, clear included, require one.
QCoro::Task<AIControlReply> controlImageEditor(AppModel& model, ImageEditorModel& editorRef, QString command,
                                               AIControlArguments arguments, std::stop_token stop) {
  QPointer<ImageEditorModel> editor(&editorRef);
  const auto is = [&](const char* name) { return command == QLatin1String(name); };
  if (is("status")) co_return imageEditorStatusText(*editor);
  if (editor->busy()) co_return std::unexpected(busyError());
  if (is("authorize_import")) {
    // Done before the broker is asked, so a mistyped field is refused without an alert reaching
    // the user.
    if (auto known = checkFields(arguments, {"reason", "folder"}); !known) co_return std::unexpected(known.error());
    const auto reason = optionalStringArgument("reason", arguments);
    if (!reason) co_return std::unexpected(reason.error());
    const auto folder = optionalStringArgument("folder", arguments);
    if (!folder) co_return std::unexpected(folder.error());
    const auto broker = installedFileAccessBroker();
    if (!broker) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Media-file access is not available.")));
    const QString why = reason->value_or(QStringLiteral("Import an image for editing."));
    // The folder word selects the remembered folder, so by default an always-allowed image folder
    // is kept apart from the one under "media".
    const QString where = folder->value_or(QStringLiteral("images"));
    auto authorizing = broker->authorize(AIMediaFileKind::media, why, where, stop);
    const auto file = co_await authorizing;
    if (!file) co_return std::unexpected(file.error());
    co_return QStringLiteral("Image import authorized. Use import_authorized {token:\"%1\"}.")
        .arg(file->token.toString(QUuid::WithoutBraces).toUpper());
  }
  if (is("import_authorized")) {
    if (auto known = checkFields(arguments, {"token"}); !known) co_return std::unexpected(known.error());
    auto importing = importAuthorized(*editor, arguments, stop);
    co_return co_await importing;
  }
  if (!editor->hasImage()) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("No image is loaded. Use authorize_import and import_authorized first.")));
  }
  if (is("export")) {
    if (auto known = checkFields(arguments, {"filename", "width", "format", "quality"}); !known) {
      co_return std::unexpected(known.error());
    }
    auto exporting = exportImage(model, *editor, arguments);
    co_return co_await exporting;
  }
  if (is("inspect")) {
    if (auto known = checkFields(arguments, {"reason"}); !known) co_return std::unexpected(known.error());
    auto inspecting = inspectImage(model, *editor, arguments, stop);
    co_return co_await inspecting;
  }
  if (is("configure")) {
    if (auto known = checkFields(arguments, {"exposure", "sharpness", "angle", "contrast", "vibrance", "shadows",
                                             "highlights", "temperature", "tint"});
        !known) {
      co_return std::unexpected(known.error());
    }
    co_return configure(*editor, arguments);
  }
  if (is("crop")) {
    if (auto known = checkFields(arguments, {"x", "y", "width", "height"}); !known) co_return std::unexpected(known.error());
    co_return crop(*editor, arguments);
  }
  if (is("markup")) {
    if (auto known = checkFields(arguments, {"kind", "points", "text", "red", "green", "blue", "width", "font_name"});
        !known) {
      co_return std::unexpected(known.error());
    }
    co_return markup(*editor, arguments);
  }
  if (is("remove_markup")) {
    if (auto known = checkFields(arguments, {"index"}); !known) co_return std::unexpected(known.error());
    co_return removeMarkup(*editor, arguments);
  }
  // The commands from here on take no arguments. An unknown word that comes with arguments is
  // therefore refused for those, and reaches the unsupported answer only without them.
  if (auto known = checkFields(arguments, {}); !known) co_return std::unexpected(known.error());
  // Goes through apply() like the other edits, so a turned or mirrored crop is validated too.
  if (const auto edited = geometryEdit(editor->recipe(), command)) co_return apply(*editor, *edited);
  if (is("undo") || is("redo")) {
    // These go straight to the model without the recipe check in apply(); the undo and redo counts
    // in the status show what is left.
    if (is("undo")) editor->undo();
    if (is("redo")) editor->redo();
    co_return imageEditorStatusText(*editor);
  }
  if (is("clear")) {
    auto clearing = editor->clearEditor();
    co_await clearing;
    if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The image editor is not available.")));
    // The wait yields no result of its own, so a failed clearing is read from the editor's error.
    if (editor->error()) co_return std::unexpected(AIAppControlError::unavailable(*editor->error()));
    co_return imageEditorStatusText(*editor);
  }
  co_return std::unexpected(unsupported());
}

QCoro::Task<AIControlReply> AIImageEditorControl::handleModuleCommand(AppModel& model, QString command,
                                                                      AIControlArguments arguments, AIControlProgress,
                                                                      std::stop_token stop) {
  // The cast gives null both for a missing editor and for one of another type, so one test answers
  // the two cases.
  auto* editor = dynamic_cast<ImageEditorModel*>(model.imageEditor());
  if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The image editor is not available.")));
  // The command and arguments move into the inner coroutine's own parameters, which last through
  // its waits.
  auto controlling = controlImageEditor(model, *editor, std::move(command), std::move(arguments), stop);
  auto controlled = co_await controlling;
  co_return controlled;
}

// Registers one shared handler. The model arrives with each command and the editor is looked up
// then, so this can run before an editor exists.
void installImageEditorControl() {
  installModuleCommandHandler(DesktopModule::imageEditor, std::make_shared<AIImageEditorControl>());
}

}  // namespace Orvanta
