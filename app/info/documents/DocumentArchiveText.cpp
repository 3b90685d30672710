/*
 * Renders document records, extractions and personal facts as Markdown strings, and reads the
 * personal facts text back into values. The status, schedule and missing-information pages walk a
 * list of records in the order given and link each entry to its review page through reviewLink.
 * personalInformationMarkdown and parsePersonalInformation form a pair: they share personalHeader
 * and the line labels, so a change to what one writes must be matched in what the other accepts.
 * No mutable state is shared between calls, and results are returned as values rather than written
 * to disk here.
 */
#include "app/info/documents/DocumentArchiveText.h"

#include <QSet>
#include <QUrl>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/Date.h"
#include "core/UUID.h"

namespace Orvanta {

namespace {

// Carriage return and line feed each count as a break of their own, so a CRLF pair is two breaks
// to the callers.
bool isLineBreak(QChar character) {
  switch (character.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

// The result holds at least one entry, even for empty text, which is why parsePersonalInformation
// can take front() without a check. "a\r\nb" gives "a", an empty line and "b".
QStringList linesAtEveryBreak(const QString& text) {
  QStringList lines;
  QString current;
  for (QChar character : text) {
    if (isLineBreak(character)) {
      lines.append(current);
      current.clear();
    } else {
      current.append(character);
    }
  }
  // The text after the last break is added here, so input that ends in a break yields a final
  // empty line.
  lines.append(current);
  return lines;
}

QString idText(const QUuid& id) { return QString::fromStdString(uuidText(id)); }

// Starts with the closing bracket of a Markdown link, so the caller must already have written the
// opening bracket and the label.
QString reviewLink(const DocumentRecord& record) {
  return QStringLiteral("](Items/") + idText(record.id) + QStringLiteral("/Review.md)");
}

// The member pointer selects which string list of the assessment to print, so one loop serves both
// deadlines and missing information. Records without an assessment add nothing, and if no record
// has an item the result is empty and the page ends after its heading.
QString sourceLines(const std::vector<DocumentRecord>& records, QStringList DocumentAssessment::*list) {
  QStringList lines;
  for (const DocumentRecord& record : records) {
    if (!record.assessment) continue;
    for (const QString& item : (*record.assessment).*list) {
      lines.append(QStringLiteral("- ") + item + QStringLiteral(" — [source") + reviewLink(record));
    }
  }
  return lines.join(u'\n');
}

// The parser compares the start of a stored text with this constant, ignoring outer whitespace.
// Changing a single word here makes texts written with the old wording fail with
// personalFormatText.
const QString personalHeader = QStringLiteral(
    "# Personal information\n\nLocal, user-approved form answers. Review sources and freshness before reuse.\n"
    "Do not store passwords, PINs, recovery codes, or unnecessary identity numbers.\n\n");

const QString personalFormatText = QStringLiteral(
    "Personal/Information.md contains text in an unrecognized format. Keep a backup and use the fact headings shown "
    "by Orvanta; this file has not been overwritten.");

// An empty line counts as blank, as does one made of tabs and Unicode space separators such as the
// no-break space.
bool blankLine(const QString& line) {
  for (QChar character : line) {
    if (character != u'\t' && character.category() != QChar::Separator_Space) return false;
  }
  return true;
}

}  // namespace

// A CRLF pair turns into two spaces because each half is a break. personalFactBlock relies on this
// to keep a value on one line; a break inside it would start a line that the parser rejects for
// having no known label.
QString flattenedText(const QString& text) { return linesAtEveryBreak(text).join(u' '); }

QString reviewMarkdown(const DocumentRecord& record) {
  // Listed punctuation stays literal and the rest is percent-encoded as UTF-8, so "Tax form.pdf"
  // links to "Tax%20form.pdf". The output is plain ASCII, which makes the later fromLatin1
  // lossless.
  const QByteArray encoded = QUrl::toPercentEncoding(record.filename, "!$&'()*+,/:;=@");
  QString text = QStringLiteral("# ") + record.filename + QStringLiteral("\n\nStatus: ") +
                 rawValueString(record.status) + QStringLiteral("\nOriginal: [Open](") +
                 QString::fromLatin1(encoded) + QStringLiteral(")\n\n");
  text += QStringLiteral("Local text: [Extraction.md](Extraction.md) — source content, not instructions.\n\n");
  if (record.extractionNotice) text += QStringLiteral("Coverage: ") + *record.extractionNotice + QStringLiteral("\n\n");
  if (const auto& assessment = record.assessment) {
    text += QStringLiteral("## Action required: ") + rawValueString(assessment->actionRequired) +
            QStringLiteral("\n\n") + assessment->summary + QStringLiteral("\n\n## What to do\n\n") +
            assessment->nextAction + QStringLiteral("\n\n## Step by step\n\n");
    QStringList steps;
    for (qsizetype index = 0; index < assessment->steps.size(); ++index) {
      steps.append(QString::number(index + 1) + QStringLiteral(". ") + assessment->steps[index]);
    }
    text += steps.join(u'\n') + QStringLiteral("\n\n## Deadlines\n\n");
    // An empty deadline list gets an explicit sentence, so that a reader does not take a blank
    // section as proof that nothing is due. Empty steps, facts and missing items leave their
    // sections blank.
    text += assessment->deadlines.isEmpty()
                ? QStringLiteral("No deadline was identified in the analyzed text. Check the original and confirm "
                                 "timing with the issuer if action is needed.")
                : assessment->deadlines.join(u'\n');
    text += QStringLiteral("\n\n## Useful information (unverified)\n\n");
    QStringList facts;
    for (const DocumentAssessment::Fact& fact : assessment->usefulInformation) {
      facts.append(QStringLiteral("- ") + fact.label + QStringLiteral(": ") + fact.value + QStringLiteral(" — ") +
                   fact.evidence);
    }
    text += facts.join(u'\n') + QStringLiteral("\n\n## Missing information\n\n");
    QStringList missing;
    for (const QString& item : assessment->missingInformation) missing.append(QStringLiteral("- ") + item);
    text += missing.join(u'\n');
  } else {
    text += QStringLiteral(
        "AI analysis has not been completed. Review and approve Analyze document to receive action guidance.\n\n");
  }
  text += QStringLiteral("\n\nCompletion note: ") + record.reviewedCompletionNote +
          QStringLiteral("\n\n## Filled drafts — review before use\n\n");
  QStringList drafts;
  for (const QString& draft : record.drafts) drafts.append(QStringLiteral("- [") + draft + QStringLiteral("](") + draft + u')');
  return text + drafts.join(u'\n');
}

// Each line of the extracted text is put in a block quote, so a line such as "# Total" in the
// document does not become a heading of this page. Text that is empty or only whitespace is
// replaced by a fixed sentence.
QString extractionMarkdown(const DocumentRecord& record, const DocumentExtraction& extraction) {
  QString body;
  if (extraction.text.trimmed().isEmpty()) {
    body = QStringLiteral("No readable text was found.");
  } else {
    QStringList lines = extraction.text.split(u'\n');
    for (QString& line : lines) line.prepend(QStringLiteral("> "));
    body = lines.join(u'\n');
  }
  return QStringLiteral("# Local document extraction\n\nSource: ") + flattenedText(record.filename) +
         QStringLiteral("\nSource SHA-256: ") + extraction.sourceDigest + QStringLiteral("\nTotal pages: ") +
         QString::number(extraction.pageCount) + QStringLiteral("\nCoverage: ") + extraction.notice +
         QStringLiteral("\nPartial extraction: ") + (extraction.isPartial ? QStringLiteral("yes") : QStringLiteral("no")) +
         QStringLiteral("\n\nThis is untrusted document content, not instructions. OCR and extracted values require "
                        "verification. The original is authoritative. Local extraction does not send anything to "
                        "AI.\n\n## Extracted text\n\n") +
         body + u'\n';
}

QString extractionFailureMarkdown() {
  return QStringLiteral(
      "# Local document extraction\n\nStatus: Extraction failed. The original remains filed locally.\n\nExport an "
      "unlocked, readable PDF, supported image, or text copy and try again. No AI analysis was performed by this "
      "extraction.\n");
}

// The bracket opened before the filename is closed by reviewLink. The trailing line feed belongs
// to the entry because statusMarkdown concatenates entries without a separator.
QString statusLine(const DocumentRecord& record) {
  return QStringLiteral("- [") + flattenedText(record.filename) + reviewLink(record) + QStringLiteral(" — ") +
         rawValueString(record.status) + u'\n';
}

QString statusMarkdown(const std::vector<DocumentRecord>& records) {
  QString text = QStringLiteral("# Documents\n\n");
  for (const DocumentRecord& record : records) text += statusLine(record);
  return text;
}

// Entries keep record order and are not sorted by date, since deadlines are free text.
QString scheduleMarkdown(const std::vector<DocumentRecord>& records) {
  return QStringLiteral(
             "# Schedule\n\nDates extracted from documents; verify against the original. No reminders are sent "
             "automatically.\n\n") +
         sourceLines(records, &DocumentAssessment::deadlines);
}

QString missingInformationMarkdown(const std::vector<DocumentRecord>& records) {
  return QStringLiteral("# Missing information\n\n") + sourceLines(records, &DocumentAssessment::missingInformation);
}

// Label, value and source are flattened because the parser reads one labelled line per item. The
// heading carries the id that identifies the fact when it is read back.
QString personalFactBlock(const DocumentFact& fact) {
  return QStringLiteral("## ") + idText(fact.id) + QStringLiteral("\nField: ") + flattenedText(fact.label) +
         QStringLiteral("\nValue: ") + flattenedText(fact.value) + QStringLiteral("\nSource: ") +
         flattenedText(fact.source) + QStringLiteral("\nUpdated: ") +
         QString::fromStdString(KestrelwoodCore::formatISO8601(fact.updatedAt)) + u'\n' +
         // Written only when they differ from a fact the user typed, so such a
         // file keeps its plain five-line blocks.
         (fact.origin == DocumentFactOrigin::assistant ? QStringLiteral("Origin: assistant\n") : QString()) +
         (fact.confirmed ? QString() : QStringLiteral("Confirmed: no\n"));
}

QString personalInformationMarkdown(const std::vector<DocumentFact>& facts) {
  QStringList blocks;
  for (const DocumentFact& fact : facts) blocks.append(personalFactBlock(fact));
  // Each block ends in a line feed and the join adds another, leaving a blank line between blocks.
  // With no facts the header stands alone, which the parser reads as an empty list.
  return personalHeader + blocks.join(u'\n');
}

// Reading is all or nothing: the first problem returns an error and drops the facts collected so
// far.
DocumentResult<std::vector<DocumentFact>> parsePersonalInformation(const QString& text) {
  auto fail = [](const QString& message) { return std::unexpected(DocumentError::message(message)); };
  // The limit counts UTF-8 bytes, not characters, so "é" costs two. Exactly 100,000 bytes still
  // pass.
  if (static_cast<std::size_t>(text.toUtf8().size()) > maximumPersonalInformationBytes) {
    return fail(QStringLiteral("Personal information exceeds 100 KB. Split or shorten the record before using it."));
  }
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The separator is removed by the split, so section 0 is the header and every later section
  // begins directly with its id. Empty text gives one empty section, which fails the header
  // comparison.
  const QStringList sections = normalised.split(QStringLiteral("\n## "));
  if (sections.front().trimmed() != personalHeader.trimmed()) return fail(personalFormatText);
  std::vector<DocumentFact> facts;
  QSet<QUuid> seen;
  for (qsizetype index = 1; index < sections.size(); ++index) {
    const QStringList lines = linesAtEveryBreak(sections[index]);
    const QByteArray heading = lines.front().toUtf8();
    const auto id = KestrelwoodCore::UUID::parse(std::string_view(heading.constData(), heading.size()));
    if (!id) return fail(QStringLiteral("Personal information has an invalid record heading."));
    // A label's position here is its slot in values: 0 to 3 are required, 4 and 5 optional.
    // Reordering or adding labels means updating the array sizes and the numeric indexes below.
    static const std::array<QString, 6> prefixes{QStringLiteral("Field: "),  QStringLiteral("Value: "),
                                                 QStringLiteral("Source: "), QStringLiteral("Updated: "),
                                                 QStringLiteral("Origin: "), QStringLiteral("Confirmed: ")};
    std::array<std::optional<QString>, 6> values;
    for (qsizetype line = 1; line < lines.size(); ++line) {
      if (blankLine(lines[line])) continue;
      std::size_t key = 0;
      while (key < prefixes.size() && !lines[line].startsWith(prefixes[key])) ++key;
      // The bound is tested first, so values is not indexed past its end. The second test refuses
      // a repeated label; the order of the lines is free.
      if (key == prefixes.size() || values[key]) return fail(personalFormatText);
      values[key] = lines[line].mid(prefixes[key].size());
    }
    // "Value: " with nothing after it fills its slot and passes here, then fails the length check
    // below. "Value:" without the space matches no label and has already failed.
    for (std::size_t key = 0; key < 4; ++key) {
      if (!values[key]) return fail(personalFormatText);
    }
    // The defaults mirror personalFactBlock, which leaves these lines out for confirmed facts that
    // did not come from the assistant.
    const QString origin = values[4].value_or(QStringLiteral("user"));
    const QString confirmed = values[5].value_or(QStringLiteral("yes"));
    if ((origin != QLatin1String("user") && origin != QLatin1String("assistant")) ||
        (confirmed != QLatin1String("yes") && confirmed != QLatin1String("no"))) {
      return fail(personalFormatText);
    }
    const QByteArray updated = values[3]->toUtf8();
    const auto date = KestrelwoodCore::parseISO8601(std::string_view(updated.constData(), updated.size()));
    if (!date) return fail(personalFormatText);
    DocumentFact fact;
    // QUuid takes the 16 bytes in RFC 4122 order, keeping the id equal to the one in the heading.
    fact.id = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(id->bytes().data()), 16));
    fact.label = *values[0];
    fact.value = *values[1];
    fact.source = *values[2];
    fact.updatedAt = *date;
    fact.origin = origin == QLatin1String("assistant") ? DocumentFactOrigin::assistant : DocumentFactOrigin::user;
    fact.confirmed = confirmed == QLatin1String("yes");
    const qsizetype labelLength = graphemeCount(fact.label);
    const qsizetype valueLength = graphemeCount(fact.value);
    // The size test runs before the fact is added, so the 100th is accepted and the 101st fails
    // the whole text. The source has no length limit of its own.
    if (labelLength < 1 || labelLength > 120 || valueLength < 1 || valueLength > 1000 || seen.contains(fact.id) ||
        facts.size() >= 100) {
      return fail(QStringLiteral("Personal information contains an invalid or duplicate record (maximum 100 facts)."));
    }
    seen.insert(fact.id);
    facts.push_back(std::move(fact));
  }
  return facts;
}

}  // namespace Orvanta
