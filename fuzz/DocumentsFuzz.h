#pragma once
// Fuzz inputs through the documents module's readers of untrusted bytes.
// Aborts when an invariant breaks: RTF text longer than its source (every
// character comes from at least one byte); an Information.md that parses
// but does not read back the same after it is written again; a reply a
// validating reader takes but the plain reader refuses, or one over the
// reply limit taken at all. The ZIP check must only answer. Used by the
// libFuzzer targets and by the replay test that runs under the sanitizers.
#include <cstdlib>
#include <string_view>

#include <QByteArrayView>
#include <QString>

#include "app/info/documents/DocumentArchiveText.h"
#include "app/info/documents/DocumentCoding.h"
#include "app/info/documents/DocumentExtractor.h"

namespace OrvantaFuzz {

inline void requireDocument(bool condition) {
  if (!condition) std::abort();
}

inline QByteArrayView documentBytes(std::string_view bytes) {
  return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

inline void fuzzRTFText(std::string_view bytes) {
  const QString text = Orvanta::rtfPlainText(documentBytes(bytes));
  requireDocument(static_cast<std::size_t>(text.size()) <= bytes.size());
}

inline void fuzzPersonalInformation(std::string_view bytes) {
  const auto facts = Orvanta::parsePersonalInformation(QString::fromUtf8(documentBytes(bytes)));
  if (!facts) return;
  const auto again = Orvanta::parsePersonalInformation(Orvanta::personalInformationMarkdown(*facts));
  requireDocument(again.has_value() && again->size() == facts->size());
  for (std::size_t index = 0; index < facts->size(); ++index) {
    const Orvanta::DocumentFact& first = (*facts)[index];
    const Orvanta::DocumentFact& second = (*again)[index];
    requireDocument(first.label == second.label && first.value == second.value && first.source == second.source &&
                    first.updatedAt == second.updatedAt);
  }
}

inline void fuzzOfficeArchive(std::string_view bytes) {
  [[maybe_unused]] const auto checked = Orvanta::validateOfficeArchive(documentBytes(bytes));
}

inline void fuzzDocumentReplies(std::string_view bytes) {
  const QString reply = QString::fromUtf8(documentBytes(bytes));
  const bool withinLimit = static_cast<std::size_t>(reply.toUtf8().size()) <= Orvanta::maximumProviderReplyBytes;
  const auto assessment = Orvanta::validatedAssessmentReply(reply);
  if (assessment) {
    requireDocument(withinLimit);
    requireDocument(Orvanta::decodeAssessmentReply(reply).has_value());
  }
  const auto fills = Orvanta::decodeFillReply(reply);
  if (fills) requireDocument(withinLimit);
  const auto proposals = Orvanta::validatedFillProposals(reply, {}, {});
  if (proposals) requireDocument(fills.has_value() && proposals->size() <= fills->size());
}

}  // namespace OrvantaFuzz
