// The archive on real files in a temporary folder: links, modes, limits,
// names, atomic replacement and what a failure leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "app/info/documents/DocumentArchive.h"
#include "app/info/documents/DocumentArchiveText.h"
#include "app/info/documents/DocumentCoding.h"
#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Puts the archive through imports, saves and listings in a temporary folder and compares the
// files, their modes and the exact error texts. The fixture hands out archives whose extractor is
// a closure that notes the bytes it was shown and can be told to fail. Some tests go through the
// archive's own calls; others write records, links or damaged bytes behind its back and then list,
// so that both ways into the folder are covered. Names are checked at the end on their own,
// without an archive.
const QString linkInside = QStringLiteral("Symbolic links are not allowed in the document archive.");
const QString linkedRoot = QStringLiteral("The document archive cannot be a symbolic link.");
const QString importRefused =
    QStringLiteral("Drop regular files up to 50 MB. Folders, aliases, and symbolic links are not imported.");

// A file that cannot be opened reads as an empty string, so comparing with expected bytes also
// fails when the file is missing.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held, and the folder must exist already. Tests use it to change
// records without the archive's knowledge.
void putFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives the permission bits without the file type. It uses lstat, so a link would show its own
// mode and not that of its target.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Returns the same values at every call, so a test can work out the expected markdown again
// without keeping the extraction.
DocumentExtraction plainExtraction() {
  DocumentExtraction extraction;
  extraction.text = QStringLiteral("Invoice\n\nPay by Friday");
  extraction.notice = QStringLiteral("All 1 page read from the text layer.");
  extraction.pageCount = 1;
  extraction.sourceDigest = QString(64, u'a');
  return extraction;
}

// Leaves the archive's root uncreated and makes only its parent, so the first write has to create
// the root itself.
class DocumentArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    base = fs::path(folder.path().toStdString());
    root = base / "app" / "Documents";
    fs::create_directories(base / "app");
    fs::create_directories(base / "incoming");
  }

  // Builds an archive at the usual root unless another path is given. The extractor refers to the
  // fixture, which has to outlive the archive.
  DocumentArchive makeArchive(fs::path at = {}) {
    return DocumentArchive(at.empty() ? root : at, [this](const fs::path& path, const QString&, std::stop_token) {
      std::ifstream in(path, std::ios::binary);
      extractedFrom.assign(64, '\0');
      in.read(extractedFrom.data(), 64);
      // Cuts the buffer to what was read: "%PDF-1.4 hello" leaves 14 of the 64 bytes.
      extractedFrom.resize(static_cast<std::size_t>(in.gcount()));
      // Read at each extraction, so the flag also works on an archive that was made earlier.
      if (failExtraction) return DocumentResult<DocumentExtraction>(std::unexpected(DocumentError::message("bad")));
      return DocumentResult<DocumentExtraction>(plainExtraction());
    });
  }

  // Writes a file to be dropped on the archive, outside its root, and returns the path. The
  // default bytes suffice, as the extractor here does not parse them.
  fs::path incoming(const std::string& name, std::string_view bytes = "%PDF-1.4 hello") {
    const fs::path path = base / "incoming" / name;
    putFile(path, bytes);
    return path;
  }

  // A record written straight into an item folder, as an earlier run left it.
  void plantRecord(double secondsSinceEpoch) {
    DocumentRecord record;
    record.id = QUuid::createUuid();
    record.filename = QStringLiteral("Original-x.pdf");
    record.importedAt = KestrelwoodCore::dateFromUnixSeconds(secondsSinceEpoch);
    // The folder is named after the record's id; under another name the record would count as
    // damaged.
    const fs::path item = root / "Items" / uuidText(record.id);
    fs::create_directories(item);
    putFile(item / "Record.json", encodeDocumentRecord(record));
  }

  QTemporaryDir folder;
  fs::path base;
  fs::path root;
  std::string extractedFrom;
  bool failExtraction = false;
};

