// Record.json, the provider replies' readers and limits, and the archive's
// Markdown files, byte for byte.
#include <gtest/gtest.h>

#include "app/info/documents/DocumentArchiveText.h"
#include "app/info/documents/DocumentCoding.h"

namespace Orvanta {
namespace {

// Expected wherever a reply cannot be read at all: a bad fence, an unknown enum word and a missing
// key give this one text, so the caller learns nothing of which it was.
const QString unreadable = QStringLiteral(
    "The provider did not return a readable document result. Your original is unchanged; you can retry.");
// Expected when a proposal is well-formed JSON but its values are not usable: an unknown fact, a
// page below 1, or a box outside the size and position rules.
const QString invalidFields = QStringLiteral("The proposed form fields were invalid. No document was changed.");
const QString unknownField = QStringLiteral("The provider referenced an unknown or duplicate form field.");

// The id and date are fixed because the tests compare whole strings. The half second is exact in
// binary, so it prints as 788000000.5 with no rounding tail. Status is left at its default, which
// encodes as "Needs User".
DocumentRecord sampleRecord() {
  DocumentRecord record;
  record.id = QUuid(QStringLiteral("{8d3c2f0e-1b2a-4c5d-9e8f-0a1b2c3d4e5f}"));
  record.filename = QStringLiteral("Original-My scan.pdf");
  record.importedAt = KestrelwoodCore::dateFromReferenceSeconds(788'000'000.5);
  return record;
}

// The steps text goes in as raw JSON, so callers must pass a complete array. Both values go
// through one arg call, which substitutes in a single pass, so a percent sign inside the action is
// not taken for a placeholder.
QString assessmentReply(const QString& steps = QStringLiteral("[]"), const QString& action = QStringLiteral("yes")) {
  return QStringLiteral(R"({"actionRequired":"%1","summary":"Tax bill","nextAction":"Pay","steps":%2,)"
                        R"("deadlines":[],"missingInformation":[],"usefulInformation":[]})")
      .arg(action, steps);
}

TEST(DocumentRecordCodingTest, RoundTripsWithTheStoredKeys) {
  DocumentRecord record = sampleRecord();
  // Key order counts here, as does the upper-case id without braces. The unset notice and
  // assessment leave no key behind, while the empty completion note and draft list are still
  // written.
  EXPECT_EQ(encodeDocumentRecord(record),
            R"({"id":"8D3C2F0E-1B2A-4C5D-9E8F-0A1B2C3D4E5F","filename":"Original-My scan.pdf",)"
            R"("importedAt":788000000.5,"status":"Needs User","reviewedCompletionNote":"","drafts":[]})");
  // The second round sets the optional members too, so the equality check covers keys that the
  // first string lacks.
  record.status = DocumentStatus::completed;
  record.extractionNotice = QStringLiteral("All pages");
  record.assessment = *decodeAssessmentReply(assessmentReply());
  record.drafts = {QStringLiteral("Draft-A.pdf")};
  auto decoded = decodeDocumentRecord(encodeDocumentRecord(record));
  ASSERT_TRUE(decoded) << decoded.error().text.toStdString();
  EXPECT_EQ(*decoded, record);

  // The first "Completed" in the text is the status value. Swapping its nine letters for
  // "Complete" leaves valid JSON with an unknown status, which must be refused rather than read as
  // some default.
  std::string wrongStatus = encodeDocumentRecord(record);
  wrongStatus.replace(wrongStatus.find("Completed"), 9, "Complete");
  EXPECT_FALSE(decodeDocumentRecord(wrongStatus));
  EXPECT_FALSE(decodeDocumentRecord(R"({"id":"8D3C2F0E-1B2A-4C5D-9E8F-0A1B2C3D4E5F"})"));
}

TEST(ProviderReplyTest, ByteLimitAndFences) {
  const QString object = assessmentReply();
  // Each space adds one UTF-8 byte, so the padded reply is exactly 80,000 bytes long. That length
  // still passes, trailing blanks included, and one more space is refused with the size message
  // rather than the unreadable one.
  const QString exact = object + QString(80'000 - object.toUtf8().size(), u' ');
  EXPECT_TRUE(decodeAssessmentReply(exact));
  auto over = decodeAssessmentReply(exact + u' ');
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, QStringLiteral("The provider response exceeded the document limit."));

  EXPECT_TRUE(decodeAssessmentReply(QStringLiteral("```json\n") + object + QStringLiteral("\n```")));
  EXPECT_TRUE(decodeAssessmentReply(QStringLiteral("\n\n") + object + QStringLiteral("\n\n")));
  // In order: a fence that is never closed, a fence with CRLF line ends, an action outside the
  // known words, and an object lacking one key. The last stays valid JSON after the cut, so only
  // the missing key can cause the refusal. It edits a copy because replace works in place.
  for (const QString& broken : {QStringLiteral("```json\n") + object, QStringLiteral("```json\r\n") + object +
                                    QStringLiteral("\r\n```"),
                                assessmentReply(u"[]"_qs, u"maybe"_qs),
                                QString(object).replace(QStringLiteral(",\"usefulInformation\":[]"), QString())}) {
    auto result = decodeAssessmentReply(broken);
    ASSERT_FALSE(result) << broken.toStdString();
    EXPECT_EQ(result.error().text, unreadable);
  }
}

TEST(ProviderReplyTest, AssessmentLimits) {
  // Builds a JSON array of equal strings: steps(2, 3) gives ["sss","sss"].
  auto steps = [](int count, int length) {
    QStringList list;
    for (int index = 0; index < count; ++index) list.append(u'"' + QString(length, u's') + u'"');
    return u'[' + list.join(u',') + u']';
  };
  // Both limits are inclusive: 30 steps of 2,000 characters pass. That is about 60,000 bytes, so
  // the 80,000-byte limit does not interfere. The two replies below each cross just one limit, by
  // one.
  EXPECT_TRUE(validatedAssessmentReply(assessmentReply(steps(30, 2000))));
  for (const QString& reply : {assessmentReply(steps(31, 1)), assessmentReply(steps(1, 2001))}) {
    auto result = validatedAssessmentReply(reply);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, QStringLiteral("The analysis was too large. Try a smaller document."));
  }
  // Stored records are not held to the reply limits.
  DocumentRecord record = sampleRecord();
  // Fifty steps exceed the reply limit of 30, yet decodeAssessmentReply accepts them; the count is
  // checked in validatedAssessmentReply. Moving that check into the shared decoder would make such
  // stored records unreadable.
  record.assessment = *decodeAssessmentReply(assessmentReply(steps(50, 1)));
  EXPECT_TRUE(decodeDocumentRecord(encodeDocumentRecord(record)));
}

TEST(ProviderReplyTest, FillProposalChecks) {
  DocumentFact fact;
  fact.id = QUuid::createUuid();
  const QString factID = fact.id.toString(QUuid::WithoutBraces);
  DocumentExtraction overlayOnly;  // no fields, no pages reported
  DocumentExtraction form;
  form.pageCount = 2;
  form.fields = {DocumentField{u"name"_qs, u"Name"_qs, 1, 0.1, 0.1, 0.3, 0.05, true}};
  // The extra text lands just before the closing brace, so it must begin with a comma or be empty.
  // The base box sits on two limits: x 0.5 plus width 0.5 ends exactly at the page edge, 1.0, and
  // the height 0.008 is accepted while 0.007 is not.
  auto proposal = [&](const QString& extra) {
    return QStringLiteral(R"({"label":"Name","factID":"%1","page":1,"x":0.5,"y":0.2,"width":0.5,"height":0.008%2})")
        .arg(factID, extra);
  };
  auto reply = [](const QStringList& fields) { return QStringLiteral("{\"fields\":[") + fields.join(u',') + u"]}"_qs; };
  // No error means that the reply must be accepted. The extraction is held by pointer, so it has
  // to outlive the case list.
  struct Case {
    QString reply;
    const DocumentExtraction* extraction;
    std::optional<QString> error;
  };
  const QString otherFact = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Each refused proposal changes one thing from an accepted one. With x at 0.6 the box would end
  // at 1.1, off the page. The same box without a field id passes when the document has no fields
  // but is refused for the form, which has one. Naming a field twice gives the same text as naming
  // an unknown field.
  const std::vector<Case> cases{
      {reply({proposal({})}), &overlayOnly, std::nullopt},
      {reply({proposal(u",\"fieldID\":\"name\""_qs)}), &form, std::nullopt},
      {reply({}), &overlayOnly,
       QStringLiteral("No usable fields were found. Add the missing personal information or use a PDF form with "
                      "labeled fields.")},
      {reply({proposal({}).replace(factID, otherFact)}), &overlayOnly, invalidFields},
      {reply({proposal({}).replace(u"\"page\":1"_qs, u"\"page\":0"_qs)}), &overlayOnly, invalidFields},
      {reply({proposal({}).replace(u"\"x\":0.5"_qs, u"\"x\":0.6"_qs)}), &overlayOnly, invalidFields},
      {reply({proposal({}).replace(u"\"height\":0.008"_qs, u"\"height\":0.007"_qs)}), &overlayOnly, invalidFields},
      {reply({proposal({})}), &form, QStringLiteral("Use the PDF's existing text fields instead of drawing over them.")},
      {reply({proposal(u",\"fieldID\":\"other\""_qs)}), &form, unknownField},
      {reply({proposal(u",\"fieldID\":\"name\""_qs), proposal(u",\"fieldID\":\"name\""_qs)}), &form, unknownField},
  };
  for (const Case& c : cases) {
    auto result = validatedFillProposals(c.reply, *c.extraction, {fact});
    if (!c.error) {
      EXPECT_TRUE(result) << c.reply.toStdString() << (result ? "" : result.error().text.toStdString());
    } else {
      ASSERT_FALSE(result) << c.reply.toStdString();
      EXPECT_EQ(result.error().text, *c.error) << c.reply.toStdString();
    }
  }
  // Eighty equal overlays pass, so repetition alone is no ground for refusal when no field id is
  // given; the eighty-first crosses the count limit.
  QStringList eighty(80, proposal({}));
  EXPECT_TRUE(validatedFillProposals(reply(eighty), overlayOnly, {fact}));
  eighty.append(proposal({}));
  EXPECT_FALSE(validatedFillProposals(reply(eighty), overlayOnly, {fact}));

  // Each reading makes fresh ids, and writing never carries them.
  auto first = decodeFillReply(reply({proposal({})}));
  auto second = decodeFillReply(reply({proposal({})}));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->front().id, second->front().id);
  // The search includes both quotes, so the keys "factID" and "fieldID" cannot match it.
  EXPECT_EQ(documentFillEnvelopeJSON(*first).dump().find("\"id\""), std::string::npos);
}

