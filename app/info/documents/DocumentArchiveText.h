#pragma once
// The archive's Markdown files, rendered from records and extractions
// (Review.md, Extraction.md, STATUS.md, SCHEDULE.md, Missing_Info.md), and
// the personal information file with its strict reader. Renderers escape and
// cut nothing. Pure; any thread.
#include <QString>

#include <vector>

#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"

namespace Orvanta {

// The text split at every line-break character and joined with spaces.
QString flattenedText(const QString& text);

QString reviewMarkdown(const DocumentRecord& record);
QString extractionMarkdown(const DocumentRecord& record, const DocumentExtraction& extraction);
QString extractionFailureMarkdown();
QString statusLine(const DocumentRecord& record);
QString statusMarkdown(const std::vector<DocumentRecord>& records);
QString scheduleMarkdown(const std::vector<DocumentRecord>& records);
QString missingInformationMarkdown(const std::vector<DocumentRecord>& records);

inline constexpr std::size_t maximumPersonalInformationBytes = 100'000;

QString personalFactBlock(const DocumentFact& fact);
QString personalInformationMarkdown(const std::vector<DocumentFact>& facts);
DocumentResult<std::vector<DocumentFact>> parsePersonalInformation(const QString& text);

}  // namespace Orvanta
