// Word-processor text: docx and odt (the ZIP check, then libzip with the
// inflated bytes capped, then the XML's text), RTF by a small reader, and
// .doc through antiword with limits on time and output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <zip.h>

#include <array>
#include <memory>
#include <optional>

#include "app/info/documents/DocumentExtractor.h"
#include "app/platform/runtime/RuntimeLibrary.h"
#include "app/platform/text/XMLEntityBudget.h"

namespace Orvanta {

namespace {

constexpr std::uintmax_t wordProcessorFileLimit = 5'242'880;
// Applied twice: validateOfficeArchive adds up the sizes the archive declares, and inflatedEntry
// counts the bytes that really come out.
constexpr std::uint64_t officeInflatedLimit = 20'000'000;
constexpr int officeEntryLimit = 512;
constexpr int antiwordTimeoutMs = 20'000;
constexpr qint64 antiwordOutputLimit = 4'000'000;

const char* officeRefusal =
    "This Office document exceeds safe extraction limits or uses an unsupported archive. Export it as PDF or text "
    "first.";

std::unexpected<DocumentError> officeFailure(const char* text = officeRefusal) {
  return std::unexpected(DocumentError::message(QString::fromUtf8(text)));
}

// libzip (with libbz2 and libcrypto behind it) loads with the first docx or
// odt read, not at every start.
#define ORVANTA_OFFICE_ZIP_FUNCTIONS(X) \
  X(zip_discard)                        \
  X(zip_error_fini)                     \
  X(zip_error_init)                     \
  X(zip_fclose)                         \
  X(zip_fopen)                          \
  X(zip_fread)                          \
  X(zip_open_from_source)               \
  X(zip_source_buffer_create)           \
  X(zip_source_free)

// libzip is called through this table of loaded functions instead of being linked, so a further
// libzip call needs its name added to the list above.
ORVANTA_RUNTIME_FUNCTIONS(OfficeZipFunctions, loadedOfficeZip, "libzip.so.4", ORVANTA_OFFICE_ZIP_FUNCTIONS)

// Only once zippedDocumentText has loaded it.
const OfficeZipFunctions& officeZip() { return *loadedOfficeZip(); }

// The last byte is the most significant: 50 4B 05 06 reads as 0x06054B50. A range reaching outside
// the data gives no value, which lets validateOfficeArchive read at offsets taken from the file.
std::optional<std::uint64_t> littleEndian(QByteArrayView bytes, qsizetype offset, int count) {
  if (offset < 0 || offset + count > bytes.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (int index = count - 1; index >= 0; --index) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + index]);
  }
  return value;
}

// Inflates one entry, counting the bytes really produced: a bomb's header
// may claim any size.
DocumentResult<QByteArray> inflatedEntry(zip_t* archive, const char* name, std::uint64_t& budget) {
  // The entry handle is closed on every return from here, before the caller's archive handle is
  // discarded.
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(officeZip().zip_fopen(archive, name, 0),
                                                          officeZip().zip_fclose);
  if (!file) return officeFailure();
  QByteArray bytes;
  std::array<char, 65'536> buffer{};
  for (;;) {
    const zip_int64_t count = officeZip().zip_fread(file.get(), buffer.data(), buffer.size());
    if (count < 0) return officeFailure();
    if (count == 0) return bytes;
    // Compared before the subtraction, since the unsigned budget would otherwise wrap around to a
    // huge value. The refused block is never appended.
    if (static_cast<std::uint64_t>(count) > budget) return officeFailure();
    budget -= static_cast<std::uint64_t>(count);
    bytes.append(buffer.data(), static_cast<qsizetype>(count));
  }
}