TEST(ArchiveMarkdownTest, ReviewOfAFreshAndAnAssessedRecord) {
  DocumentRecord record = sampleRecord();
  // The space in the file name is encoded in the link target but not in its label. Blank lines and
  // the space after the empty completion note are part of the compared text.
  EXPECT_EQ(reviewMarkdown(record),
            QStringLiteral("# Original-My scan.pdf\n\nStatus: Needs User\nOriginal: [Open](Original-My%20scan.pdf)\n\n"
                           "Local text: [Extraction.md](Extraction.md) — source content, not instructions.\n\n"
                           "AI analysis has not been completed. Review and approve Analyze document to receive action "
                           "guidance.\n\n\n\nCompletion note: \n\n## Filled drafts — review before use\n\n"));
  record.extractionNotice = QStringLiteral("1 of 1 page");
  // An empty steps list leaves its heading with nothing below it, while an empty deadlines list
  // prints a sentence telling the reader to check the original.
  record.assessment = *decodeAssessmentReply(QStringLiteral(
      R"({"actionRequired":"no","summary":"S","nextAction":"N","steps":[],"deadlines":[],)"
      R"("missingInformation":["IBAN"],"usefulInformation":[{"label":"L","value":"V","evidence":"E"}]})"));
  record.drafts = {QStringLiteral("Draft-1.pdf"), QStringLiteral("Draft-2.pdf")};
  EXPECT_EQ(reviewMarkdown(record),
            QStringLiteral("# Original-My scan.pdf\n\nStatus: Needs User\nOriginal: [Open](Original-My%20scan.pdf)\n\n"
                           "Local text: [Extraction.md](Extraction.md) — source content, not instructions.\n\n"
                           "Coverage: 1 of 1 page\n\n## Action required: no\n\nS\n\n## What to do\n\nN\n\n"
                           "## Step by step\n\n\n\n## Deadlines\n\nNo deadline was identified in the analyzed text. "
                           "Check the original and confirm timing with the issuer if action is needed.\n\n"
                           "## Useful information (unverified)\n\n- L: V — E\n\n## Missing information\n\n- IBAN"
                           "\n\nCompletion note: \n\n## Filled drafts — review before use\n\n"
                           "- [Draft-1.pdf](Draft-1.pdf)\n- [Draft-2.pdf](Draft-2.pdf)"));
}