TEST_F(DocumentArchiveTest, ImportFilesThePrivateCopyWithItsRecordAndSummaries) {
  // Constructing the archive must leave the disk alone; the check on the root below would notice a
  // folder made here.
  DocumentArchive archive = makeArchive();
  auto listed = archive.records();
  ASSERT_TRUE(listed) << listed.error().text.toStdString();
  EXPECT_TRUE(listed->empty());
  EXPECT_FALSE(fs::exists(root));  // a missing archive lists as empty, creates nothing

  auto record = archive.importFile(incoming("Invoice 2024.PDF"));
  ASSERT_TRUE(record) << record.error().text.toStdString();
  // The stored name gets a prefix and a lower-case extension, while the case and the space of the
  // rest stay.
  EXPECT_EQ(record->filename, QStringLiteral("Original-Invoice 2024.pdf"));
  EXPECT_EQ(record->extractionNotice, plainExtraction().notice);
  EXPECT_EQ(extractedFrom, "%PDF-1.4 hello");

  const fs::path item = root / "Items" / uuidText(record->id);
  EXPECT_EQ(fileBytes(item / "Original-Invoice 2024.pdf"), "%PDF-1.4 hello");
  // Folders are open to the owner alone, the root and the ones inside it alike.
  for (const fs::path& path : {root, root / "Items", root / "Personal", item}) EXPECT_EQ(modeOf(path), 0700u) << path;
  for (const char* name : {"Original-Invoice 2024.pdf", "Record.json", "Review.md", "Extraction.md"}) {
    EXPECT_EQ(modeOf(item / name), 0600u) << name;
  }
  // The markdown is worked out again from the returned record, so the file and the record have to
  // agree.
  EXPECT_EQ(fileBytes(item / "Extraction.md"),
            extractionMarkdown(*record, plainExtraction()).toStdString());
  EXPECT_EQ(fileBytes(root / "STATUS.md"), statusMarkdown({*record}).toStdString());
  // No temporary file is left beside what was written.
  for (const auto& entry : fs::directory_iterator(item)) EXPECT_NE(entry.path().filename().string()[0], '.');

  auto reread = archive.records();
  ASSERT_TRUE(reread);
  ASSERT_EQ(reread->size(), 1u);
  // Equality of the whole record shows that writing it to disk and reading it back loses no field
  // that is compared.
  EXPECT_EQ(reread->front(), *record);

  // A Japanese name of 250 bytes imports under a stored name the file system takes.
  const QString longName = QString(82, QChar(0x66F8)) + QStringLiteral(".txt");
  // 82 characters of three bytes and ".txt" make 250 bytes. The prefix of nine would take that to
  // 259, past the 255 a file name may have, so the stored name has to be cut.
  auto japanese = archive.importFile(incoming(longName.toStdString()));
  ASSERT_TRUE(japanese) << japanese.error().text.toStdString();
  EXPECT_LE(japanese->filename.toUtf8().size(), 255);
  EXPECT_TRUE(fs::exists(root / "Items" / uuidText(japanese->id) / japanese->filename.toStdString()));
}

TEST_F(DocumentArchiveTest, ImportSizeAndKindLimits) {
  DocumentArchive archive = makeArchive();
  const fs::path exact = incoming("exact.bin", "");
  // Growing an empty file gives it the size without writing 50 MB of data. The limit itself is
  // still accepted.
  fs::resize_file(exact, DocumentArchive::maximumImportBytes);
  auto filed = archive.importFile(exact);
  ASSERT_TRUE(filed) << filed.error().text.toStdString();
  EXPECT_EQ(fs::file_size(root / "Items" / uuidText(filed->id) / "Original-exact.bin"),
            DocumentArchive::maximumImportBytes);

  const fs::path over = incoming("over.bin", "");
  fs::resize_file(over, DocumentArchive::maximumImportBytes + 1);
  const fs::path link = base / "incoming" / "link.pdf";
  // The target is a file that could be imported, so the refusal is due to the link.
  fs::create_symlink(incoming("target.pdf"), link);
  fs::create_directory(base / "incoming" / "folder.pdf");
  // Opening a pipe for reading normally blocks until a writer comes. The import has to turn it
  // down without hanging there.
  ASSERT_EQ(::mkfifo((base / "incoming" / "pipe.pdf").c_str(), 0600), 0);
  for (const fs::path& refused : {over, incoming("empty.pdf", ""), link, base / "incoming" / "folder.pdf",
                                  base / "incoming" / "pipe.pdf"}) {
    auto result = archive.importFile(refused);
    ASSERT_FALSE(result) << refused;
    EXPECT_EQ(result.error().text, importRefused) << refused;
  }
  auto missing = archive.importFile(base / "incoming" / "gone.pdf");
  ASSERT_FALSE(missing);
  // A file that is gone is a file system error and not one of the refusals above.
  EXPECT_EQ(missing.error().kind, DocumentError::Kind::fileSystem);
  // Refusals leave no item folder behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Items"), fs::directory_iterator()), 1);
}

