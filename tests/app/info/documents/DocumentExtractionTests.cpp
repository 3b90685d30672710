// Local extraction on documents made at test time (reportlab, python-docx,
// odfpy, qpdf, Pillow): PDF text layer, form fields, OCR, encryption, images,
// plain text, word-processor files and the archive limits before inflating.
// The digests and the docx and odt reads also on archives written here with
// libzip, which need no Python modules.
#include <gtest/gtest.h>

#include <QImage>
#include <zip.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "TestPaths.h"
#include "app/info/documents/DocumentExtractor.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Several causes share this one text: the two refused docx fixtures, entity expansion and an
// archive without its text entry. A match shows that the archive was refused, not which check
// refused it.
const QString officeRefused = QStringLiteral(
    "This Office document exceeds safe extraction limits or uses an unsupported archive. Export it as PDF or text "
    "first.");

// Runs the Python fixture script once for the whole suite and shares its folder between the tests.
// A test reads a made document by name through extract(), or writes its own bytes with written()
// into a scratch folder that belongs to that test alone. SetUp decides between running, skipping
// and failing from the script's saved outcome.
class DocumentExtractionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures = new QTemporaryDir();
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/info/documents/fixtures/make_document_fixtures.py"),
                 fixtures->path()});
    // waitForFinished returns false both on the 60 second timeout and when Python never started,
    // so the exit code is read only once the process has ended.
    made = maker.waitForFinished(60'000) && maker.exitCode() == 0;
    // The script's stderr is empty if the process never started, so QProcess's own error string is
    // appended to keep the message useful.
    if (!made) failure = QString::fromUtf8(maker.readAllStandardError()) + maker.errorString();
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir also removes the folder and the documents in it. Calling
    // fixture() after this would dereference null.
    delete fixtures;
    fixtures = nullptr;
  }
  // Runs before each test. Outside CI a failed script skips the test with the reason; under CI the
  // skip is passed over and the assertion below fails instead, so missing modules cannot go
  // unnoticed there. In both cases the test body does not run.
  void SetUp() override {
    // The fixtures need Debian's Python modules; CI installs them.
    if (!made && qEnvironmentVariable("CI") != u"true") GTEST_SKIP() << failure.toStdString();
    ASSERT_TRUE(made) << failure.toStdString();
  }

  static fs::path fixture(const char* name) { return fs::path(fixtures->path().toStdString()) / name; }
  // The name serves twice, as the file in the fixture folder and as the filename handed to the
  // extractor, whose extension selects how the bytes are read.
  static DocumentResult<DocumentExtraction> extract(const char* name) {
    return extractVerifiedDocument(fixture(name), QString::fromUtf8(name), {});
  }
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is handed to the extractor. Writing by length keeps NUL bytes, which the UTF-16 case
  // needs.
  fs::path written(const char* name, std::string_view bytes) {
    const fs::path path = fs::path(scratch.path().toStdString()) / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static inline QTemporaryDir* fixtures = nullptr;
  static inline bool made = false;
  static inline QString failure;
  // Not static: GoogleTest builds a new fixture object for each test, so equal file names in two
  // tests do not meet.
  QTemporaryDir scratch;
};

TEST_F(DocumentExtractionTest, TextLayerPagesBecomePositionedSections) {
  auto extraction = extract("text.pdf");
  ASSERT_TRUE(extraction) << extraction.error().text.toStdString();
  EXPECT_EQ(extraction->notice, QStringLiteral("All 3 pages have extractable text."));
  EXPECT_EQ(extraction->pageCount, 3);
  EXPECT_FALSE(extraction->isPartial);
  EXPECT_TRUE(extraction->canFill);
  EXPECT_TRUE(extraction->text.startsWith(u"\n--- Page 1 ---\n[x=0.121 y="_qs)) << extraction->text.toStdString();
  // Pins the line just before page 3's header: a box of four page fractions with three decimals,
  // then the text, with a single newline before the next header. Only x has a fixed value; y, w
  // and h may be any fraction below one.
  EXPECT_TRUE(extraction->text.contains(QRegularExpression(
      QStringLiteral(R"(\n\[x=0\.121 y=0\.\d{3} w=0\.\d{3} h=0\.\d{3}\] Amount due: 120\.50 EUR\n--- Page 3 ---\n)"))))
      << extraction->text.toStdString();
  // SHA-256 gives 32 bytes, written as 64 hex digits.
  EXPECT_EQ(extraction->sourceDigest.size(), 64);
  EXPECT_EQ(extraction->sourceDigest, *documentSHA256Hex(fixture("text.pdf")));
}

