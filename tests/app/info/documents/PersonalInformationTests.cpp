// Personal/Information.md: its exact bytes, its strict reader, and that a
// file the archive cannot read is never replaced.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "app/info/documents/DocumentArchive.h"
#include "app/info/documents/DocumentArchiveText.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Compared as a whole string, both with what the parser returns for text it is given and with what
// the archive returns for a file on disk, so one wording serves both paths.
const QString formatError = QStringLiteral(
    "Personal/Information.md contains text in an unrecognized format. Keep a backup and use the fact headings shown "
    "by Orvanta; this file has not been overwritten.");
const QString invalidRecord =
    QStringLiteral("Personal information contains an invalid or duplicate record (maximum 100 facts).");
// The complete file when no fact is stored. It ends in a blank line, so a fact block can be
// appended directly, as the tests below do with header + block.
const QString header = QStringLiteral(
    "# Personal information\n\nLocal, user-approved form answers. Review sources and freshness before reuse.\n"
    "Do not store passwords, PINs, recovery codes, or unnecessary identity numbers.\n\n");

// Each call draws a new random id, so lists built from repeated calls hold no duplicate records
// even when label and value are the same. The time carries a fraction of .75 to show what
// rendering does with part of a second.
DocumentFact personalFact(const QString& label, const QString& value) {
  DocumentFact fact;
  fact.id = QUuid::createUuid();
  fact.label = label;
  fact.value = value;
  fact.source = QStringLiteral("Passport");
  fact.updatedAt = KestrelwoodCore::dateFromUnixSeconds(1'797'420'437.75);  // 2026-12-16T11:27:17.75Z
  return fact;
}

// Reads in binary mode so that line endings and stray bytes are compared exactly as stored. A file
// that cannot be opened gives an empty string.
std::string storedBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PersonalInformationTest, RendersByteExactAndReadsBack) {
  // The line break in the label must come out as a space, because the format gives each field a
  // single line.
  DocumentFact first = personalFact(QStringLiteral("Postal\naddress"), QStringLiteral("1 Main St"));
  first.id = QUuid(QStringLiteral("{8d3c2f0e-1b2a-4c5d-9e8f-0a1b2c3d4e5f}"));
  DocumentFact second = personalFact(QStringLiteral("Name"), QStringLiteral("Ada"));
  second.id = QUuid(QStringLiteral("{00000000-0000-4000-8000-00000000000a}"));
  const QString text = personalInformationMarkdown({first, second});
  // The ids went in as lower case and come out as upper case. A blank line separates two blocks,
  // but the last block ends with a single newline.
  EXPECT_EQ(text, header +
                      QStringLiteral("## 8D3C2F0E-1B2A-4C5D-9E8F-0A1B2C3D4E5F\nField: Postal address\nValue: 1 Main "
                                     "St\nSource: Passport\nUpdated: 2026-12-16T11:27:17Z\n\n"
                                     "## 00000000-0000-4000-8000-00000000000A\nField: Name\nValue: Ada\nSource: "
                                     "Passport\nUpdated: 2026-12-16T11:27:17Z\n"));
  auto facts = parsePersonalInformation(text);
  ASSERT_TRUE(facts) << facts.error().text.toStdString();
  ASSERT_EQ(facts->size(), 2u);
  EXPECT_EQ((*facts)[0].label, QStringLiteral("Postal address"));
  // The time is cut, not rounded: 1797420437.75 is written as 11:27:17Z and reads back as
  // 1797420437.
  EXPECT_EQ(KestrelwoodCore::unixSeconds((*facts)[0].updatedAt), 1'797'420'437.0);
  EXPECT_EQ((*facts)[1].id, second.id);
  EXPECT_TRUE(parsePersonalInformation(header)->empty());
  // The rendered text above has no Origin or Confirmed line for a confirmed fact of the user, so
  // the reader has to take their absence as these two values.
  EXPECT_EQ((*facts)[0].origin, DocumentFactOrigin::user);
  EXPECT_TRUE((*facts)[0].confirmed);

  // The assistant's fact says so in its block, and keeps saying it.
  second.origin = DocumentFactOrigin::assistant;
  second.confirmed = false;
  const QString proposed = personalFactBlock(second);
  EXPECT_EQ(proposed, QStringLiteral("## 00000000-0000-4000-8000-00000000000A\nField: Name\nValue: Ada\nSource: "
                                     "Passport\nUpdated: 2026-12-16T11:27:17Z\nOrigin: assistant\nConfirmed: no\n"));
  auto read = parsePersonalInformation(header + proposed);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->front().origin, DocumentFactOrigin::assistant);
  EXPECT_FALSE(read->front().confirmed);
}