TEST_F(DocumentArchiveTest, TwoHundredItemsFillTheInboxAndTwoHundredOneBreakTheListing) {
  DocumentArchive archive = makeArchive();
  // The dates rise with the index, so the item planted last has to be listed first.
  for (int index = 0; index < 200; ++index) plantRecord(1'700'000'000.0 + index);
  // This makes 201 folders, but one whose name is no id counts neither as an item nor as damage.
  fs::create_directories(root / "Items" / "not-a-uuid");
  auto listed = archive.records();
  ASSERT_TRUE(listed) << listed.error().text.toStdString();
  ASSERT_EQ(listed->size(), 200u);
  EXPECT_GT(listed->front().importedAt, listed->back().importedAt);  // newest first

  // The limit is checked before filing: 200 items are fine to list, but a further one is not
  // taken.
  auto full = archive.importFile(incoming("one-more.pdf"));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().text, QStringLiteral("The Documents inbox is full (200 items)."));

  // Planting gets round the import's check and makes 201. The listing then fails as a whole
  // instead of dropping the oldest item without a word.
  plantRecord(1'600'000'000.0);
  auto over = archive.records();
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text,
            QStringLiteral("The Documents inbox supports 200 items. Move older item folders out using the file manager."));
}

// A record over its size or of another item is a damaged item, set aside;
// the listing itself goes on.
TEST_F(DocumentArchiveTest, RecordsAreSizeLimitedAndMatchTheirFolder) {
  DocumentArchive archive = makeArchive();
  DocumentRecord record;
  record.id = QUuid::createUuid();
  record.filename = QStringLiteral("Original-a.txt");
  const std::string encoded = encodeDocumentRecord(record);
  const fs::path item = root / "Items" / uuidText(record.id);
  fs::create_directories(item);

  // Padding after the object keeps it valid JSON at the exact size.
  putFile(item / "Record.json", encoded + std::string(DocumentArchive::maximumRecordBytes - encoded.size(), ' '));
  // A record of exactly the maximum size is still read.
  ASSERT_EQ(archive.records()->size(), 1u);
  // One more space takes it past the limit. The text is kept to compare with the file set aside.
  const std::string oversized = encoded + std::string(DocumentArchive::maximumRecordBytes + 1 - encoded.size(), ' ');
  putFile(item / "Record.json", oversized);
  auto tooLarge = archive.listing();
  ASSERT_TRUE(tooLarge) << tooLarge.error().text.toStdString();
  EXPECT_TRUE(tooLarge->records.empty());
  ASSERT_EQ(tooLarge->damaged.size(), 1u);
  EXPECT_EQ(tooLarge->damaged[0].folder, QStringLiteral("Items/") + QString::fromStdString(uuidText(record.id)));
  // Only the start is compared, as the sentence on where the record was put follows it.
  EXPECT_TRUE(tooLarge->damaged[0].problem.startsWith(QStringLiteral("A local document record exceeds its size limit.")))
      << tooLarge->damaged[0].problem.toStdString();
  // Setting a record aside keeps its bytes, including those over the limit.
  EXPECT_EQ(fileBytes(item / "Record.json.corrupt"), oversized);

  // A sound record returns beside the one set aside, so from here only the folder's name is wrong.
  putFile(item / "Record.json", encoded);
  // The same id in lower case: the folder must match the record's id letter for letter.
  const QString lowerName = QString::fromStdString(uuidText(record.id)).toLower();
  fs::rename(item, root / "Items" / lowerName.toStdString());
  auto identity = archive.listing();
  ASSERT_TRUE(identity);
  ASSERT_EQ(identity->damaged.size(), 1u);
  // The first set-aside name is taken from the step before, so the number 2 is added and the
  // earlier copy is not overwritten.
  EXPECT_EQ(identity->damaged[0].problem,
            QStringLiteral("A document record has an invalid identity. Record.json was set aside as Record.json.corrupt-2."));
  EXPECT_EQ(fileBytes(root / "Items" / lowerName.toStdString() / "Record.json.corrupt-2"), encoded);
}

