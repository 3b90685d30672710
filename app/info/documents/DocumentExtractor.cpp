/*
 * Turns one original into budgeted text, choosing the reader by the file name's extension.
 * extractVerifiedDocument hashes the file, runs extractDocument and hashes again, so the returned
 * digest belongs to the bytes that were read. extractDocument passes PDFs and picture recognition
 * to the engine, reads plain text itself and gives word-processor files to wordProcessorText. The
 * text, image and word-processor branches cut their result with truncatedToTextBudget and mark a
 * cut result as partial.
 */
#include "app/info/documents/DocumentExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>
#include <QStringDecoder>

#include <array>

#include "app/platform/media/HeifPicture.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

// This is 50 times 1,048,576 bytes. Only documentSHA256Hex applies it, so extractVerifiedDocument
// refuses a larger file at its first hash, before any extraction starts.
constexpr std::uintmax_t extractionSourceLimit = 52'428'800;
constexpr int ocrImageLongestSide = 1'800;

std::unexpected<DocumentError> extractionFailure(const char* text) {
  return std::unexpected(DocumentError::message(QString::fromUtf8(text)));
}

// The default argument is evaluated at the call, so it picks up errno right after a failed system
// call. Where a close comes in between, the saved value has to be passed instead.
std::unexpected<DocumentError> extractionSystemError(int error = errno) {
  return std::unexpected(DocumentError::fileSystem(std::error_code(error, std::generic_category())));
}

// Whatever the shared MIME database names an image type by its extension,
// whether or not a reader here can decode it.
bool namesImageType(const QString& extension) {
  if (extension.isEmpty()) return false;
  static const QMimeDatabase database;
  // Only the made-up name "x." plus the extension is matched; no file is opened, and content that
  // disagrees with its extension has no influence.
  const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
  return type.isValid() && type.name().startsWith(QStringLiteral("image/"));
}

const QSet<QString>& plainTextExtensions() {
  static const QSet<QString> extensions{u"txt"_qs, u"md"_qs,   u"csv"_qs, u"tsv"_qs,
                                        u"json"_qs, u"yaml"_qs, u"yml"_qs, u"log"_qs};
  return extensions;
}

bool utf8Decodes(QByteArrayView bytes, QString& text) {
  // Stateless makes an incomplete sequence at the end count as an error. The callers' retries with
  // fewer bytes depend on that. `text` is overwritten even when decoding fails.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  text = decoder.decode(bytes);
  return !decoder.hasError();
}

