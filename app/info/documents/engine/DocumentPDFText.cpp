// PDF reading through Poppler: the text layer's words grouped into lines,
// OCR of pages without a text layer, the form's writable text fields, and
// page pictures.
#include <QPainter>

#include <poppler-annotation.h>
#include <poppler-form.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

#include "app/info/documents/engine/DocumentEngineParts.h"

namespace Orvanta {

namespace {

// Shared by reading and filling: readPDF looks at no more pages than this, and a longer PDF gets
// canFill false.
constexpr int inspectedPDFPages = 24;
constexpr int textLayerLinesPerPage = 600;
constexpr std::size_t formFieldsPerDocument = 80;
// In pixels, for the pictures of pages that go to OCR.
constexpr double renderLongestSide = 1'800;

// The bounds are in page points; readPDF turns them into fractions of the page.
struct PageLine {
  QString text;
  QRectF bounds;
};

// Poppler links the words of one line through nextWord(); a word that is not
// the previous word's successor starts a new line.
std::vector<PageLine> textLayerLines(const Poppler::Page& page) {
  std::vector<PageLine> lines;
  const std::vector<std::unique_ptr<Poppler::TextBox>> words = page.textList();
  const Poppler::TextBox* previous = nullptr;
  for (const auto& word : words) {
    // Words are compared by address, since nextWord() points into the same list. The first word
    // has no predecessor and so opens the first line.
    if (previous == nullptr || previous->nextWord() != word.get() || lines.empty()) {
      lines.push_back({word->text(), word->boundingBox()});
    } else {
      PageLine& line = lines.back();
      // The space belongs to the previous word, so it is added before the new one; words that
      // touch are joined without a gap.
      if (previous->hasSpaceAfter()) line.text += u' ';
      line.text += word->text();
      line.bounds = line.bounds.united(word->boundingBox());
    }
    previous = word.get();
  }
  return lines;
}

QImage renderedPage(const Poppler::Page& page, double longestSide) {
  const QSizeF size = page.pageSizeF();
  // At 72 dpi one point is one pixel, so scaling the dpi scales the picture. An 842-point-high A4
  // page with a longest side of 1800 gets a scale of about 2.14, or 154 dpi.
  const double scale = longestSide / std::max(size.width(), size.height());
  const QImage image = page.renderToImage(72.0 * scale, 72.0 * scale);
  if (image.isNull()) return image;
  // Transparent pages recognise as black without a white ground.
  QImage white(image.size(), QImage::Format_RGB888);
  white.fill(Qt::white);
  QPainter painter(&white);
  painter.drawImage(0, 0, image);
  painter.end();
  return white;
}

// Unreadable and locked files both give null, which is why the callers share one message for the
// two cases.
std::unique_ptr<Poppler::Document> openedPDF(const std::filesystem::path& path) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromStdString(path.string()));
  if (!document || document->isLocked()) return nullptr;
  return document;
}

const char* unreadablePDF = "This PDF is unreadable or password protected. Import an unlocked copy.";

}  // namespace

// Poppler lists a page's form widgets in the order of its annotations, but
// not the other annotations between them: each field is paired with the
// next widget annotation at its place on the page (or, where none matches
// its place, the next widget annotation).
std::vector<std::optional<std::size_t>> formFieldAnnotationIndexes(
    const Poppler::Page& page, const std::vector<std::unique_ptr<Poppler::FormField>>& fields) {
  const std::vector<std::unique_ptr<Poppler::Annotation>> annotations = page.annotations();
  std::vector<std::optional<std::size_t>> indexes(fields.size());
  // The coordinates are fractions of the page, so the tolerance is about 0.6 points on a page 600
  // points wide. It absorbs rounding between the two ways Poppler reports the same rectangle.
  const auto near = [](const QRectF& a, const QRectF& b) {
    constexpr double tolerance = 1e-3;
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance &&
           std::abs(a.right() - b.right()) < tolerance && std::abs(a.bottom() - b.bottom()) < tolerance;
  };
  // The search resumes after the last paired annotation, so no annotation is given to two fields.
  // With annotations link, widget A, note, widget B, the fields A and B get 1 and 3.
  std::size_t next = 0;
  for (std::size_t field = 0; field < fields.size(); ++field) {
    const QRectF place = fields[field]->rect().normalized();
    std::optional<std::size_t> inOrder;
    for (std::size_t at = next; at < annotations.size(); ++at) {
      if (annotations[at]->subType() != Poppler::Annotation::AWidget) continue;
      // Remembers the first widget passed as the fallback, in case none further on matches the
      // field's place.
      if (!inOrder) inOrder = at;
      if (!near(annotations[at]->boundary().normalized(), place)) continue;
      indexes[field] = at;
      break;
    }
    if (!indexes[field]) indexes[field] = inOrder;
    // A field left without an index does not move the start for the next one.
    if (indexes[field]) next = *indexes[field] + 1;
  }
  return indexes;
}

DocumentResult<int> countPDFPages(const std::filesystem::path& path) {
  const std::unique_ptr<Poppler::Document> document = openedPDF(path);
  if (!document) return std::unexpected(DocumentError::message(QString::fromUtf8(unreadablePDF)));
  return document->numPages();
}