// One damaged record never locks the archive: the others, the facts and
// imports work, and the damaged item is listed by its folder.
TEST_F(DocumentArchiveTest, ATruncatedRecordIsSetAsideAndEverythingElseWorks) {
  DocumentArchive archive = makeArchive();
  std::vector<DocumentRecord> filed;
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
    auto record = archive.importFile(incoming(name));
    ASSERT_TRUE(record) << record.error().text.toStdString();
    filed.push_back(*record);
  }
  const fs::path damagedItem = root / "Items" / uuidText(filed[1].id);
  const std::string whole = fileBytes(damagedItem / "Record.json");
  // Half of a JSON object never closes, so it cannot be parsed.
  const std::string truncated = whole.substr(0, whole.size() / 2);
  putFile(damagedItem / "Record.json", truncated);

  // The first pass meets the broken record and moves it. The second finds only the moved copy and
  // still has to report the item, but must not set it aside again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "found damaged" : "already set aside");
    auto listed = archive.listing();
    ASSERT_TRUE(listed) << listed.error().text.toStdString();
    ASSERT_EQ(listed->records.size(), 2u);
    for (const auto& record : listed->records) EXPECT_NE(record.id, filed[1].id);
    ASSERT_EQ(listed->damaged.size(), 1u);
    EXPECT_EQ(listed->damaged[0].folder, QStringLiteral("Items/") + QString::fromStdString(uuidText(filed[1].id)));
    EXPECT_TRUE(listed->damaged[0].problem.contains(QStringLiteral("Record.json.corrupt")))
        << listed->damaged[0].problem.toStdString();
  }
  EXPECT_FALSE(fs::exists(damagedItem / "Record.json"));
  EXPECT_EQ(fileBytes(damagedItem / "Record.json.corrupt"), truncated);
  EXPECT_FALSE(fs::exists(damagedItem / "Record.json.corrupt-2")) << "set aside once";

  DocumentFact fact;
  fact.id = QUuid::createUuid();
  fact.label = QStringLiteral("Name");
  fact.value = QStringLiteral("Ada");
  // The facts are stored outside the items, and a damaged item must not stop them from being
  // written or read.
  ASSERT_TRUE(archive.savePersonalFacts({fact}));
  auto facts = archive.personalFacts();
  ASSERT_TRUE(facts) << facts.error().text.toStdString();
  EXPECT_EQ(facts->size(), 1u);
  // An intact neighbour can still be saved.
  auto saved = archive.save(filed[0]);
  EXPECT_TRUE(saved) << saved.error().text.toStdString();
  auto another = archive.importFile(incoming("d.pdf"));
  ASSERT_TRUE(another) << another.error().text.toStdString();
  // The two intact items and the new one; the damaged one is left out.
  EXPECT_EQ(archive.records()->size(), 3u);
}

