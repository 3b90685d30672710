// Filled PDF drafts: Poppler for the fields, values and text boxes, qpdf for
// the fitted sizes in each widget's /DA.
#include "app/info/documents/engine/DocumentEngineParts.h"

#include <fcntl.h>
#include <unistd.h>

#include <QColor>

#include <poppler-annotation.h>
#include <poppler-form.h>
#include <poppler-qt6.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>

#include "app/info/documents/DocumentCoding.h"
#include "app/info/documents/DocumentDraftWriter.h"
#include "app/info/documents/DocumentExtractor.h"
#include "app/platform/text/GraphemeText.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

const QString notFittingText = QStringLiteral(
    "A value does not fit legibly in its form field. Enlarge the overlay or use a PDF editor; the original has not "
    "been changed.");
const QString notSavedText = QStringLiteral("The filled draft could not be saved. The original is unchanged.");

// The unexpected value converts to a DocumentResult of any value type, so one helper serves all
// the failure returns here.
std::unexpected<DocumentError> draftFailure(const QString& text) { return std::unexpected(DocumentError::message(text)); }

// One fill bound for a form field. writeFittedAppearances uses the name and size, then the Poppler
// pass uses the name and value, so both passes must read the same list.
struct FieldFill {
  QString name;  // the field's fully qualified name, which qpdf finds it by
  QString value;
  double fontSize = 12;
};

// One fill drawn as free text on the page. The index counts from 0, while the page of a
// DocumentFill counts from 1.
struct BoxFill {
  int pageIndex = 0;
  QRectF boundary;  // normalised, top-left origin
  QString value;
  double fontSize = 12;
};

