/*
 * Turns edit commands into a changed recipe, an undo step and a delayed render, and runs loads,
 * saves and exports as coroutines on the worker's pool. One-shot commands go through edit();
 * slider changes keep a gesture open, which a later commitGesture() closes into a single step.
 * Both lead to scheduleRender(), whose timer starts runRender(), which renders and then saves the
 * session. Imports, clearing and exports refuse to start while `busy_` is set and hold it until
 * their work ends. Coroutines that touch the model after a wait first check that it still exists,
 * then whether the result still counts.
 */
#include "app/imaging/image-editor/ImageEditorModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryFile>
#include <QDir>

#include <cmath>

#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

// One chooser for the whole process, shared by all models. It is empty until set, so callers test
// it before the call.
ImageEditorModel::OpenPanelChooser& openChooser() {
  static ImageEditorModel::OpenPanelChooser chooser;
  return chooser;
}

ImageEditorModel::SavePanelChooser& saveChooser() {
  static ImageEditorModel::SavePanelChooser chooser;
  return chooser;
}

QString failureText(ImageEditorFailure failure) { return ImageEditorError::of(failure).text(); }

// Only errors with a `failure` have text to look up in the translations; other text, such as a
// system message, is shown as it came.
QString translatedText(const ImageEditorError& error) {
  const QString text = error.text();
  return error.failure ? QCoreApplication::translate("ImageEditor", text.toUtf8().constData()) : text;
}

// Pasted or dropped bytes in a file only this user can read, made
// exclusively; the caller removes it after the load.
std::expected<QString, ImageEditorError> writePrivateTemporary(const QByteArray& data) {
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/XXXXXX"));
  // The file must outlive this object, since the loader opens it by path after the return.
  file.setAutoRemove(false);
  if (!file.open()) return std::unexpected(ImageEditorError::described(file.errorString()));
  // The flush brings out errors that buffering would hide, such as a full disk. The message is
  // read before close(), which can reset it.
  if (file.write(data) != data.size() || !file.flush()) {
    const QString text = file.errorString();
    file.close();
    QFile::remove(file.fileName());
    return std::unexpected(ImageEditorError::described(text));
  }
  file.close();
  return file.fileName();
}

// The first file URL of a drag or clipboard, or none.
std::optional<QUrl> firstFileURL(const QMimeData* data) {
  // Web addresses are skipped, so a picture dragged along with its link is still taken from its
  // bytes.
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url;
  }
  return std::nullopt;
}

std::optional<QByteArray> pastedImageBytes(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  // PNG wins when both are offered; other formats count as no image here.
  for (const char* type : {"image/png", "image/tiff"}) {
    if (data->hasFormat(QLatin1String(type))) return data->data(QLatin1String(type));
  }
  return std::nullopt;
}

}  // namespace

void ImageEditorModel::setOpenPanelChooser(OpenPanelChooser chooser) { openChooser() = std::move(chooser); }
void ImageEditorModel::setSavePanelChooser(SavePanelChooser chooser) { saveChooser() = std::move(chooser); }