TEST_F(DocumentExtractionTest, FormFieldsSkipReadOnlyAndSignatureWidgets) {
  auto extraction = extract("form.pdf");
  ASSERT_TRUE(extraction) << extraction.error().text.toStdString();
  ASSERT_EQ(extraction->fields.size(), 1u);
  const DocumentField& field = extraction->fields.front();
  // A note and the read-only field come first in the page's annotations.
  EXPECT_EQ(field.id, QStringLiteral("p0-a2"));
  EXPECT_EQ(field.label, QStringLiteral("full_name"));
  // Page numbers shown to the user count from 1, while the ID counts pages and annotations from 0.
  // The ID's a2 is the third annotation, so skipped annotations still use up an index.
  EXPECT_EQ(field.page, 1);
  EXPECT_NEAR(field.x, 72.0 / 595, 1e-3);
  // PDF measures y upwards from the bottom of the page, the extraction downwards from the top. A
  // top edge at 720 on a page 842 high becomes (842 - 720) / 842, about 0.145.
  EXPECT_NEAR(field.y, (842.0 - 720) / 842, 1e-3);
  EXPECT_NEAR(field.width, 300.0 / 595, 1e-3);
  // Sizes are page fractions too, without any flip: 20 / 842 is about 0.024.
  EXPECT_NEAR(field.height, 20.0 / 842, 1e-3);
}

TEST_F(DocumentExtractionTest, PageLimitEncryptionAndLocks) {
  auto thirty = extract("thirty.pdf");
  ASSERT_TRUE(thirty) << thirty.error().text.toStdString();
  EXPECT_EQ(thirty->notice, QStringLiteral("Only the first 24 of 30 pages were inspected."));
  EXPECT_EQ(thirty->pageCount, 30);
  EXPECT_TRUE(thirty->isPartial);
  // Filling needs the whole document, so a PDF read only up to the page limit cannot be filled,
  // whatever its permissions are.
  EXPECT_FALSE(thirty->canFill);
  EXPECT_TRUE(thirty->text.contains(u"--- Page 24 ---"_qs));
  EXPECT_FALSE(thirty->text.contains(u"--- Page 25 ---"_qs));

  auto restricted = extract("restricted.pdf");
  ASSERT_TRUE(restricted) << restricted.error().text.toStdString();
  // This PDF opens and its text is read, but it may not be filled. The locked one below fails to
  // open at all and gives an error instead of an extraction.
  EXPECT_FALSE(restricted->canFill);
  auto locked = extract("locked.pdf");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().text, QStringLiteral("This PDF is unreadable or password protected. Import an unlocked copy."));
}

TEST_F(DocumentExtractionTest, ScansAndImagesAreRecognisedLocally) {
  auto scan = extract("scan.pdf");
  ASSERT_TRUE(scan) << scan.error().text.toStdString();
  EXPECT_EQ(scan->notice, QStringLiteral("Page 1 uses local OCR; verify names, numbers, and checkboxes."));
  EXPECT_TRUE(scan->text.contains(QRegularExpression(QStringLiteral(R"(^\n--- Page 1 ---\n\[x=0\.\d{3} y=0\.\d{3} )"
                                                                    R"(w=0\.\d{3} h=0\.\d{3}\] \S)"))))
      << scan->text.toStdString();
  // Counts boxes instead of comparing words: at least two lines must have been recognised,
  // whatever the OCR made of the letters.
  EXPECT_GE(scan->text.count(u"[x="_qs), 2);

  auto image = extract("scan.png");
  ASSERT_TRUE(image) << image.error().text.toStdString();
  EXPECT_EQ(image->notice,
            QStringLiteral("Local OCR of the first of 1 image frames. Verify names, numbers, and checkboxes."));
  EXPECT_TRUE(image->canFill);
  // An image gets no page header, so its text starts directly with the first box, unlike the
  // scanned PDF above.
  EXPECT_TRUE(image->text.startsWith(u"[x="_qs));

  // HEIC through libheif; the setup's ImageMagick makes it under CI.
  if (fs::exists(fixture("scan.heic")) || qEnvironmentVariable("CI") == u"true") {
    // Outside CI a missing HEIC fixture leaves this part out. Under CI the block is entered even
    // without the file, and the extraction then fails the test.
    auto heic = extract("scan.heic");
    ASSERT_TRUE(heic) << heic.error().text.toStdString();
    EXPECT_EQ(heic->notice, image->notice);
    EXPECT_TRUE(heic->canFill);
    EXPECT_TRUE(heic->text.startsWith(u"[x="_qs)) << heic->text.toStdString();
  }

  auto frames = extract("two-frames.tiff");
  ASSERT_TRUE(frames) << frames.error().text.toStdString();
  EXPECT_EQ(frames->pageCount, 2);
  // Only the first of the two frames is read, so the result is partial and filling is off, as with
  // the PDF over the page limit.
  EXPECT_TRUE(frames->isPartial);
  EXPECT_FALSE(frames->canFill);
  EXPECT_TRUE(frames->notice.endsWith(u" Later frames were not analyzed. Export a PDF containing all pages before filling."_qs));

  auto broken = extractVerifiedDocument(written("broken.png", "not a picture"), u"broken.png"_qs, {});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text, QStringLiteral("The image could not be decoded."));
}