// The stages' files beside the draft, made as the shared atomic writer makes
// its temporaries: named and marked as its own, so that what a crash leaves
// (a copy holding the user's facts) is swept at a later start. qpdf and
// Poppler write each by its path into the same file, which keeps the mark and
// the flock of the descriptor held here. Whatever is not published as the
// draft is removed when this goes.
class DraftTemporaries {
 public:
  // The destination needs a folder part: a bare file name has an empty parent path, which cannot
  // be opened, and make() then returns an empty path.
  explicit DraftTemporaries(const fs::path& destination)
      : folderPath_(destination.parent_path()), name_(destination.filename().string()) {
    // Holding the folder open lets creating, renaming and removing all act on the same directory.
    // A failed open leaves -1, which make() checks for.
    folder_ = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // The destructor unlinks names and closes descriptors, so a copy would do both twice.
  DraftTemporaries(const DraftTemporaries&) = delete;
  DraftTemporaries& operator=(const DraftTemporaries&) = delete;
  ~DraftTemporaries() {
    for (const auto& temporary : held_) {
      ::unlinkat(folder_, temporary.name.c_str(), 0);
      ::close(temporary.fd);
    }
    if (folder_ >= 0) ::close(folder_);
  }

  // A new temporary's path; empty when none could be made.
  QString make() {
    if (folder_ < 0) return {};
    auto made = KestrelwoodCore::createAtomicWriteTemporary(folder_, name_);
    if (!made) return {};
    // From here the destructor removes the file, whichever way drawPDFDraft returns, unless
    // publish() takes the entry out again.
    held_.push_back(std::move(*made));
    return pathOf(held_.back());
  }

  // Seals the temporary at `path` and renames it over the draft.
  bool publish(const QString& path) {
    // Callers know a temporary only by its path, so the entry that holds its name and descriptor
    // is looked up again. A path that make() did not give out yields false.
    const auto temporary = std::ranges::find_if(held_, [&](const auto& held) { return pathOf(held) == path; });
    // Sealing comes before the rename, so a failed seal leaves the destination's name untouched.
    // The rename replaces an existing draft in one step. On failure the entry stays in held_ and
    // the destructor cleans it up.
    if (temporary == held_.end() || !KestrelwoodCore::sealAtomicWriteTemporary(*temporary) ||
        ::renameat(folder_, temporary->name.c_str(), folder_, name_.c_str()) != 0) {
      return false;
    }
    ::close(temporary->fd);
    // The entry has to go once its descriptor is closed, or the destructor would close that number
    // a second time, by when it may belong to another file. Syncing the folder then makes the new
    // name itself durable.
    held_.erase(temporary);
    ::fsync(folder_);
    return true;
  }

 private:
  QString pathOf(const KestrelwoodCore::AtomicWriteTemporary& temporary) const {
    return QString::fromStdString((folderPath_ / temporary.name).string());
  }

  fs::path folderPath_;
  std::string name_;
  int folder_ = -1;
  // The temporaries not yet published, each with an open descriptor that this object must close.
  std::vector<KestrelwoodCore::AtomicWriteTemporary> held_;
};

// The fitted sizes into each filled widget's /DA, on a copy.
bool writeFittedAppearances(const fs::path& source, const QString& target, const std::vector<FieldFill>& fields) {
  // qpdf reports a damaged file or a failed write by throwing; the caller gets false instead. With
  // no field fills the loops change nothing and the file is simply rewritten, so a draft with only
  // text boxes passes through here too.
  try {
    QPDF pdf;
    pdf.processFile(source.c_str());
    QPDFAcroFormDocumentHelper form(pdf);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      for (QPDFAnnotationObjectHelper& widget : form.getWidgetAnnotationsForPage(page)) {
        // A field may own several widgets, so each widget is traced back to its field, and all
        // widgets that share a filled field's name get the same size.
        QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(widget);
        const QString name = QString::fromStdString(field.getFullyQualifiedName());
        for (const FieldFill& fill : fields) {
          if (fill.name != name) continue;
          // One decimal at most, with a bare .0 dropped: 12 gives "12" and 9.5 gives "9.5".
          QByteArray size = QByteArray::number(fill.fontSize, 'f', 1);
          if (size.endsWith(".0")) size.chop(2);
          // A default appearance string names the font resource, its size and the fill colour; "0
          // g" is black. For size 9.5 it reads "/Helv 9.5 Tf 0 g".
          const std::string appearance = "/Helv " + size.toStdString() + " Tf 0 g";
          widget.getObjectHandle().replaceKey("/DA", QPDFObjectHandle::newString(appearance));
          // Widget and field can be one dictionary or two. Setting both keeps a size inherited
          // from the field from differing from the widget's own.
          field.getObjectHandle().replaceKey("/DA", QPDFObjectHandle::newString(appearance));
        }
      }
    }
    // The writer keeps the name's pointer until it writes.
    const std::string targetName = target.toStdString();
    QPDFWriter writer(pdf, targetName.c_str());
    writer.write();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A one-page PDF of the image's first frame, one pixel to one point, on
// white; qpdf compresses the pixels.
DocumentResult<void> writeImagePage(const fs::path& source, const QString& target) {
  auto loaded = loadImageForOCR(source);
  if (!loaded) return std::unexpected(loaded.error());
  if (loaded->frameCount != 1) {
    return draftFailure(QStringLiteral("For multi-page or animated images, export a PDF containing all pages before "
                                       "filling."));
  }
  // Premultiplied channels are already scaled by alpha, so laying a pixel on white only needs the
  // uncovered share of 255 added. Half-covered red, stored as (128, 0, 0) with alpha 128, becomes
  // (255, 127, 127). No channel exceeds its alpha, so no sum passes 255.
  QImage pixels = loaded->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pixels.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const int uncovered = 255 - qAlpha(line[x]);
      line[x] = qRgb(qRed(line[x]) + uncovered, qGreen(line[x]) + uncovered, qBlue(line[x]) + uncovered);
    }
  }
  pixels = pixels.convertToFormat(QImage::Format_RGB888);
  // One check covers an image that was null from the start and a conversion that failed; the loop
  // above runs zero times on a null image.
  if (pixels.isNull()) return draftFailure(QStringLiteral("Could not create the form page."));
  std::string samples;
  samples.reserve(static_cast<std::size_t>(pixels.width()) * pixels.height() * 3);
  // Rows are copied one by one because QImage pads scan lines to 4 bytes. A row 5 pixels wide has
  // 15 bytes of samples in a 16-byte line, and copying the padding would skew the picture.
  for (int y = 0; y < pixels.height(); ++y) {
    samples.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), static_cast<std::size_t>(pixels.width()) * 3);
  }
  try {
    QPDF pdf;
    pdf.emptyPDF();
    const std::string width = std::to_string(pixels.width());
    const std::string height = std::to_string(pixels.height());
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
    image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB "
                                              "/BitsPerComponent 8 /Width " + width + " /Height " + height + " >>"));
    // The null filter and parameters declare the samples as raw; compression happens when the
    // writer runs.
    image.replaceStreamData(samples, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // A PDF image fills a unit square, so the matrix stretches it over the page. For 800 by 600
    // pixels the stream is "q 800 0 0 600 0 0 cm /Im0 Do Q", which must agree with the MediaBox
    // below.
    QPDFObjectHandle drawing =
        QPDFObjectHandle::newStream(&pdf, "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n");
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    // The name here has to match the /Im0 that the drawing stream invokes.
    resources.getKey("/XObject").replaceKey("/Im0", image);
    QPDFObjectHandle page =
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + width + " " + height + "] >>");
    page.replaceKey("/Contents", drawing);
    page.replaceKey("/Resources", resources);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    const std::string targetName = target.toStdString();
    QPDFWriter writer(pdf, targetName.c_str());
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
  } catch (const std::exception&) {
    return draftFailure(QStringLiteral("Could not create the form page."));
  }
  return {};
}

}  // namespace

