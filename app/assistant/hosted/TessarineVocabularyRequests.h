#pragma once
// The vocabulary study's hosted requests: one page of a level's word
// catalogue, and where a card's recorded audio can be fetched. One path,
// "api/tessarine/vocabulary", told apart by the body's action.
//
// Thread: main thread.
// Failures: TessarineHostedError; a reply missing a required field fails
// with the decoder's error. A missing recording is an answer, not a failure.
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineBillingClientError.h"
#include "app/interfaces/info/VocabularyHostedRecords.h"
#include "app/interfaces/info/VocabularyDifficulty.h"

namespace Orvanta {

std::expected<VocabularyCatalogPage, KestrelwoodCore::DecodingError> decodeVocabularyCatalogPage(
    const AIJSONValue& value);
std::expected<VocabularyAudioResolution, KestrelwoodCore::DecodingError> decodeVocabularyAudioResolution(
    const AIJSONValue& value);

// action "catalog" with difficulty and offset (30 s).
QCoro::Task<TessarineHostedResult<VocabularyCatalogPage>> vocabularyCatalog(TessarineBillingClient client,
                                                                           VocabularyDifficulty difficulty,
                                                                           std::int64_t offset,
                                                                           std::stop_token stop = {});
// action "audio" with the source's sourceRecordID and revision, and target.
QCoro::Task<TessarineHostedResult<VocabularyAudioResolution>> vocabularyAudio(TessarineBillingClient client,
                                                                             VocabularyCatalogSource source,
                                                                             VocabularySpeechTarget target,
                                                                             std::stop_token stop = {});

}  // namespace Orvanta