TEST_F(DocumentArchiveTest, LinksAtOrBelowTheRootAreRefusedAndAboveAllowed) {
  // A link above the root: the archive lives in a linked folder.
  const fs::path realHome = base / "real-home";
  fs::create_directories(realHome);
  // Only a folder above the archive is a link here, as when a user's home lies on another disk.
  fs::create_directory_symlink(realHome, base / "home");
  DocumentArchive above = makeArchive(base / "home" / "Documents");
  auto filed = above.importFile(incoming("a.txt"));
  ASSERT_TRUE(filed) << filed.error().text.toStdString();
  // Looked up by the real path, which shows that the files went through the link.
  EXPECT_TRUE(fs::exists(realHome / "Documents" / "STATUS.md"));
  ASSERT_TRUE(above.records());

  // The root itself a link: every operation refuses.
  fs::create_directory_symlink(realHome / "Documents", root);
  // The root now links to a working archive, so the refusals are not due to missing folders.
  DocumentArchive linked = makeArchive();
  // Reading, importing, saving, the facts, preparing the folders and a plain write are tried in
  // turn, and they all have to give the same error.
  for (const DocumentError& error :
       {linked.records().error(), linked.importFile(incoming("b.txt")).error(), linked.save(*filed).error(),
        linked.personalFacts().error(), linked.prepareFolders().error(),
        linked.write("x", QStringLiteral("STATUS.md")).error()}) {
    EXPECT_EQ(error.text, linkedRoot);
  }

  // A link at a file the archive writes, and at an item folder.
  const fs::path item = realHome / "Documents" / "Items" / uuidText(filed->id);
  // A file outside the archive with bytes of its own, which would change if a save wrote through
  // the link.
  const fs::path outside = base / "outside.md";
  putFile(outside, "mine");
  fs::remove(item / "Review.md");
  fs::create_symlink(outside, item / "Review.md");
  // Saving writes Review.md again and has to stop at the link, neither following it nor replacing
  // it.
  auto review = above.save(*filed);
  ASSERT_FALSE(review);
  EXPECT_EQ(review.error().text, linkInside);
  EXPECT_EQ(fileBytes(outside), "mine");
  // The last part of a path is checked too, not just the folders leading to it.
  auto resolved = above.resolvedPath(QStringLiteral("Items/") + QString::fromStdString(uuidText(filed->id)) +
                                     QStringLiteral("/Review.md"));
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().text, linkInside);

  // This removes the link and leaves its target.
  fs::remove(item / "Review.md");
  const fs::path moved = realHome / "moved-item";
  // The complete item moves elsewhere and a link takes its place, so a listing that followed it
  // would find a good record.
  fs::rename(item, moved);
  fs::create_directory_symlink(moved, item);
  // Unlike a linked root, a linked item does not fail the listing; it is reported as damaged.
  auto listing = above.listing();
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing->records.empty());
  ASSERT_EQ(listing->damaged.size(), 1u);
  // The text is the bare link error with nothing about a record set aside, because the item behind
  // the link is left as it was.
  EXPECT_EQ(listing->damaged[0].problem, linkInside);
  EXPECT_TRUE(fs::exists(moved / "Record.json")) << "nothing moved through the link";
}

TEST_F(DocumentArchiveTest, RelativePathsAreCheckedPartByPart) {
  DocumentArchive archive = makeArchive();
  ASSERT_TRUE(archive.prepareFolders());
  // "Items/../STATUS.md" would still end up inside the root, yet it is refused: a path is judged
  // by its parts as written, not by where it leads. Empty parts count as well, which covers the
  // doubled and the trailing slash.
  for (const char* bad : {"/Items", "Items//x", "./Items", "Items/../STATUS.md", "Items/", "", "Items/."}) {
    auto result = archive.resolvedPath(QString::fromUtf8(bad));
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error().text, QStringLiteral("Invalid document location.")) << bad;
  }
  // Nothing was filed under this id, so a valid path need not exist yet.
  auto draft = archive.resolvedPath(QStringLiteral("Items/0A0A0A0A-0000-4000-8000-000000000000/Draft-X.pdf"));
  ASSERT_TRUE(draft);
  EXPECT_EQ(*draft, root / "Items" / "0A0A0A0A-0000-4000-8000-000000000000" / "Draft-X.pdf");
}

