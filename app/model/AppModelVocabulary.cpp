// The AI connection of the vocabulary study.
#include <QPointer>

#include "app/interfaces/info/VocabularyCatalog.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

const VocabularyStudyConnection hostedVocabularyConnection{AIProvider::openAI, QStringLiteral("gpt-5.6-ivra"), {}};

}  // namespace

QCoro::Task<std::expected<std::optional<VocabularyStudyConnection>, AIKeyError>>
AppModel::vocabularyStudyConnectionAsync() {
  // The catalogue is served by the hosted service whatever keys are stored.
  if (VocabularyCatalog::isEnabled()) co_return hostedVocabularyConnection;
  QPointer<AppModel> self(this);
  auto reading = personalAIConnectionAsync(aiProvider_);
  auto personal = co_await std::move(reading);
  if (!self) co_return std::unexpected(AIKeyError(AIChatError::missingAPIKey));
  if (!personal) co_return std::unexpected(personal.error());
  if (*personal) {
    co_return VocabularyStudyConnection{(*personal)->provider, (*personal)->model, (*personal)->apiKey};
  }
  if (billingClient().configuration.isEnabled()) co_return hostedVocabularyConnection;
  co_return std::optional<VocabularyStudyConnection>{};
}

}  // namespace Orvanta