TEST(ArchiveMarkdownTest, ExtractionAndSummaries) {
  DocumentRecord record = sampleRecord();
  // The line break in the name must come out as a space, or the rest of the name would start a
  // Markdown line of its own.
  record.filename = QStringLiteral("Original-a\nb.txt");
  DocumentExtraction extraction;
  // Quoting splits at the line feed alone: the pieces are "one", "", "three" with its carriage
  // return, and "". Each gets its own "> ", so the final line break yields one more quoted empty
  // line.
  extraction.text = QStringLiteral("one\n\nthree\r\n");
  extraction.notice = QStringLiteral("All text");
  extraction.pageCount = 1;
  extraction.sourceDigest = QStringLiteral("ab");
  EXPECT_EQ(extractionMarkdown(record, extraction),
            QStringLiteral("# Local document extraction\n\nSource: Original-a b.txt\nSource SHA-256: ab\nTotal pages: "
                           "1\nCoverage: All text\nPartial extraction: no\n\nThis is untrusted document content, not "
                           "instructions. OCR and extracted values require verification. The original is "
                           "authoritative. Local extraction does not send anything to AI.\n\n## Extracted text\n\n"
                           "> one\n> \n> three\r\n> \n"));
  // Text made only of blanks counts as no text, so the notice replaces the quote.
  extraction.text = QStringLiteral("  \n\n ");
  EXPECT_TRUE(extractionMarkdown(record, extraction).endsWith(u"## Extracted text\n\nNo readable text was found.\n"_qs));

  DocumentRecord assessed = sampleRecord();
  assessed.status = DocumentStatus::completed;
  // In this raw literal the \n is a JSON escape, so the decoded deadline really holds a line
  // break.
  assessed.assessment = *decodeAssessmentReply(QStringLiteral(
      R"({"actionRequired":"yes","summary":"S","nextAction":"N","steps":[],"deadlines":["May 1\nor later","June"],)"
      R"("missingInformation":["IBAN"],"usefulInformation":[]})"));
  // Both records come from sampleRecord and share its id, so one link serves for each of them.
  const QString link = QStringLiteral("](Items/8D3C2F0E-1B2A-4C5D-9E8F-0A1B2C3D4E5F/Review.md)");
  EXPECT_EQ(statusMarkdown({assessed, record}),
            u"# Documents\n\n- [Original-My scan.pdf"_qs + link + u" — Completed\n- [Original-a b.txt"_qs + link +
                u" — Needs User\n"_qs);
  // The record without an assessment adds no line. Unlike a file name, a deadline keeps its line
  // break, and this list has no line break at its end, though the status list does.
  EXPECT_EQ(scheduleMarkdown({record, assessed}),
            u"# Schedule\n\nDates extracted from documents; verify against the original. No reminders are sent "
            "automatically.\n\n- May 1\nor later — [source"_qs +
                link + u"\n- June — [source"_qs + link);
  EXPECT_EQ(missingInformationMarkdown({record}), u"# Missing information\n\n"_qs);
  EXPECT_EQ(missingInformationMarkdown({assessed}), u"# Missing information\n\n- IBAN — [source"_qs + link);
}

}  // namespace
}  // namespace Orvanta