TEST_F(DocumentArchiveTest, FailedExtractionKeepsTheOriginalWithTheFailureNotice) {
  failExtraction = true;
  DocumentArchive archive = makeArchive();
  // The import itself succeeds, because the original is worth keeping even when its text cannot be
  // read.
  auto record = archive.importFile(incoming("scan.png"));
  ASSERT_TRUE(record) << record.error().text.toStdString();
  EXPECT_EQ(record->extractionNotice,
            QStringLiteral("Original filed locally. Text extraction failed; open Extraction.md for details or import "
                           "a readable PDF, image, or text copy."));
  const fs::path item = root / "Items" / uuidText(record->id);
  // The page is a fixed text, so the extractor's own message "bad" does not appear in it.
  EXPECT_EQ(fileBytes(item / "Extraction.md"), extractionFailureMarkdown().toStdString());
  EXPECT_TRUE(fs::exists(item / "Original-scan.png"));
}

TEST_F(DocumentArchiveTest, CancellationBeforeTheFirstSaveRemovesTheItemAndDuringExtractionKeepsIt) {
  std::stop_source stop;
  // The stop is requested from inside the extraction, when the original and its record are already
  // on disk.
  DocumentArchive cancelling(root, [&](const fs::path&, const QString&, std::stop_token) {
    stop.request_stop();
    return DocumentResult<DocumentExtraction>(std::unexpected(DocumentError::cancelled()));
  });
  auto during = cancelling.importFile(incoming("a.txt"), stop.get_token());
  ASSERT_FALSE(during);
  EXPECT_TRUE(during.error().isCancellation());
  // Listing needs no extractor, so an empty one will do here.
  auto kept = DocumentArchive(root, {}).records();
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  // The extraction never finished, so the kept item has no text beside its original.
  EXPECT_FALSE(fs::exists(root / "Items" / uuidText(kept->front().id) / "Extraction.md"));

  std::stop_source before;
  // The token is stopped before the import begins, which is the case where no item may remain.
  before.request_stop();
  auto early = makeArchive().importFile(incoming("b.txt"), before.get_token());
  ASSERT_FALSE(early);
  EXPECT_TRUE(early.error().isCancellation());
  // The one folder is that of the first import; the second left nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Items"), fs::directory_iterator()), 1);
}

TEST(StoredOriginalNameTest, KeepsTheLastExtensionAndDropsUnsafeCharacters) {
  const QString hundred(100, u'n');
  // Only the last extension is split off, lower-cased and held to 16 letters, and the rest is cut
  // at 100 characters, which drops "extra". Slashes, colons, line separators, control characters
  // and the tilde go; when nothing is left before the extension, "document" takes its place.
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("Invoice 2024.PDF"), QStringLiteral("Original-Invoice 2024.pdf")},
      {QStringLiteral("report.tar.gz"), QStringLiteral("Original-report.tar.gz")},
      {QStringLiteral("a:b"), QStringLiteral("Original-ab")},
      {QStringLiteral("a/b\nc\rd\u2028e\u2029f\u0085g\x0b" "h\x0ci.txt"), QStringLiteral("Original-abcdefghi.txt")},
      {QStringLiteral(":\n/.pdf"), QStringLiteral("Original-document.pdf")},
      {QStringLiteral("notes.pdf~1"), QStringLiteral("Original-notes.pdf1")},
      {QStringLiteral("x.abcdefghijklmnopqrst"), QStringLiteral("Original-x.abcdefghijklmnop")},
      {QStringLiteral(".hidden"), QStringLiteral("Original-.hidden")},
      {hundred + QStringLiteral("extra.txt"), QStringLiteral("Original-") + hundred + QStringLiteral(".txt")},
  };
  for (const auto& [given, stored] : cases) EXPECT_EQ(storedOriginalName(given), stored) << given.toStdString();

  // A name of three-byte characters fits the file system's 255 bytes, cut between characters.
  const QString japanese = QString(90, QChar(0x66F8)) + QStringLiteral(".pdf");
  const QString cut = storedOriginalName(japanese);
  EXPECT_LE(cut.toUtf8().size(), 255);
  // 80 characters make 240 bytes, and with the prefix of 9 and ".pdf" that is 253. One more
  // character would make 256, so the cut comes at 80.
  EXPECT_EQ(cut, QStringLiteral("Original-") + QString(80, QChar(0x66F8)) + QStringLiteral(".pdf"));
}

}  // namespace
}  // namespace Orvanta