// Paragraph text of WordprocessingML or ODF content; refused when its
// entities would expand past the budget.
DocumentResult<QString> officeXMLText(const QByteArray& xml, bool openDocument) {
  QXmlStreamReader reader(xml);
  reader.setEntityExpansionLimit(4096);
  QString text;
  // Text is taken only while this is set: inside t elements for docx, inside p and h for odt.
  // Whitespace and other characters between them are left out.
  bool inRun = false;
  while (!reader.atEnd()) {
    const auto token = readNextWithinEntityBudget(reader, xml);
    // This is the local name without its namespace prefix, which is why the comparisons below
    // carry none.
    const QStringView name = reader.name();
    if (token == QXmlStreamReader::StartElement) {
      if (!openDocument) {
        if (name == u"t") inRun = true;
        if (name == u"tab") text += u'\t';
        if (name == u"br" || name == u"cr") text += u'\n';
      } else {
        if (name == u"p" || name == u"h") inRun = true;
        if (name == u"tab") text += u'\t';
        if (name == u"line-break") text += u'\n';
        if (name == u"s") {
          const int count = reader.attributes().value(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QStringLiteral("c")).toInt();
          // OpenDocument stores repeated spaces as an element with a count: 3 gives three spaces.
          // A missing count converts to 0 and becomes 1, and a huge one stops at 1,000.
          text += QString(std::clamp(count, 1, 1000), u' ');
        }
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (!openDocument && name == u"t") inRun = false;
      if (name == u"p" || name == u"h") {
        if (openDocument) inRun = false;
        // Both formats end a paragraph with a newline, so an empty paragraph stays visible as an
        // empty line.
        text += u'\n';
      }
    } else if (token == QXmlStreamReader::Characters && inRun) {
      text += reader.text();
    }
  }
  // A custom error is one raised by calling code, here by the entity budget check, and refuses the
  // document. Other XML errors end the loop and keep the text gathered so far.
  if (reader.hasError() && reader.error() == QXmlStreamReader::CustomError) return officeFailure();
  return text;
}

DocumentResult<QString> zippedDocumentText(const QByteArray& bytes, bool openDocument) {
  // The check works on the raw bytes alone, so a refused archive does not cause libzip to be
  // loaded.
  if (auto checked = validateOfficeArchive(bytes); !checked) return std::unexpected(checked.error());
  QString missing;
  if (!loadedOfficeZip(&missing)) {
    qWarning("libzip could not be loaded: %s", qUtf8Printable(missing));
    return officeFailure("Word and OpenDocument text needs libzip, which could not be loaded. Export a PDF or text "
                         "copy first.");
  }
  zip_error_t error;
  officeZip().zip_error_init(&error);
  // The zero leaves ownership of the buffer with the caller; libzip reads straight from `bytes`,
  // which has to outlive the archive opened on it.
  zip_source_t* source =
      officeZip().zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  if (source == nullptr) return officeFailure();
  zip_t* opened = officeZip().zip_open_from_source(source, ZIP_RDONLY, &error);
  officeZip().zip_error_fini(&error);
  if (opened == nullptr) {
    // An opened archive takes over the source, so it is freed by hand only when opening fails.
    officeZip().zip_source_free(source);
    return officeFailure();
  }
  // The archive is only read, so it is discarded, not closed with changes written back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, officeZip().zip_discard);
  std::uint64_t budget = officeInflatedLimit;
  auto xml = inflatedEntry(archive.get(), openDocument ? "content.xml" : "word/document.xml", budget);
  if (!xml) return std::unexpected(xml.error());
  return officeXMLText(*xml, openDocument);
}

DocumentResult<QString> antiwordText(const std::filesystem::path& path, std::stop_token stop) {
  // The descriptor path names this process's open file; the child reads it
  // through this process's descriptor table.
  QString file = QString::fromStdString(path.string());
  // In the child, "self" would mean the child. The ten characters of "/proc/self" are replaced, so
  // "/proc/self/fd/7" becomes "/proc/1234/fd/7" for process 1234.
  if (file.startsWith(u"/proc/self/")) file.replace(0, 10, QStringLiteral("/proc/%1").arg(::getpid()));
  QProcess process;
  process.setProgram(QStringLiteral("antiword"));
  // The "--" ends the options, so a path beginning with a dash is still taken as a file.
  process.setArguments({QStringLiteral("-w"), QStringLiteral("0"), QStringLiteral("--"), file});
  // Keeps antiword's error messages out of the document's text.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(QIODevice::ReadOnly);
  if (!process.waitForStarted(5'000)) {
    return officeFailure("Word .doc files need antiword, which is not installed. Export a PDF or text copy first.");
  }
  QByteArray output;
  QElapsedTimer elapsed;
  elapsed.start();
  while (process.state() != QProcess::NotRunning) {
    // The short wait lets the loop check the stop request and the time limit even when antiword
    // prints nothing.
    process.waitForReadyRead(100);
    output += process.readAllStandardOutput();
    if (stop.stop_requested() || output.size() > antiwordOutputLimit || elapsed.elapsed() > antiwordTimeoutMs) {
      process.kill();
      process.waitForFinished(5'000);
      // A stop request takes precedence over the limits, so it is reported as a cancellation and
      // not as a failed conversion.
      if (stop.stop_requested()) return std::unexpected(DocumentError::cancelled());
      return officeFailure("This Word document could not be converted. Export a PDF or text copy first.");
    }
  }
  // Collects output that arrived between the last read and the end of the process.
  output += process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return officeFailure("This Word document could not be converted. Export a PDF or text copy first.");
  }
  return QString::fromUtf8(output);
}

}  // namespace

// Walks the ZIP central directory by hand and refuses the archive on the first entry that breaks a
// limit. Nothing is inflated, so the sizes checked here are only the declared ones.
DocumentResult<void> validateOfficeArchive(QByteArrayView bytes) {
  const qsizetype size = bytes.size();
  if (size < 22) return officeFailure();
  std::optional<qsizetype> record;
  // The end record has 22 fixed bytes and a comment of up to 65,535, so it starts within the last
  // 65,557 bytes. The search runs from the back and takes the last match.
  for (qsizetype offset = size - 22; offset >= std::max<qsizetype>(size - 65'557, 0); --offset) {
    if (littleEndian(bytes, offset, 4) == 0x06054B50u) {
      record = offset;
      break;
    }
  }
  if (!record) return officeFailure();
  const auto entries = littleEndian(bytes, *record + 10, 2);
  const auto directory = littleEndian(bytes, *record + 16, 4);
  // The directory has to begin before its end record, and an archive without entries is refused
  // like one with more than 512.
  if (!entries || *entries < 1 || *entries > officeEntryLimit || !directory ||
      *directory >= static_cast<std::uint64_t>(*record)) {
    return officeFailure();
  }
  auto offset = static_cast<qsizetype>(*directory);
  std::uint64_t total = 0;
  for (std::uint64_t entry = 0; entry < *entries; ++entry) {
    const auto signature = littleEndian(bytes, offset, 4);
    const auto flags = littleEndian(bytes, offset + 8, 2);
    const auto uncompressed = littleEndian(bytes, offset + 24, 4);
    const auto nameLength = littleEndian(bytes, offset + 28, 2);
    const auto extraLength = littleEndian(bytes, offset + 30, 2);
    const auto commentLength = littleEndian(bytes, offset + 32, 2);
    // Bit 0 of the flags marks an encrypted entry, which is refused. A field that lies outside the
    // data has no value and is refused too.
    if (signature != 0x02014B50u || !flags || (*flags & 1u) != 0 || !uncompressed ||
        *uncompressed > officeInflatedLimit || !nameLength || !extraLength || !commentLength) {
      return officeFailure();
    }
    total += *uncompressed;
    if (total > officeInflatedLimit) return officeFailure();
    // A directory entry has 46 fixed bytes followed by its name, extra field and comment;
    // "content.xml" with neither of the others moves the offset by 57.
    offset += 46 + static_cast<qsizetype>(*nameLength + *extraLength + *commentLength);
    // Ending exactly at the end record is allowed, as the last entry normally does.
    if (offset > *record) return officeFailure();
  }
  return {};
}

DocumentResult<QString> wordProcessorText(const std::filesystem::path& path, const QString& extension,
                                          std::stop_token stop) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return std::unexpected(DocumentError::fileSystem(std::error_code(errno, std::generic_category())));
  }
  if (static_cast<std::uintmax_t>(status.st_size) > wordProcessorFileLimit) {
    return officeFailure("For Word/RTF files larger than 5 MB, export a PDF or text copy first.");
  }
  // antiword opens the path itself, so this branch leaves before the file is read into memory.
  if (extension == u"doc") return antiwordText(path, stop);
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) {
    return std::unexpected(DocumentError::fileSystem(std::make_error_code(std::errc::io_error)));
  }
  // One byte past the limit is requested, so a file that has grown since the stat is still
  // refused.
  const QByteArray bytes = file.read(static_cast<qint64>(wordProcessorFileLimit) + 1);
  if (static_cast<std::uintmax_t>(bytes.size()) > wordProcessorFileLimit) {
    return officeFailure("For Word/RTF files larger than 5 MB, export a PDF or text copy first.");
  }
  if (extension == u"rtf") return rtfPlainText(bytes);
  // Anything other than odt is treated as docx here, so the extension must already be lower-cased
  // and one of the four extractDocument passes on.
  return zippedDocumentText(bytes, extension == u"odt");
}

}  // namespace Orvanta