DocumentResult<DocumentExtraction> plainTextExtraction(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return extractionSystemError();
  QByteArray bytes;
  // One byte more than the text budget: if the buffer's whole size gets read, the file is known to
  // continue past 16,000 bytes.
  std::array<char, 16'001> buffer{};
  while (static_cast<std::size_t>(bytes.size()) < buffer.size()) {
    // Each read starts at the front of the buffer but asks only for what is still missing, so
    // short reads never add up to more than 16,001 bytes.
    const ssize_t count = ::read(fd, buffer.data(), buffer.size() - static_cast<std::size_t>(bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // close may change errno, so the read's error is saved first.
      const int error = errno;
      ::close(fd);
      return extractionSystemError(error);
    }
    if (count == 0) break;
    bytes.append(buffer.data(), count);
  }
  ::close(fd);
  const bool overRead = static_cast<std::size_t>(bytes.size()) > documentTextBudgetBytes;
  QString text;
  bool decoded = false;
  if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
    QStringDecoder decoder(bytes.startsWith("\xff\xfe") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    // A cut read may end in half a code unit or a lone high surrogate.
    QByteArrayView body = QByteArrayView(bytes).sliced(2);
    // A cut read of 16,001 bytes leaves 15,999 after the byte order mark; dropping one gives
    // 15,998, a whole number of two-byte units.
    if (overRead && body.size() % 2 != 0) body.chop(1);
    text = decoder.decode(body);
    decoded = !decoder.hasError();
    // Dropping one more unit is enough, since a surrogate pair has just two. A fresh decoder is
    // used because the first one still reports its error.
    if (!decoded && overRead && body.size() >= 2) {
      QStringDecoder again(bytes.startsWith("\xff\xfe") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
      text = again.decode(body.chopped(2));
      decoded = !again.hasError();
    }
  } else {
    decoded = utf8Decodes(bytes, text);
    // A UTF-8 character has at most four bytes, so a cut leaves no more than three stray ones.
    // Files read to their end get no retry: a bad byte there means an unsupported encoding.
    for (int drop = 1; !decoded && overRead && drop <= 3; ++drop) decoded = utf8Decodes(QByteArrayView(bytes).chopped(drop), text);
  }
  if (!decoded) return extractionFailure("This text encoding is unsupported. Save a UTF-8 copy and import it.");
  DocumentExtraction extraction;
  extraction.pageCount = 1;
  // The second test is needed because UTF-16 can grow on conversion: a file of 12,002 bytes
  // holding 6,000 kana is not over-read, yet takes 18,000 bytes as UTF-8.
  if (overRead || static_cast<std::size_t>(text.toUtf8().size()) > documentTextBudgetBytes) {
    extraction.text = truncatedToTextBudget(text);
    extraction.notice = QStringLiteral("Only the first 16 KB were extracted; remaining content was not analyzed.");
    extraction.isPartial = true;
  } else {
    extraction.text = text;
    extraction.notice = QStringLiteral("Complete local text extraction.");
  }
  return extraction;
}

DocumentExtraction imageExtraction(const RecognisedText& recognised, int frameCount) {
  DocumentExtraction extraction;
  // Measured in UTF-8 bytes like the budget, not in QString's UTF-16 units.
  const bool cut = static_cast<std::size_t>(recognised.text.toUtf8().size()) > documentTextBudgetBytes;
  extraction.notice = QStringLiteral("Local OCR of the first of %1 image frames. Verify names, numbers, and checkboxes.")
                          .arg(frameCount);
  if (frameCount >= 2) {
    extraction.notice += QStringLiteral(" Later frames were not analyzed. Export a PDF containing all pages before filling.");
  }
  if (cut) extraction.notice += QStringLiteral(" Text truncated to 16 KB; remaining content was not analyzed.");
  if (recognised.lineLimitReached) extraction.notice += QStringLiteral(" OCR line limit reached; some content was not analyzed.");
  extraction.text = truncatedToTextBudget(recognised.text);
  extraction.pageCount = frameCount;
  // Filling needs exactly one frame, but a cut text or a reached line limit does not prevent it;
  // those only make the extraction partial.
  extraction.canFill = frameCount == 1;
  extraction.isPartial = frameCount >= 2 || cut || recognised.lineLimitReached;
  return extraction;
}

}  // namespace

QString truncatedToTextBudget(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (static_cast<std::size_t>(bytes.size()) <= documentTextBudgetBytes) return text;
  QByteArrayView head = QByteArrayView(bytes).first(static_cast<qsizetype>(documentTextBudgetBytes));
  QString result;
  // If the budget ends after two bytes of a three-byte character, dropping none or one still fails
  // and dropping two decodes.
  for (int drop = 0; drop <= 3; ++drop) {
    if (utf8Decodes(head.chopped(drop), result)) return result;
  }
  return result;
}

QString positionedLine(double x, double y, double width, double height, const QString& text) {
  // Values of 0.1, 0.25, 0.5 and 0.03 give "[x=0.100 y=0.250 w=0.500 h=0.030] ". The text is
  // appended afterwards, so a percent sign in it is not taken as a format.
  return QString::asprintf("[x=%.3f y=%.3f w=%.3f h=%.3f] ", x, y, width, height) + text;
}

DocumentResult<QString> documentSHA256Hex(const fs::path& path, std::stop_token stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return extractionSystemError();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::array<char, 65'536> buffer{};
  std::uintmax_t total = 0;
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      ::close(fd);
      return extractionSystemError(error);
    }
    if (count == 0) break;
    // Checked once per block of at most 64 KB, so a stop request does not wait for the whole file.
    if (stop.stop_requested()) {
      ::close(fd);
      return std::unexpected(DocumentError::cancelled());
    }
    total += static_cast<std::uintmax_t>(count);
    // The bytes actually read are counted, which also catches a file that grows meanwhile. Exactly
    // 52,428,800 bytes still pass.
    if (total > extractionSourceLimit) {
      ::close(fd);
      return extractionFailure("This document exceeds 50 MB.");
    }
    hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(count)));
  }
  ::close(fd);
  return QString::fromLatin1(hash.result().toHex());
}