// Works in stages: check the request against the source, settle on a PDF to fill, fit each value
// to its place, write the sizes with qpdf, write values and boxes with Poppler, then publish.
// Fitting finishes for all fills before the first draft stage is written, so one value that does
// not fit stops the whole draft.
DocumentResult<void> drawPDFDraft(const fs::path& destination, const fs::path& source,
                                      const std::vector<DocumentFill>& fills, const std::vector<DocumentFact>& facts,
                                      const DocumentExtraction& extraction, std::stop_token stop) {
  auto digest = documentSHA256Hex(source, stop);
  if (!digest) return std::unexpected(digest.error());
  // The fills were prepared against the extraction, so a source with another digest could put
  // values in the wrong places. An extraction with no digest skips this comparison.
  if (!extraction.sourceDigest.isEmpty() && *digest != extraction.sourceDigest) {
    return draftFailure(QStringLiteral("The original changed after review. Prepare a new filling request."));
  }
  if (!extraction.canFill) {
    return draftFailure(QStringLiteral("Use an unlocked PDF of at most 24 pages or a single-frame image for filling."));
  }
  // validatedFillProposals takes JSON text, so the fills are written out for it. Only its success
  // is used; the loop below works on the caller's own fills.
  const auto envelope = KestrelwoodCore::writeJSON(documentFillEnvelopeJSON(fills));
  if (!envelope) return draftFailure(QStringLiteral("The proposed form fields were invalid. No document was changed."));
  if (auto valid = validatedFillProposals(QString::fromStdString(*envelope), extraction, facts); !valid) {
    return std::unexpected(valid.error());
  }
  // The PDF the fills go into: the original itself, or a page made from an
  // image original, removed with the other temporaries.
  fs::path form = source;
  DraftTemporaries temporaries(destination);
  std::unique_ptr<Poppler::Document> document;
  // The extension is compared in lower case, so "FORM.PDF" counts too. A .pdf that Poppler cannot
  // load leaves the document null and takes the image branch below.
  if (QString::fromStdString(source.extension().string()).toLower() == u".pdf") {
    document = Poppler::Document::load(QString::fromStdString(source.string()));
  }
  if (document && document->isLocked()) {
    return draftFailure(QStringLiteral("Use an unlocked PDF of at most 24 pages or a single-frame image for filling."));
  }
  if (!document) {
    const QString imagePage = temporaries.make();
    if (imagePage.isEmpty()) return draftFailure(QStringLiteral("Could not create the form page."));
    auto made = writeImagePage(source, imagePage);
    if (!made) return std::unexpected(made.error());
    form = imagePage.toStdString();
    document = Poppler::Document::load(imagePage);
    if (!document) return draftFailure(QStringLiteral("Could not create the form page."));
  }
  // A signed form is refused before anything is written.
  for (int index = 0; index < document->numPages(); ++index) {
    std::unique_ptr<Poppler::Page> page = document->page(index);
    if (!page) continue;
    for (const auto& field : page->formFields()) {
      // The test is on the field's type, so an empty signature field is refused just like a signed
      // one.
      if (field->type() == Poppler::FormField::FormSignature) {
        return draftFailure(QStringLiteral(
            "This PDF contains a signature field. Use an unsigned copy or fill it in your PDF editor."));
      }
    }
  }

  std::vector<FieldFill> fieldFills;
  std::vector<BoxFill> boxFills;
  for (const DocumentFill& fill : fills) {
    if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
    const auto fact = std::find_if(facts.begin(), facts.end(), [&](const DocumentFact& f) { return f.id == fill.factID; });
    const QString value = fact->value;
    // A fill with no field id, or with an id the extraction does not list, is treated as a text
    // box.
    const auto field = fill.fieldID ? std::find_if(extraction.fields.begin(), extraction.fields.end(),
                                                   [&](const DocumentField& f) { return f.id == *fill.fieldID; })
                                    : extraction.fields.end();
    if (field != extraction.fields.end()) {
      // Reads back the id that readPDF built: "p0-a3" splits into "p0" and "a3", and dropping the
      // "a" gives annotation 3. An id of another shape leaves numeric false and is refused.
      const QStringList pieces = field->id.split(u'-', Qt::SkipEmptyParts);
      bool numeric = false;
      const int annotation = pieces.size() == 2 ? pieces[1].mid(1).toInt(&numeric) : -1;
      std::unique_ptr<Poppler::Page> page = document->page(field->page - 1);
      const QString changed = QStringLiteral("The form changed; analyze it again.");
      if (!numeric || !page) return draftFailure(changed);
      const auto formFields = page->formFields();
      const auto annotationIndexes = formFieldAnnotationIndexes(*page, formFields);
      // The index list runs parallel to formFields, so the position found here also picks the
      // field. Its type is tested again before the cast, since the cast is only valid for a text
      // field.
      const auto widget = std::ranges::find(annotationIndexes, std::optional<std::size_t>(annotation));
      if (annotation < 0 || widget == annotationIndexes.end()) return draftFailure(changed);
      const auto& named = formFields[static_cast<std::size_t>(widget - annotationIndexes.begin())];
      if (named->type() != Poppler::FormField::FormText) return draftFailure(changed);
      const auto& text = static_cast<const Poppler::FormFieldText&>(*named);
      // A maximum below 1 counts as no limit.
      if (text.maximumLength() >= 1 && graphemeCount(value) > text.maximumLength()) {
        return draftFailure(QStringLiteral("The value for ") + field->label +
                            QStringLiteral(" exceeds this PDF field’s character limit. Review it in a PDF editor."));
      }
      // Poppler gives the rectangle as fractions of the page, while font sizes are in points: a
      // width of 0.25 on a 612-point page is 153 points.
      const QSizeF points(text.rect().width() * page->pageSizeF().width(),
                          text.rect().height() * page->pageSizeF().height());
      const auto size = fittingFormFontSize(value, points, text.textType() == Poppler::FormFieldText::Multiline);
      if (!size) return draftFailure(notFittingText);
      fieldFills.push_back({text.fullyQualifiedName(), value, *size});
    } else {
      std::unique_ptr<Poppler::Page> page = document->page(fill.page - 1);
      if (!page) return draftFailure(QStringLiteral("Invalid form page."));
      // Only text boxes need upright pages; fills that go into form fields pass on rotated ones.
      if (page->orientation() != Poppler::Page::Portrait) {
        return draftFailure(QStringLiteral("Rotate this PDF to upright pages before adding text overlays."));
      }
      const QSizeF points(fill.width * page->pageSizeF().width(), fill.height * page->pageSizeF().height());
      // Boxes are fitted with the same flag as a multiline field.
      const auto size = fittingFormFontSize(value, points, true);
      if (!size) return draftFailure(notFittingText);
      boxFills.push_back({fill.page - 1, QRectF(fill.x, fill.y, fill.width, fill.height), value, *size});
    }
  }
  // The last look at the stop token. From here the work runs on until it is published or fails.
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());

  // Two files are needed because Poppler still reads the first while its converter writes the
  // second.
  const QString appearances = temporaries.make();
  const QString written = temporaries.make();
  if (appearances.isEmpty() || written.isEmpty() || !writeFittedAppearances(form, appearances, fieldFills)) {
    return draftFailure(notSavedText);
  }
  {
    std::unique_ptr<Poppler::Document> copy = Poppler::Document::load(appearances);
    if (!copy) return draftFailure(notSavedText);
    for (int index = 0; index < copy->numPages(); ++index) {
      std::unique_ptr<Poppler::Page> page = copy->page(index);
      for (const auto& field : page->formFields()) {
        if (field->type() != Poppler::FormField::FormText) continue;
        // When two fills share a name the later one wins, as it does in writeFittedAppearances, so
        // the value kept is the one its size was fitted for.
        for (const FieldFill& fill : fieldFills) {
          if (fill.name == field->fullyQualifiedName()) static_cast<Poppler::FormFieldText&>(*field).setText(fill.value);
        }
      }
      for (const BoxFill& box : boxFills) {
        if (box.pageIndex != index) continue;
        Poppler::TextAnnotation annotation(Poppler::TextAnnotation::InPlace);
        annotation.setBoundary(box.boundary);
        annotation.setContents(box.value);
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSizeF(box.fontSize);  // the PDF's own points, not a screen size
        annotation.setTextFont(font);
        annotation.setTextColor(Qt::black);
        // A clear background and no border: only the value shows on the page.
        Poppler::Annotation::Style look = annotation.style();
        look.setColor(QColor(Qt::transparent));
        look.setWidth(0);
        annotation.setStyle(look);
        page->addAnnotation(&annotation);
      }
    }
    std::unique_ptr<Poppler::PDFConverter> converter = copy->pdfConverter();
    converter->setOutputFileName(written);
    // Without this flag the converter would write the loaded file as it was, without the values
    // and boxes added above.
    converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
    if (!converter->convert()) return draftFailure(notSavedText);
    // Reading the result back catches output that converted without an error but does not open or
    // has lost pages.
    std::unique_ptr<Poppler::Document> reopened = Poppler::Document::load(written);
    if (!reopened || reopened->numPages() != document->numPages()) return draftFailure(notSavedText);
  }
  // The first step that touches the destination, so a failure before it leaves an earlier draft
  // there as it was.
  if (!temporaries.publish(written)) return draftFailure(notSavedText);
  return {};
}

}  // namespace Orvanta