ImageEditorModel::ImageEditorModel(const QString& directory, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      worker_(std::make_shared<ImageEditorWorker>(directory)) {}

// The queued jobs hold a raw pointer to the worker, so the queue must run empty before the members
// go. The timer goes first, so that no further render starts. This blocks the calling thread until
// the running job is done.
ImageEditorModel::~ImageEditorModel() {
  renderTimer_.reset();
  worker_->queue().waitForDone();
}

// Setters: a signal only for a real change.

void ImageEditorModel::assignRecipe(ImageEditRecipe recipe) {
  if (recipe == recipe_) return;
  recipe_ = std::move(recipe);
  emit recipeChanged();
}

void ImageEditorModel::setRecipe(ImageEditRecipe recipe) { assignRecipe(std::move(recipe)); }

void ImageEditorModel::setPreview(QImage image) {
  // Only null over null counts as no change; any other image signals, without a comparison of
  // pixels.
  if (image.isNull() && preview_.isNull()) return;
  preview_ = std::move(image);
  emit previewChanged();
}

void ImageEditorModel::setOriginal(QImage image) {
  // Renewed on every call, even when the image stays null, so an ID taken before an import, a
  // restore or a clear no longer matches afterwards.
  capabilityDocumentID_ = QUuid::createUuid();
  if (image.isNull() && original_.isNull()) return;
  original_ = std::move(image);
  emit originalChanged();
}

void ImageEditorModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

void ImageEditorModel::setError(std::optional<QString> error) {
  if (error_ == error) return;
  error_ = std::move(error);
  emit errorChanged();
}

void ImageEditorModel::setExportWidth(qint64 width) {
  if (exportWidth_ == width) return;
  exportWidth_ = width;
  emit exportWidthChanged();
}

void ImageEditorModel::setJpeg(bool jpeg) {
  if (jpeg_ == jpeg) return;
  jpeg_ = jpeg;
  emit jpegChanged();
}

void ImageEditorModel::setQuality(double quality) {
  if (quality_ == quality) return;
  quality_ = quality;
  emit qualityChanged();
}

void ImageEditorModel::setHasActiveCanvasEdit(bool active) {
  if (hasActiveCanvasEdit_ == active) return;
  hasActiveCanvasEdit_ = active;
  emit hasActiveCanvasEditChanged();
}

void ImageEditorModel::setSourceSize(qint64 width, qint64 height) {
  if (sourceWidth_ == width && sourceHeight_ == height) return;
  sourceWidth_ = width;
  sourceHeight_ = height;
  emit sourceSizeChanged();
}

void ImageEditorModel::setSourceName(std::optional<QString> name) {
  if (sourceName_ == name) return;
  sourceName_ = std::move(name);
  emit sourceNameChanged();
}

void ImageEditorModel::setLastExportURL(std::optional<QUrl> url) {
  if (lastExportURL_ == url) return;
  lastExportURL_ = std::move(url);
  emit lastExportURLChanged();
}

void ImageEditorModel::setStacks(std::vector<ImageEditRecipe> undo, std::vector<ImageEditRecipe> redo) {
  if (undo == undoStack_ && redo == redoStack_) return;
  // Both stacks are in place before the one signal, so a listener never sees a new undo stack
  // beside an old redo stack.
  undoStack_ = std::move(undo);
  redoStack_ = std::move(redo);
  emit historyChanged();
}

void ImageEditorModel::requestCanvasCancel() {
  // A counter rather than a flag: each request is a new value, so nothing has to reset it between
  // two requests.
  ++cancelCanvasRequest_;
  emit cancelCanvasRequestChanged();
}

// Edits.

void ImageEditorModel::beginGesture() {
  // Only the first call takes the snapshot. A drag that calls this for every movement therefore
  // goes back to its start in one undo step. The signal is needed because canUndo() is now true.
  if (!beforeGesture_) {
    beforeGesture_ = recipe_;
    emit historyChanged();
  }
}

// Closes the open gesture, if there is one. A gesture that changed nothing adds no step and keeps
// the redo stack, but still signals, because canUndo() depends on the open gesture too.
void ImageEditorModel::commitGesture() {
  if (!beforeGesture_) return;
  ImageEditRecipe before = std::move(*beforeGesture_);
  beforeGesture_.reset();
  if (!(before == recipe_)) {
    std::vector<ImageEditRecipe> undo = undoStack_;
    undo.push_back(std::move(before));
    // Drops the oldest steps: with 61 entries and a limit of 60, the first one goes.
    if (undo.size() > std::size_t(historyLimit)) undo.erase(undo.begin(), undo.end() - historyLimit);
    // A new step makes the undone ones unreachable, so the redo stack is emptied.
    setStacks(std::move(undo), {});
  }
  emit historyChanged();
  scheduleRender();
}

// Inside an open gesture, beginGesture() keeps the earlier snapshot, so the gesture and this
// change become one step and the gesture ends here.
void ImageEditorModel::edit(const std::function<void(ImageEditRecipe&)>& change) {
  beginGesture();
  const ImageEditRecipe old = recipe_;
  ImageEditRecipe next = recipe_;
  change(next);
  // Marks the change left alone are carried over from the old recipe's geometry to the new one. A
  // change that edits the marks itself has already placed them, so they are not moved again.
  if (next.marks == old.marks) next.remapMarks(old, double(sourceWidth_), double(sourceHeight_));
  assignRecipe(std::move(next));
  commitGesture();
}

// Leaves the gesture open, so repeated calls from a slider add up to one step; commitGesture()
// must follow at the end of the drag. The marks are remapped from the previous value on each call,
// not from the start of the gesture.
void ImageEditorModel::setAdjustment(double value, double ImageEditRecipe::* field) {
  beginGesture();
  ImageEditRecipe next = recipe_;
  next.*field = value;
  next.remapMarks(recipe_, double(sourceWidth_), double(sourceHeight_));
  assignRecipe(std::move(next));
  scheduleRender();
}

// As setAdjustment(), but only the color changes, so the marks need no remapping.
void ImageEditorModel::setColorAdjustment(double value, double VideoEditorColor::* field) {
  beginGesture();
  ImageEditRecipe next = recipe_;
  next.color.*field = value;
  assignRecipe(std::move(next));
  scheduleRender();
}

void ImageEditorModel::applyRecipe(const ImageEditRecipe& recipe) {
  edit([&](ImageEditRecipe& r) { r = recipe; });
}

void ImageEditorModel::applyCrop(const QRectF& crop) {
  edit([&](ImageEditRecipe& r) {
    // The new crop is given in fractions of the current one and is converted to fractions of the
    // whole frame. With a current left of 0.2 and width of 0.5, a new left of 0.5 and width of 0.4
    // give 0.2 + 0.5 * 0.5 = 0.45 and 0.4 * 0.5 = 0.2.
    const QRectF c = crop.normalized();
    const QRectF current = r.crop.normalized();
    // Clamped into the frame: sums of fractions may overshoot 1 or 0 by an
    // ulp, which validation would refuse on every later render and save.
    const double x = std::clamp(current.left() + c.left() * current.width(), 0.0, 1.0);
    const double y = std::clamp(current.top() + c.top() * current.height(), 0.0, 1.0);
    const double w = std::clamp(c.width() * current.width(), 0.0, 1.0 - x);
    const double h = std::clamp(c.height() * current.height(), 0.0, 1.0 - y);
    r.crop = QRectF(x, y, w, h);
  });
}

void ImageEditorModel::resetAll() {
  edit([](ImageEditRecipe& r) { r = ImageEditRecipe::neutral(); });
}

// Crop, turns, flips and marks stay as they are.
void ImageEditorModel::resetAdjustments() {
  edit([](ImageEditRecipe& r) {
    const ImageEditRecipe neutral = ImageEditRecipe::neutral();
    r.color = neutral.color;
    r.exposure = neutral.exposure;
    r.sharpness = neutral.sharpness;
  });
}

void ImageEditorModel::resetAdjustment(double ImageEditRecipe::* field) {
  edit([field](ImageEditRecipe& r) { r.*field = ImageEditRecipe::neutral().*field; });
}

void ImageEditorModel::resetColorAdjustment(double VideoEditorColor::* field) {
  edit([field](ImageEditRecipe& r) { r.color.*field = ImageEditRecipe::neutral().color.*field; });
}

void ImageEditorModel::resetCrop() {
  edit([](ImageEditRecipe& r) { r.crop = QRectF(0, 0, 1, 1); });
}

namespace {

// The crop's edges kept within 0...1 after the arithmetic of a turn or flip.
QRectF clampedCrop(double x, double y, double w, double h) {
  // The origin is clamped first: it keeps 1 - x and 1 - y from going below 0, and std::clamp needs
  // an upper bound no smaller than the lower one.
  x = std::clamp(x, 0.0, 1.0);
  y = std::clamp(y, 0.0, 1.0);
  return QRectF(x, y, std::clamp(w, 0.0, 1.0 - x), std::clamp(h, 0.0, 1.0 - y));
}

// One quarter turn counterclockwise. The flips swap because a mirror across the shown width acts
// across the height once the picture is turned.
void turnLeft(ImageEditRecipe& r) {
  r.turns = (r.turns + 1) % 4;
  std::swap(r.flipX, r.flipY);
  const QRectF c = r.crop.normalized();
  // The old top becomes the left edge and the old right edge becomes the top. A crop at (0.1, 0.2)
  // of size 0.3 x 0.4 has its right edge at 0.4 and moves to (0.2, 0.6) with size 0.4 x 0.3.
  r.crop = clampedCrop(c.top(), 1 - c.right(), c.height(), c.width());
}

}  // namespace

void ImageEditorModel::rotateLeft() { edit(turnLeft); }

void ImageEditorModel::rotateRight() {
  edit([](ImageEditRecipe& r) {
    // Three left turns equal one right turn. They run inside one edit(), so a single undo takes
    // them back.
    for (int i = 0; i < 3; ++i) turnLeft(r);
  });
}

void ImageEditorModel::flipHorizontal() {
  edit([](ImageEditRecipe& r) {
    r.flipX = !r.flipX;
    const QRectF c = r.crop.normalized();
    // The crop is mirrored too, so it keeps the same part of the picture: a left of 0.1 and width
    // of 0.3 give a new left of 1 - 0.4 = 0.6.
    r.crop = clampedCrop(1 - c.right(), c.top(), c.width(), c.height());
  });
}

void ImageEditorModel::flipVertical() {
  edit([](ImageEditRecipe& r) {
    r.flipY = !r.flipY;
    const QRectF c = r.crop.normalized();
    r.crop = clampedCrop(c.left(), 1 - c.bottom(), c.width(), c.height());
  });
}

void ImageEditorModel::addMark(const ImageMarkup& mark) {
  edit([&](ImageEditRecipe& r) { r.marks.push_back(mark); });
}

void ImageEditorModel::updateMark(std::size_t index, const ImageMarkup& mark) {
  // Checked before edit(), so an index that no longer exists neither closes an open gesture nor
  // starts a render.
  if (index >= recipe_.marks.size()) return;
  edit([&](ImageEditRecipe& r) { r.marks[index] = mark; });
}

void ImageEditorModel::removeMark(std::size_t index) {
  if (index >= recipe_.marks.size()) return;
  edit([&](ImageEditRecipe& r) { r.marks.erase(r.marks.begin() + std::ptrdiff_t(index)); });
}

void ImageEditorModel::clearMarks() {
  edit([](ImageEditRecipe& r) { r.marks.clear(); });
}

void ImageEditorModel::undo() {
  // An open gesture becomes a step first, so undo takes back the drag in progress rather than the
  // step before it.
  commitGesture();
  if (undoStack_.empty()) return;
  std::vector<ImageEditRecipe> undo = undoStack_, redo = redoStack_;
  ImageEditRecipe previous = std::move(undo.back());
  undo.pop_back();
  // The current recipe moves to the other stack: with undo [A] and recipe B, the result is undo
  // [], redo [B] and recipe A.
  redo.push_back(recipe_);
  setStacks(std::move(undo), std::move(redo));
  assignRecipe(std::move(previous));
  scheduleRender();
}

void ImageEditorModel::redo() {
  // If the open gesture changed the recipe, this empties the redo stack and the call ends below.
  commitGesture();
  if (redoStack_.empty()) return;
  std::vector<ImageEditRecipe> undo = undoStack_, redo = redoStack_;
  ImageEditRecipe next = std::move(redo.back());
  redo.pop_back();
  // No trim to `historyLimit` is needed, since each redo only gives back a step that undo() took
  // off.
  undo.push_back(recipe_);
  setStacks(std::move(undo), std::move(redo));
  assignRecipe(std::move(next));
  scheduleRender();
}

// Renders.

void ImageEditorModel::cancelRender() {
  renderTimer_.reset();
  ++renderTask_;
}

// Each call replaces the waiting timer, so a quick run of changes renders once, 0.06 seconds after
// the last. The export notice is cleared as well.
void ImageEditorModel::scheduleRender() {
  setLastExportURL(std::nullopt);
  const qint64 g = ++generation_;
  ImageEditRecipe copy = recipe_;
  cancelRender();
  const qint64 task = renderTask_;
  QPointer<ImageEditorModel> self(this);
  // The recipe is copied into the callback, so the render gets the state of this call. The
  // returned task may be dropped: a QCoro task starts at once and runs on without its handle.
  renderTimer_ = clock_->startTimer(renderDelaySeconds, [self, copy = std::move(copy), g, task] {
    if (!self || self->renderTask_ != task) return;
    self->runRender(copy, g);
  });
}

// The recipe is taken by value because the coroutine needs it after the caller has returned.
QCoro::Task<void> ImageEditorModel::runRender(ImageEditRecipe recipe, qint64 g) {
  QPointer<ImageEditorModel> self(this);
  const qint64 task = renderTask_;
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<QImage>> render;
  render.work = [worker, recipe] { return worker->renderPreview(recipe); };
  render.pool = &worker->queue();
  auto image = co_await render;
  // `self` is tested first, since the members may be read only while the model exists.
  if (!self || self->renderTask_ != task || self->generation_ != g) co_return;
  // On failure the previous preview stays on screen and the session is not saved.
  if (!image) {
    setError(translatedText(image.error()));
    co_return;
  }
  setPreview(std::move(*image));
  ThreadPoolWork<ImageEditorResult<void>> save;
  save.work = [worker, recipe] { return worker->saveSession(recipe); };
  save.pool = &worker->queue();
  auto saved = co_await save;
  // Even if a newer edit arrived meanwhile, this save has run; only its error message is dropped.
  if (!self || self->generation_ != g) co_return;
  if (!saved) setError(translatedText(saved.error()));
}

QCoro::Task<ImageEditorModel::InspectionJPEG> ImageEditorModel::inspectionJPEG() {
  // This refusal leaves `busy_` as it was. Past this point it stays set even if the encoding
  // fails, so finishInspection() is due in that case too.
  if (busy_ || !hasImage()) co_return InspectionJPEG{std::unexpected(ImageEditorError::of(ImageEditorFailure::invalid))};
  QPointer<ImageEditorModel> self(this);
  setBusy(true);
  // A shared pointer, so the job keeps the worker alive by itself.
  std::shared_ptr<ImageEditorWorker> worker = worker_;
  ThreadPoolWork<ImageEditorResult<QByteArray>> encoding;
  encoding.work = [worker, recipe = recipe_] { return worker->inspectionJPEG(recipe); };
  encoding.pool = &worker->queue();
  auto bytes = co_await encoding;
  co_return InspectionJPEG{std::move(bytes)};
}

// Document operations.

bool ImageEditorModel::beginImport() {
  if (busy_) return false;
  didRestore_ = true;
  setBusy(true);
  ++generation_;
  cancelRender();
  setError(std::nullopt);
  return true;
}

void ImageEditorModel::importImage(std::optional<QString> name, Loader loader) {
  if (beginImport()) runImport(std::move(name), std::move(loader));
}

QCoro::Task<ImageEditorModel::ImportEnd> ImageEditorModel::importFile(QUrl url, std::stop_token stop) {
  // This refusal sets no `error` text.
  if (!url.isLocalFile()) co_return ImportEnd::failed;
  if (!beginImport()) co_return ImportEnd::busy;
  const QString path = url.toLocalFile();
  auto importing = runImport(url.fileName(), [path](ImageEditorWorker& worker) { return worker.open(path, true); },
                             std::move(stop));
  co_return co_await importing;
}

QCoro::Task<ImageEditorModel::ImportEnd> ImageEditorModel::runImport(std::optional<QString> name, Loader loader,
                                                                     std::stop_token stop) {
  QPointer<ImageEditorModel> self(this);
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<ImageEditorLoad>> load;
  load.work = [worker, loader] { return loader(*worker); };
  load.pool = &worker->queue();
  auto loaded = co_await load;
  if (!self) co_return ImportEnd::stopped;
  // The stop is heard only here, once the load has ended; later requests have no effect, as the
  // new picture is then being taken in.
  if (stop.stop_requested()) {
    setBusy(false);
    co_return ImportEnd::stopped;
  }
  if (!loaded) {
    setError(translatedText(loaded.error()));
    setBusy(false);
    co_return ImportEnd::failed;
  }
  // Edits are not blocked by `busy_`, so one made during the load may have scheduled a render of
  // the old recipe. The new generation makes that result stale.
  ++generation_;
  setOriginal(loaded->thumbnail);
  // The thumbnail stands in as the preview until the first render is done.
  setPreview(loaded->thumbnail);
  setSourceSize(loaded->width, loaded->height);
  setExportWidth(loaded->width);
  setSourceName(std::move(name));
  setLastExportURL(std::nullopt);
  assignRecipe(ImageEditRecipe::neutral());
  // A gesture left open would otherwise commit the old picture's recipe into the new history. The
  // signal below is sent separately because setStacks() stays silent when both stacks were already
  // empty.
  beforeGesture_.reset();
  setStacks({}, {});
  emit historyChanged();
  ThreadPoolWork<ImageEditorResult<void>> save;
  save.work = [worker] { return worker->saveSession(ImageEditRecipe::neutral()); };
  save.pool = &worker->queue();
  auto saved = co_await save;
  if (!self) co_return ImportEnd::stopped;
  // The new picture is already in place here; the import still ends as `failed`, and no render is
  // scheduled.
  if (!saved) {
    setError(translatedText(saved.error()));
    setBusy(false);
    co_return ImportEnd::failed;
  }
  scheduleRender();
  setBusy(false);
  co_return ImportEnd::imported;
}

void ImageEditorModel::openImage() {
  if (busy_ || !openChooser()) return;
  QPointer<ImageEditorModel> self(this);
  openChooser()([self](const QUrl& url) {
    // The panel can stay open for long: the model may be gone by then, and beginImport() checks
    // again whether another operation has started.
    if (self && url.isLocalFile()) self->openDroppedFile(url, url.fileName());
  });
}

void ImageEditorModel::openDroppedFile(const QUrl& url, const QString& name) {
  if (!url.isLocalFile()) return;
  const QString path = url.toLocalFile();
  importImage(name.isEmpty() ? std::optional<QString>(QFileInfo(path).fileName()) : std::optional<QString>(name),
              [path](ImageEditorWorker& worker) { return worker.open(path, true); });
}

void ImageEditorModel::importImageData(const QByteArray& data) {
  if (busy_) return;
  // Exactly 100,000,000 bytes are still accepted.
  if (qint64(data.size()) > maximumPastedBytes) {
    setError(failureText(ImageEditorFailure::tooLarge));
    return;
  }
  // Up to 100 MB: written on the worker, not on the GUI thread.
  importImage(std::nullopt, [data](ImageEditorWorker& worker) -> ImageEditorResult<ImageEditorLoad> {
    auto temporary = writePrivateTemporary(data);
    if (!temporary) return std::unexpected(temporary.error());
    auto result = worker.open(*temporary, true, false);
    // Removed whether or not the load succeeded, since the temporary file no longer removes
    // itself.
    QFile::remove(*temporary);
    return result;
  });
}

void ImageEditorModel::pasteImage() { pasteFrom(QGuiApplication::clipboard()->mimeData()); }

void ImageEditorModel::pasteFrom(const QMimeData* data) {
  if (busy_) return;
  // A copied file wins over image bytes, which keeps its name for the export proposal.
  if (auto url = firstFileURL(data)) {
    openDroppedFile(*url, url->fileName());
    return;
  }
  auto bytes = pastedImageBytes(data);
  if (!bytes) {
    setError(QCoreApplication::translate("ImageEditor", "Copy an image first."));
    return;
  }
  importImageData(*bytes);
}

// True means that the data was taken up, not that the import succeeded; a later failure shows as
// `error`.
bool ImageEditorModel::acceptDrop(const QMimeData* data) {
  if (busy_ || data == nullptr) return false;
  if (auto url = firstFileURL(data)) {
    openDroppedFile(*url, url->fileName());
    return true;
  }
  // Takes the first image format in the order the source lists them, whatever its type, unlike
  // pasteFrom() with its fixed two.
  for (const QString& format : data->formats()) {
    if (!format.startsWith(QLatin1String("image/"))) continue;
    importImageData(data->data(format));
    return true;
  }
  return false;
}

void ImageEditorModel::restoreIfNeeded() {
  if (didRestore_) return;
  // Set before the work starts, so a second call during the restore does nothing.
  didRestore_ = true;
  restoring_ = true;
  setBusy(true);
  runRestore();
}

QCoro::Task<void> ImageEditorModel::runRestore() {
  QPointer<ImageEditorModel> self(this);
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<ImageEditorRestoredSession>> restore;
  restore.work = [worker] { return worker->restoreSession(); };
  restore.pool = &worker->queue();
  auto restored = co_await restore;
  if (!self) co_return;
  // A failed restore shows no message; the editor simply stays as it was.
  if (restored) applyRestoredSession(*restored);
  // Cleared before setBusy(), so that listeners to its signal see the restore as finished.
  restoring_ = false;
  setBusy(false);
}

void ImageEditorModel::applyRestoredSession(const ImageEditorRestoredSession& restored) {
  setOriginal(restored.load.thumbnail);
  setSourceSize(restored.load.width, restored.load.height);
  setExportWidth(restored.load.width);
  setSourceName(restored.originalPath ? std::optional<QString>(QFileInfo(*restored.originalPath).fileName())
                                      : std::nullopt);
  assignRecipe(restored.recipe);
  // The preview is not set here; this render supplies it.
  scheduleRender();
}

QCoro::Task<void> ImageEditorModel::clearEditor() {
  if (busy_) co_return;
  QPointer<ImageEditorModel> self(this);
  setBusy(true);
  ++generation_;
  cancelRender();
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<void>> clear;
  clear.work = [worker] { return worker->clear(); };
  clear.pool = &worker->queue();
  auto cleared = co_await clear;
  if (!self) co_return;
  // The picture and recipe are emptied only after the worker has cleared its side, so a failure
  // leaves them in place.
  if (!cleared) {
    setError(translatedText(cleared.error()));
    setBusy(false);
    co_return;
  }
  didRestore_ = true;
  setOriginal(QImage());
  setPreview(QImage());
  setSourceSize(0, 0);
  setExportWidth(1600);
  setSourceName(std::nullopt);
  setLastExportURL(std::nullopt);
  assignRecipe(ImageEditRecipe::neutral());
  setStacks({}, {});
  beforeGesture_.reset();
  emit historyChanged();
  setError(std::nullopt);
  setBusy(false);
}

void ImageEditorModel::requestExport() {
  if (!hasImage() || busy_) return;
  ++exportRequest_;
  emit exportRequestChanged();
}

QString ImageEditorModel::proposedExportName() const {
  const QString extension = jpeg_ ? QStringLiteral("jpg") : QStringLiteral("png");
  if (!sourceName_) return QCoreApplication::translate("ImageEditor", "Edited Image") + QLatin1Char('.') + extension;
  // Only the last extension is cut: "trip.day1.tiff" gives "trip.day1 – Edited.png".
  const QString base = QFileInfo(*sourceName_).completeBaseName();
  return base + QStringLiteral(" \u2013 ") + QCoreApplication::translate("ImageEditor", "Edited") + QLatin1Char('.') +
         extension;
}

void ImageEditorModel::exportWithSavePanel() {
  if (busy_ || !hasImage() || !saveChooser()) return;
  // Ends an open gesture before the panel appears; exportTo() commits again, for edits made while
  // it was open.
  commitGesture();
  QPointer<ImageEditorModel> self(this);
  saveChooser()(proposedExportName(), jpeg_, [self](const QUrl& url) {
    if (self && url.isLocalFile()) self->exportTo(url);
  });
}

QCoro::Task<void> ImageEditorModel::exportTo(QUrl destination) {
  if (busy_ || !hasImage() || !destination.isLocalFile()) co_return;
  QPointer<ImageEditorModel> self(this);
  commitGesture();
  setBusy(true);
  setError(std::nullopt);
  setLastExportURL(std::nullopt);
  // The recipe and settings are copied before the wait, so changes made during the export do not
  // reach the file.
  const ImageEditRecipe recipe = recipe_;
  // Clamped before the cast, as a 64-bit width may not fit an int: 5,000,000,000 becomes
  // 1,000,000, and anything below -1 becomes -1.
  const int width = int(std::clamp<qint64>(exportWidth_, -1, 1'000'000));
  const bool jpeg = jpeg_;
  const double quality = quality_;
  const QString path = destination.toLocalFile();
  ImageEditorWorker* worker = worker_.get();
  ThreadPoolWork<ImageEditorResult<void>> exported;
  // The save panel asked before replacing a file.
  exported.work = [worker, recipe, path, width, jpeg, quality] {
    return worker->exportImage(recipe, path, width, jpeg, quality, ImageEditorExistingFile::replace);
  };
  exported.pool = &worker->queue();
  auto result = co_await exported;
  if (!self) co_return;
  if (result) {
    setLastExportURL(destination);
  } else {
    setError(translatedText(result.error()));
  }
  setBusy(false);
}

}  // namespace Orvanta