DocumentResult<LoadedImage> loadImageForOCR(const std::filesystem::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setAutoTransform(true);
  LoadedImage loaded;
  if (reader.canRead()) {
    // imageCount can be zero or negative when the format gives no count; a readable picture has at
    // least one frame.
    loaded.frameCount = std::max(reader.imageCount(), 1);
    QSize size = reader.size();
    // A scan of 3,600 by 2,400 is read at 1,800 by 1,200. The bounding box is square, so a quarter
    // turn applied afterwards cannot break the limit.
    if (size.isValid() && std::max(size.width(), size.height()) > ocrImageLongestSide) {
      // The scaled read keeps a huge scan from being decoded whole.
      reader.setScaledSize(size.scaled(ocrImageLongestSide, ocrImageLongestSide, Qt::KeepAspectRatio));
    }
    loaded.image = reader.read();
  } else if (auto picture = decodeHeifPicture(QString::fromStdString(path.string()), ocrImageLongestSide)) {
    // HEIC and HEIF, which Qt's readers lack here.
    loaded.image = std::move(picture->image);
    loaded.frameCount = picture->imageCount;
  }
  if (loaded.image.isNull()) {
    return std::unexpected(DocumentError::message(QStringLiteral("The image could not be decoded.")));
  }
  // Catches pictures whose reader could not tell their size before decoding.
  if (std::max(loaded.image.width(), loaded.image.height()) > ocrImageLongestSide) {
    loaded.image = loaded.image.scaled(ocrImageLongestSide, ocrImageLongestSide, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
  }
  return loaded;
}


DocumentResult<DocumentExtraction> extractDocument(const fs::path& path, const QString& filename, std::stop_token stop,
                                                   const DocumentExtractionSettings& settings) {
  if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
  const qsizetype dot = filename.lastIndexOf(u'.');
  // A dot in first place does not start an extension, so ".txt" has none, while "Scan.PDF" gives
  // "pdf".
  const QString extension = dot > 0 ? filename.mid(dot + 1).toLower() : QString();
  if (extension == u"pdf") return extractPDF(path, stop, settings);
  if (namesImageType(extension)) {
    auto loaded = loadImageForOCR(path);
    if (!loaded) return std::unexpected(loaded.error());
    auto recognised = recognizeText(loaded->image, settings);
    if (!recognised) return std::unexpected(recognised.error());
    return imageExtraction(*recognised, loaded->frameCount);
  }
  if (plainTextExtensions().contains(extension)) return plainTextExtraction(path);
  if (extension == u"rtf" || extension == u"doc" || extension == u"docx" || extension == u"odt") {
    auto text = wordProcessorText(path, extension, stop);
    if (!text) return std::unexpected(text.error());
    DocumentExtraction extraction;
    extraction.text = truncatedToTextBudget(*text);
    extraction.notice = QStringLiteral("Local text conversion; layout, images, and some tables may be omitted. ");
    if (static_cast<std::size_t>(text->toUtf8().size()) > documentTextBudgetBytes) {
      extraction.notice += QStringLiteral("Text truncated to 16 KB.");
    }
    extraction.pageCount = 1;
    // Set even when nothing was cut, because the conversion itself may leave out content.
    extraction.isPartial = true;
    return extraction;
  }
  return extractionFailure(
      "The original is safely filed. To analyze this format, export it as PDF, an image, Word, RTF, or UTF-8 text and "
      "drop that copy here. Filling supports PDFs and images.");
}

DocumentResult<DocumentExtraction> extractVerifiedDocument(const fs::path& path, const QString& filename,
                                                           std::stop_token stop,
                                                           const DocumentExtractionSettings& settings) {
  auto before = documentSHA256Hex(path, stop);
  if (!before) return std::unexpected(before.error());
  auto extraction = extractDocument(path, filename, stop, settings);
  if (!extraction) return extraction;
  auto after = documentSHA256Hex(path, stop);
  if (!after) return std::unexpected(after.error());
  // The digest is stored only after both hashes agree. extractDocument called on its own gives no
  // such assurance.
  if (*after != *before) return extractionFailure("The document changed while being read. Try again.");
  extraction->sourceDigest = *before;
  return extraction;
}

}  // namespace Orvanta
