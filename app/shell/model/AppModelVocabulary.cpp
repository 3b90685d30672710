// The AI connection of the vocabulary study.
#include "app/info/VocabularyCatalog.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

namespace {

const VocabularyStudyConnection hostedVocabularyConnection{AIProvider::openAI, QStringLiteral("gpt-5.6-ivra"), {}};

}  // namespace

std::expected<std::optional<VocabularyStudyConnection>, AIKeyError> AppModel::vocabularyStudyConnection() const {
  // The catalogue is served by the hosted service whatever keys are stored.
  if (VocabularyCatalog::isEnabled()) return hostedVocabularyConnection;
  auto personal = personalAIConnection(aiProvider_);
  if (!personal) return std::unexpected(personal.error());
  if (*personal) {
    return VocabularyStudyConnection{(*personal)->provider, (*personal)->model, (*personal)->apiKey};
  }
  if (billingClient().configuration.isEnabled()) return hostedVocabularyConnection;
  return std::optional<VocabularyStudyConnection>{};
}

}  // namespace Orvanta