// Every extension the MIME database names an image type by is read as an
// image: a scan saved as PPM is recognised like the PNG, and an undecodable
// file of such a type fails as an image, not as a format to export.
TEST_F(DocumentExtractionTest, EveryImageTypeIsReadAsAnImage) {
  const QImage scan(QString::fromStdString(fixture("scan.png").string()));
  // Separates an unreadable fixture from a failure of the extractor, which is what this test is
  // about.
  ASSERT_FALSE(scan.isNull());
  const fs::path ppm = fs::path(scratch.path().toStdString()) / "scan.ppm";
  ASSERT_TRUE(scan.save(QString::fromStdString(ppm.string()), "PPM"));
  auto read = extractVerifiedDocument(ppm, u"scan.ppm"_qs, {});
  ASSERT_TRUE(read) << read.error().text.toStdString();
  EXPECT_TRUE(read->canFill);
  EXPECT_TRUE(read->text.startsWith(u"[x="_qs)) << read->text.toStdString();

  // The last name is in capitals, so the extension must be matched without regard to case.
  for (const char* name : {"broken.ico", "broken.jp2", "broken.avif", "broken.svg", "BROKEN.PPM"}) {
    auto broken = extractVerifiedDocument(written(name, "not a picture"), QString::fromLatin1(name), {});
    ASSERT_FALSE(broken) << name;
    EXPECT_EQ(broken.error().text, QStringLiteral("The image could not be decoded.")) << name;
  }
  // The bytes are readable text, yet the file is refused: the kind follows from the extension, not
  // from the content.
  auto unknown = extractVerifiedDocument(written("notes.xyz", "text"), u"notes.xyz"_qs, {});
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().text.startsWith(u"The original is safely filed."_qs)) << unknown.error().text.toStdString();
}

