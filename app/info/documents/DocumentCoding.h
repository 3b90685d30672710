#pragma once
// The JSON forms of the documents module: Record.json, the fields and facts
// a request carries, and the readers of a provider's assessment and
// form-fill replies, which refuse replies over the module's limits.
// Pure; any thread. Readers fail with the module's fixed texts.
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"

namespace Orvanta {

// Compact JSON; drafts oldest first, absent optionals omitted.
std::string encodeDocumentRecord(const DocumentRecord& record);
// Decoding failures carry the decoder's own description.
DocumentResult<DocumentRecord> decodeDocumentRecord(std::string_view bytes);

nlohmann::ordered_json documentFieldsJSON(const std::vector<DocumentField>& fields);
nlohmann::ordered_json documentFactsJSON(const std::vector<DocumentFact>& facts);
// A fill reply object ("fields") written back from reviewed proposals.
nlohmann::ordered_json documentFillEnvelopeJSON(const std::vector<DocumentFill>& fills);

inline constexpr std::size_t maximumProviderReplyBytes = 80'000;

DocumentResult<DocumentAssessment> decodeAssessmentReply(const QString& reply);
// Each decoded fill gets a fresh id.
DocumentResult<std::vector<DocumentFill>> decodeFillReply(const QString& reply);
DocumentResult<DocumentAssessment> validatedAssessmentReply(const QString& reply);
DocumentResult<std::vector<DocumentFill>> validatedFillProposals(const QString& reply,
                                                                const DocumentExtraction& extraction,
                                                                const std::vector<DocumentFact>& facts);

}  // namespace Orvanta