TEST(PersonalInformationTest, StrictReadingTable) {
  // The heading is kept apart from the body so that a case can replace either, or put a line
  // between them.
  const QString block = QStringLiteral("## 8d3c2f0e-1b2a-4c5d-9e8f-0a1b2c3d4e5f\n");
  const QString body = QStringLiteral("Field: Name\nValue: Ada\nSource: me\nUpdated: 2026-12-16T11:27:17Z\n");
  struct Case {
    QString text;
    std::optional<QString> error;  // none: reads
  };
  // Layout may vary: CRLF, blank lines between fields, optional lines in either order, and an
  // offset time such as 12:27:17+01:00, which is 11:27:17Z. Missing, repeated or indented fields,
  // a fraction of a second and unknown values of Origin or Confirmed give the format error. Lines
  // of the right form whose content breaks a rule, such as an id used twice or an empty label,
  // give the record error instead.
  const std::vector<Case> cases{
      {header + block + body, std::nullopt},  // lower-case heading
      {QString(header + block + body).replace(u"\n"_qs, u"\r\n"_qs), std::nullopt},
      {header + block + QStringLiteral("Field: Name\n  \t\nValue: Ada\n\nSource: me\nUpdated: 2026-12-16T12:27:17+01:00\n"),
       std::nullopt},
      {QString(), formatError},
      {header + block + QStringLiteral("Value:Ada\n") + body, formatError},
      {header + block + QStringLiteral(" Field: Name\nValue: Ada\nSource: me\nUpdated: 2026-12-16T11:27:17Z\n"),
       formatError},
      {header + block + body + QStringLiteral("Field: Again\n"), formatError},
      {header + block + body + QStringLiteral("Confirmed: yes\nOrigin: user\n"), std::nullopt},
      {header + block + body + QStringLiteral("Confirmed: maybe\n"), formatError},
      {header + block + body + QStringLiteral("Origin: AI\n"), formatError},
      {header + block + body + QStringLiteral("Confirmed: no\nConfirmed: no\n"), formatError},
      {header + block + QStringLiteral("Field: Name\nValue: Ada\nSource: me\n"), formatError},
      {header + block + QStringLiteral("Field: Name\nValue: Ada\nSource: me\nUpdated: 2026-12-16T11:27:17.5Z\n"),
       formatError},
      {QStringLiteral("# Personal info\n\n") + block + body, formatError},
      {header + QStringLiteral("## 8d3c2f0e-1b2a-4c5d-9e8f-0a1b2c3d4e5f \n") + body,
       QStringLiteral("Personal information has an invalid record heading.")},
      {header + block + body + u'\n' + block + body, invalidRecord},
      {header + block + QStringLiteral("Field: \nValue: Ada\nSource: me\nUpdated: 2026-12-16T11:27:17Z\n"),
       invalidRecord},
  };
  for (const Case& c : cases) {
    auto facts = parsePersonalInformation(c.text);
    if (!c.error) {
      EXPECT_TRUE(facts) << c.text.toStdString() << (facts ? "" : facts.error().text.toStdString());
    } else {
      // The assertion ends the test here, because error() below may only be read when parsing
      // failed.
      ASSERT_FALSE(facts) << c.text.toStdString();
      EXPECT_EQ(facts.error().text, *c.error) << c.text.toStdString();
    }
  }
}