TEST_F(DocumentExtractionTest, PlainTextBudgetAndEncodings) {
  struct Case {
    std::string bytes;
    std::optional<QString> notice;  // none: refused as an unsupported encoding
    // Counted on the extracted text converted back to UTF-8, not on the file. The UTF-16 note
    // takes 36 bytes on disk, 2 for the byte order mark and 34 for its 17 letters and spaces, but
    // 17 bytes once extracted.
    qsizetype expectedBytes = 0;
  };
  const std::string euro = "\xe2\x82\xac";
  const QString text = QStringLiteral("Lease ends in May");
  const QByteArray utf16 = QByteArray("\xff\xfe", 2) +
                           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const QString complete = QStringLiteral("Complete local text extraction.");
  const QString cut = QStringLiteral("Only the first 16 KB were extracted; remaining content was not analyzed.");
  // The budget is 16,000 bytes, not 16,384, and a text of exactly that size is still complete.
  // With 15,999 letters and the three-byte euro sign the file has 16,002 bytes; a cut at 16,000
  // would keep one byte of the sign, so the whole sign goes. In the last case the byte e9 is
  // followed by a space, which is not valid UTF-8.
  const std::vector<Case> cases{
      {std::string(16'000, 'a'), complete, 16'000},
      {std::string(16'001, 'a'), cut, 16'000},
      {std::string(15'999, 'a') + euro, cut, 15'999},  // the cut splits the euro sign
      {utf16.toStdString(), complete, text.size()},
      {"caf\xe9 cr\xe8me", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file. The name passed on has its extension in capitals, so
    // plain text must also be matched without regard to case.
    auto extraction = extractVerifiedDocument(written("note.txt", c.bytes), u"note.TXT"_qs, {});
    if (!c.notice) {
      ASSERT_FALSE(extraction);
      EXPECT_EQ(extraction.error().text, QStringLiteral("This text encoding is unsupported. Save a UTF-8 copy and import it."));
      continue;
    }
    ASSERT_TRUE(extraction) << extraction.error().text.toStdString();
    EXPECT_EQ(extraction->notice, *c.notice);
    EXPECT_EQ(extraction->isPartial, *c.notice == cut);
    EXPECT_EQ(extraction->text.toUtf8().size(), c.expectedBytes);
  }
}

TEST_F(DocumentExtractionTest, WordProcessorFiles) {
  const QString notice = QStringLiteral("Local text conversion; layout, images, and some tables may be omitted. ");
  auto letter = extract("letter.docx");
  ASSERT_TRUE(letter) << letter.error().text.toStdString();
  EXPECT_EQ(letter->text, QStringLiteral("Residence permit renewal\nBring your passport\n"));
  EXPECT_EQ(letter->notice, notice);
  // Partial even for a short letter read to its end, because the conversion may leave out layout,
  // images and tables.
  EXPECT_TRUE(letter->isPartial);
  auto odt = extract("notice.odt");
  ASSERT_TRUE(odt) << odt.error().text.toStdString();
  EXPECT_EQ(odt->text, QStringLiteral("Tax office notice\nReply within 14 days\n"));

  for (const char* refused : {"many.docx", "bomb.docx"}) {
    auto result = extract(refused);
    ASSERT_FALSE(result) << refused;
    EXPECT_EQ(result.error().text, officeRefused) << refused;
  }

  const std::string rtf =
      R"({\rtf1\ansi\deff0{\fonttbl{\f0 Helvetica;}}{\*\generator Writer;}\f0 Rent \'e0 payer\par )"
      R"(Due \u8364? 900\tab now{\info{\title Hidden}}\par})";
  auto converted = extractVerifiedDocument(written("rent.rtf", rtf), u"rent.rtf"_qs, {});
  ASSERT_TRUE(converted) << converted.error().text.toStdString();
  EXPECT_EQ(converted->text, QStringLiteral("Rent \u00e0 payer\nDue \u20ac 900\tnow\n"));

  // One byte over 5 MB counted as 5 * 1,048,576 = 5,242,880, so here a megabyte is binary although
  // the text budget counts in thousands.
  std::string large(5'242'881, ' ');
  auto tooLarge = extractVerifiedDocument(written("big.rtf", large), u"big.rtf"_qs, {});
  ASSERT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.error().text, QStringLiteral("For Word/RTF files larger than 5 MB, export a PDF or text copy first."));

  // The extension alone picks the Word path; bytes that are not a Word file then fail in the
  // conversion with a message of their own.
  auto notWord = extractVerifiedDocument(written("old.doc", "plain bytes, not a Word file"), u"old.doc"_qs, {});
  ASSERT_FALSE(notWord);
  EXPECT_EQ(notWord.error().text,
            QStringLiteral("This Word document could not be converted. Export a PDF or text copy first."));

  auto other = extractVerifiedDocument(written("sheet.xlsx", "x"), u"sheet.xlsx"_qs, {});
  ASSERT_FALSE(other);
  EXPECT_TRUE(other.error().text.startsWith(u"The original is safely filed."_qs));
}

TEST_F(DocumentExtractionTest, SizeLimitAppliesToEveryKind) {
  const fs::path over = written("big.pdf", "");
  // Grows the empty file to one byte over 50 * 1,048,576 without writing the content. The zeros
  // are no PDF either, so getting the size message shows that the size check comes before the
  // parsing.
  fs::resize_file(over, 52'428'801);
  auto refused = extractVerifiedDocument(over, u"big.pdf"_qs, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, QStringLiteral("This document exceeds 50 MB."));
}

// A file in a temporary folder of its own, removed with the test.
class DocumentScratchTest : public ::testing::Test {
 protected:
  // Only builds the path and creates nothing, which lets the digest test name a file that does not
  // exist.
  fs::path path(const char* name) const { return fs::path(scratch.path().toStdString()) / name; }
  fs::path written(const char* name, std::string_view bytes) const {
    std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }
  // A deflated archive of the entries, as a word processor writes it.
  fs::path zipped(const char* name, std::initializer_list<std::pair<const char*, std::string_view>> entries) const {
    int error = 0;
    zip_t* archive = zip_open(path(name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a path.
    EXPECT_NE(archive, nullptr) << error;
    for (const auto& [entry, bytes] : entries) {
      // With the last argument 0 libzip neither copies nor frees the bytes. It reads them only
      // when the archive is closed, so the callers' strings must live until zip_close below has
      // returned.
      zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
      EXPECT_GE(zip_file_add(archive, entry, source, ZIP_FL_ENC_UTF_8), 0) << entry;
    }
    // Closing is what compresses the entries and writes the file; before this the path may not
    // exist.
    EXPECT_EQ(zip_close(archive), 0);
    return path(name);
  }
  QTemporaryDir scratch;
};

TEST_F(DocumentScratchTest, DigestsAreTheFilesSHA256) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Many reads of the hashing buffer, the last one short.
      {"million", std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    const auto digest = documentSHA256Hex(written(c.name, c.bytes));
    ASSERT_TRUE(digest) << c.name;
    EXPECT_EQ(*digest, QString::fromLatin1(c.digest)) << c.name;
  }
  // A missing file must give an error of the file system kind, not the digest of empty input
  // checked above.
  const auto missing = documentSHA256Hex(path("absent"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, DocumentError::Kind::fileSystem);
}

TEST_F(DocumentScratchTest, DocxAndOdtTextIsInflatedAndRead) {
  const std::string paragraphs = std::string(
      R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:body><w:p><w:r><w:t>Lease ends</w:t></w:r><w:r><w:tab/><w:t>March</w:t><w:br/><w:t>2027</w:t></w:r>)"
      R"(</w:p><w:p><w:r><w:t>Deposit returned</w:t></w:r></w:p></w:body></w:document>)");
  const auto docx = wordProcessorText(
      zipped("lease.docx", {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", paragraphs}}), u"docx"_qs, {});
  ASSERT_TRUE(docx) << docx.error().text.toStdString();
  // The two runs of the first paragraph join without a space. The tab and break elements become a
  // tab and a newline, and each paragraph ends with a newline.
  EXPECT_EQ(*docx, QStringLiteral("Lease ends\tMarch\n2027\nDeposit returned\n"));

  // A heading and a paragraph each end a line, and the space element with a count of 3 stands for
  // three spaces, which plain XML text would not reliably keep.
  const std::string content = std::string(
      R"(<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
      R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)"
      R"(<text:h>Meter reading</text:h><text:p>Gas<text:s text:c="3"/>4711</text:p></office:text></office:body>)"
      R"(</office:document-content>)");
  const auto odt = wordProcessorText(zipped("meter.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                          {"content.xml", content}}),
                                     u"odt"_qs, {});
  ASSERT_TRUE(odt) << odt.error().text.toStdString();
  EXPECT_EQ(*odt, QStringLiteral("Meter reading\nGas   4711\n"));

  // Text whose entities would expand to 40 million characters is refused before it grows.
  const std::string wide = R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY e ")" + std::string(4000, 'a') +
                           R"(">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                           R"(<w:body><w:p><w:r><w:t>)" + QByteArray("&e;").repeated(10'000).toStdString() +
                           R"(</w:t></w:r></w:p></w:body></w:document>)";
  // The entry itself is small: 4,000 letters for the entity and 10,000 references of three bytes,
  // about 34,000 bytes plus markup. A limit on the inflated size alone would let it through, so
  // the expansion has to be bounded as well.
  const auto expanding = wordProcessorText(zipped("wide.docx", {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", wide}}), u"docx"_qs, {});
  ASSERT_FALSE(expanding);
  EXPECT_EQ(expanding.error().text, officeRefused);

  // An archive without the text's entry is refused, not read as empty.
  const auto withoutText = wordProcessorText(zipped("other.docx", {{"word/styles.xml", "<w:styles/>"}}), u"docx"_qs, {});
  ASSERT_FALSE(withoutText);
  EXPECT_EQ(withoutText.error().text, officeRefused);
}

TEST(DocumentTextBudgetTest, CutsOnBytesNeverInsideACharacter) {
  EXPECT_EQ(truncatedToTextBudget(QString(16'000, u'a')).size(), 16'000);
  // Each euro sign takes three bytes, so 5,333 of them fill 15,999 bytes and the next would end at
  // 16,002. The sizes compared here are characters, not bytes.
  const QString cut = truncatedToTextBudget(QString(5'334, u'\u20ac'));  // 16,002 bytes
  EXPECT_EQ(cut.size(), 5'333);
  // 0.12345 is shortened to three decimals, and whole numbers are padded to the same form.
  EXPECT_EQ(positionedLine(0.12345, 0, 1, 0.5, u"x"_qs), QStringLiteral("[x=0.123 y=0.000 w=1.000 h=0.500] x"));
}

}  // namespace
}  // namespace Orvanta