DocumentResult<QImage> renderPageOnWhite(const std::filesystem::path& path, int pageIndex, int longestSide) {
  const std::unique_ptr<Poppler::Document> document = openedPDF(path);
  if (!document) return std::unexpected(DocumentError::message(QString::fromUtf8(unreadablePDF)));
  // An index out of range becomes a null page and so shares the message for a page that cannot be
  // loaded.
  const std::unique_ptr<Poppler::Page> page =
      pageIndex >= 0 && pageIndex < document->numPages() ? document->page(pageIndex) : nullptr;
  if (!page) return std::unexpected(DocumentError::message(QStringLiteral("Invalid form page.")));
  // A request of 0 renders at 16 pixels and one of 10000 at 4000, which bounds the memory used and
  // keeps the scale positive.
  QImage image = renderedPage(*page, std::clamp(longestSide, 16, 4'000));
  if (image.isNull()) return std::unexpected(DocumentError::message(QStringLiteral("Unable to render this page.")));
  return image;
}

// Goes page by page, taking text from the text layer or else from OCR, then the writable fields,
// while notes gather what was left out. Cancellation is checked once per page, so a page already
// started is finished first.
DocumentResult<DocumentExtraction> readPDF(const std::filesystem::path& path, std::stop_token stop,
                                           const DocumentExtractionSettings& settings) {
  auto fail = [](const char* text) { return std::unexpected(DocumentError::message(QString::fromUtf8(text))); };
  std::unique_ptr<Poppler::Document> document = openedPDF(path);
  if (!document) return fail(unreadablePDF);
  const int pageCount = document->numPages();
  if (pageCount < 1) return fail("This PDF has no pages.");
  const int inspected = std::min(pageCount, inspectedPDFPages);
  DocumentExtraction extraction;
  extraction.pageCount = pageCount;
  // A PDF of 30 pages has 24 inspected, is marked partial and cannot be filled.
  extraction.isPartial = pageCount > inspectedPDFPages;
  QStringList notes;
  QString text;
  for (int index = 0; index < inspected; ++index) {
    if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
    const int number = index + 1;
    std::unique_ptr<Poppler::Page> page = document->page(index);
    if (!page) continue;
    const QSizeF size = page->pageSizeF();
    // The sizes are divisors below, so an empty page has to be skipped.
    if (size.width() <= 0 || size.height() <= 0) continue;
    QStringList pageLines;
    // A layer holding only white space counts as no text and sends the page to OCR.
    if (!page->text(QRectF()).trimmed().isEmpty()) {
      std::vector<PageLine> lines = textLayerLines(*page);
      if (lines.size() > textLayerLinesPerPage) lines.resize(textLayerLinesPerPage);
      for (const PageLine& line : lines) {
        pageLines.append(positionedLine(line.bounds.left() / size.width(), line.bounds.top() / size.height(),
                                        line.bounds.width() / size.width(), line.bounds.height() / size.height(),
                                        line.text));
      }
    }
    QString pageText = pageLines.join(u'\n');
    // Also reached when a text layer was found but gave no lines.
    if (pageText.isEmpty()) {
      const QImage image = renderedPage(*page, renderLongestSide);
      if (image.isNull()) return fail("Unable to render this page for OCR.");
      auto recognised = recognizeImageText(image, settings);
      if (!recognised) return std::unexpected(recognised.error());
      if (recognised->lineLimitReached) {
        notes.append(QStringLiteral("OCR line limit reached on page %1; some content was not analyzed.").arg(number));
        extraction.isPartial = true;
      }
      notes.append(QStringLiteral("Page %1 uses local OCR; verify names, numbers, and checkboxes.").arg(number));
      pageText = recognised->text;
    }
    text += QStringLiteral("\n--- Page %1 ---\n").arg(number) + pageText;

    const std::vector<std::unique_ptr<Poppler::FormField>> fields = page->formFields();
    const auto annotationIndexes = formFieldAnnotationIndexes(*page, fields);
    for (std::size_t field = 0; field < fields.size(); ++field) {
      const Poppler::FormField& candidate = *fields[field];
      if (candidate.type() != Poppler::FormField::FormText || candidate.isReadOnly()) continue;
      // The id is built from the annotation index, so a field without one could not be found again
      // when filling and is not offered.
      if (!annotationIndexes[field]) continue;
      // The cap counts fields across the whole document. The break leaves only this loop, so the
      // text of later pages is still read.
      if (extraction.fields.size() >= formFieldsPerDocument) break;
      const QRectF bounds = candidate.rect().normalized();
      const QString name = candidate.fullyQualifiedName();
      // The id counts pages from 0 but the field's page number counts from 1: the third annotation
      // on the first page is "p0-a2" on page 1. drawPDFDraft parses this form, so the two must
      // change together.
      extraction.fields.push_back({QStringLiteral("p%1-a%2").arg(index).arg(*annotationIndexes[field]),
                                   name.isEmpty() ? QStringLiteral("Text field") : name, number, bounds.x(),
                                   bounds.y(), bounds.width(), bounds.height(), true});
    }
    // The size is measured in UTF-8 bytes once the page has been added, so the text can overshoot
    // here and is cut to the budget at the end. This page's fields are already collected.
    if (static_cast<std::size_t>(text.toUtf8().size()) > documentTextBudgetBytes) {
      notes.append(QStringLiteral("Text limit reached on page %1; later content was not analyzed.").arg(number));
      extraction.isPartial = true;
      break;
    }
  }
  if (inspected < pageCount) {
    notes.append(QStringLiteral("Only the first %1 of %2 pages were inspected.").arg(inspected).arg(pageCount));
  }
  extraction.notice = notes.isEmpty() ? QStringLiteral("All %1 pages have extractable text.").arg(inspected)
                                      : notes.join(u' ');
  // Permission to add notes or to fill forms is enough on its own. drawPDFDraft refuses to go on
  // when this is false.
  extraction.canFill = pageCount <= inspectedPDFPages && !document->isEncrypted() &&
                       (document->okToAddNotes() || document->okToFillForm());
  extraction.text = truncatedToTextBudget(text);
  return extraction;
}

}  // namespace Orvanta