TEST(PersonalInformationTest, LimitsOfLabelsAndFactCount) {
  // 120 characters is the longest label that reads. The renderer writes 121 without complaint, so
  // it is the reader that enforces the limit.
  EXPECT_TRUE(parsePersonalInformation(personalInformationMarkdown({personalFact(QString(120, u'l'), u"v"_qs)})));
  auto longLabel = parsePersonalInformation(personalInformationMarkdown({personalFact(QString(121, u'l'), u"v"_qs)}));
  ASSERT_FALSE(longLabel);
  EXPECT_EQ(longLabel.error().text, invalidRecord);

  std::vector<DocumentFact> facts;
  // All 100 facts share one label and one value and still read, so a duplicate is judged by id and
  // not by content.
  for (int index = 0; index < 100; ++index) facts.push_back(personalFact(u"f"_qs, u"v"_qs));
  EXPECT_TRUE(parsePersonalInformation(personalInformationMarkdown(facts)));
  facts.push_back(personalFact(u"f"_qs, u"v"_qs));
  auto tooMany = parsePersonalInformation(personalInformationMarkdown(facts));
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().text, invalidRecord);

  // The padding alone is 100,000 characters, so the header and the block are what take the text
  // over the limit. The size has its own message, distinct from the record error.
  auto huge = parsePersonalInformation(personalInformationMarkdown({personalFact(u"f"_qs, QString(1000, u'v'))}) +
                                       QString(100'000, u' '));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().text,
            QStringLiteral("Personal information exceeds 100 KB. Split or shorten the record before using it."));
}

TEST(PersonalInformationTest, AnUnreadableFileIsNeverOverwritten) {
  QTemporaryDir folder;
  const fs::path root = fs::path(folder.path().toStdString()) / "Documents";
  DocumentArchive archive(root, {});
  EXPECT_TRUE(archive.personalFacts()->empty());  // no file: no facts
  // Preparing creates the file with the bare header, and the folders it needs below the temporary
  // directory.
  ASSERT_TRUE(archive.preparePersonalInformation());
  const fs::path file = root / "Personal" / "Information.md";
  EXPECT_EQ(storedBytes(file), header.toStdString());

  const DocumentFact fact = personalFact(u"Name"_qs, u"Ada"_qs);
  ASSERT_TRUE(archive.savePersonalFacts({fact}));
  // Saving writes the whole file from the given list, byte for byte what the renderer returns.
  EXPECT_EQ(storedBytes(file), personalInformationMarkdown({fact}).toStdString());
  ASSERT_TRUE(archive.preparePersonalInformation());  // an existing file stays
  EXPECT_EQ(storedBytes(file), personalInformationMarkdown({fact}).toStdString());

  // The byte order mark FF FE is followed by the header's UTF-16 units, two bytes each. The
  // explicit length 2 and the size in bytes matter, since ASCII text in UTF-16 is full of zero
  // bytes.
  const QByteArray utf16 = QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(header.utf16()),
                                                                  header.size() * 2);
  struct Damage {
    std::string bytes;
    QString error;
  };
  // An empty file is an error, unlike a missing one, which means no facts. The header is plain
  // ASCII, so its size in characters equals its size in bytes and the last case is 100,001 bytes
  // long. That case gets the archive's own size message, not the parser's.
  const std::vector<Damage> damages{
      {std::string(), formatError},
      {utf16.toStdString(), QStringLiteral("Personal information is not valid UTF-8 text. This file has not been overwritten.")},
      {header.toStdString() + std::string(100'001 - header.size(), ' '),
       QStringLiteral("A local document record exceeds its size limit.")},
  };
  for (const Damage& damage : damages) {
    {
      // The inner scope closes the stream, so the bytes are on disk before the archive reads them.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << damage.bytes;
    }
    auto read = archive.personalFacts();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, damage.error);
    // The same fact was saved without trouble above, so the refusal comes from the file already
    // there, and it carries the same message as reading does.
    auto saved = archive.savePersonalFacts({fact});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, damage.error);
    EXPECT_EQ(storedBytes(file), damage.bytes);
  }

  // A list that breaks a limit is refused before the file is touched.
  fs::remove(file);
  // The damaged file had to be removed first, or this save would be refused as well. With no file
  // there, saving creates one.
  ASSERT_TRUE(archive.savePersonalFacts({fact}));
  // The 101 copies break two rules at once, the count and the unique id, so the test checks the
  // refusal and the unchanged bytes but not the message.
  std::vector<DocumentFact> tooMany(101, fact);
  auto refused = archive.savePersonalFacts(tooMany);
  ASSERT_FALSE(refused);
  EXPECT_EQ(storedBytes(file), personalInformationMarkdown({fact}).toStdString());
}

}  // namespace
}  // namespace Orvanta
