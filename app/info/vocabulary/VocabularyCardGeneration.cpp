/*
 * Asks an AI provider for a vocabulary card, checks the reply and asks again, within a fixed
 * number of attempts, when the failure may pass or the word is already known.
 * generateVocabularyCard drives the loop: prompt words the request, one of the client's two reply
 * functions sends it, card reads the answer, and the word history decides whether the word is new.
 * Failures become a VocabularyFailure, whose retryable flag decides between another attempt and
 * the end. A stop request is looked at after each await and ends the procedure as a cancellation.
 */
#include "app/info/vocabulary/VocabularyCardGeneration.h"

#include <QRegularExpression>
#include <QUuid>

#include "app/assistant/hosted/TessarineIvraChat.h"
#include "app/assistant/providers/PersonalAICompletion.h"
#include "app/platform/text/GraphemeText.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

constexpr qsizetype avoidedWordCharacters = 80;
constexpr int generationAttempts = 4;

// Hiragana, the prolonged sound mark, the middle dot, the ideographic space
// and blanks that do not break the line.
bool isReadingCharacter(char32_t scalar) {
  if (scalar >= 0x3040 && scalar <= 0x309F) return true;
  if (scalar == 0x30FC || scalar == 0x30FB || scalar == 0x3000) return true;
  // QChar::isSpace is true for line breaks as well, so they have to be refused before it is asked.
  if (scalar == u'\n' || scalar == u'\r' || scalar == 0x2028 || scalar == 0x2029 || scalar == 0x0B || scalar == 0x0C ||
      scalar == 0x85) {
    return false;
  }
  return QChar::isSpace(scalar);
}

// The key is tried before its alias, and a value that is not a string counts as missing: a number
// under the key still lets a string under the alias be used.
QString replyField(const nlohmann::json& object, const char* key, const char* alias) {
  for (const char* name : {key, alias}) {
    const auto found = object.find(name);
    if (found != object.end() && found->is_string()) return QString::fromStdString(found->get<std::string>());
  }
  return {};
}

// Tells a field that is there but empty from one that is missing, which replyField returns alike.
bool hasReplyField(const nlohmann::json& object, const char* key, const char* alias) {
  for (const char* name : {key, alias}) {
    const auto found = object.find(name);
    if (found != object.end() && found->is_string()) return true;
  }
  return false;
}

}  // namespace

// The timer is kept in the awaiter's holder while the coroutine is suspended. A stop request does
// not shorten the wait: await_resume reads the token only after the timer has fired.
void VocabularyClockDelay::await_suspend(std::coroutine_handle<> waiting) {
  *timer = clock->startTimer(seconds, [waiting] { waiting.resume(); });
}

// Cancellation is tested first, so that it is marked as cancelled and carries no message. Other
// errors start as final, and just the client's transport and chat errors can become retryable: a
// provider error with status 503 is asked again, one with 401 is not.
VocabularyFailure VocabularyFailure::of(const TessarineHostedError& error) {
  if (isCancellation(error)) return cancellation();
  VocabularyFailure failure{Orvanta::message(error), false, false};
  if (const auto* client = std::get_if<AIClientError>(&error)) {
    if (std::holds_alternative<AITransportError>(*client)) failure.retryable = true;
    if (const auto* chat = std::get_if<AIChatError>(client)) {
      using Kind = AIChatError::Kind;
      failure.retryable = (chat->kind == Kind::providerError && isRetryableStatus(chat->statusCode)) ||
                          chat->kind == Kind::invalidResponse || chat->kind == Kind::emptyResponse ||
                          chat->kind == Kind::visualAttachmentUnavailable;
    }
  }
  return failure;
}

VocabularyFailure VocabularyFailure::ofProviderText(const QString& text) {
  VocabularyFailure failure{text, false, false};
  // The provider layer hands its failures on as their texts.
  static const QRegularExpression status(QStringLiteral("^(?:Provider error |The AI provider returned error )(\\d+)"));
  if (const auto match = status.match(text); match.hasMatch()) {
    failure.retryable = isRetryableStatus(match.captured(1).toInt());
  }
  // These errors are known by their exact message, so the provider layer's text and
  // Orvanta::message must stay word for word the same for a retry to happen.
  for (const auto& passing : {AIChatError::invalidResponse, AIChatError::emptyResponse,
                              AIChatError::visualAttachmentUnavailable}) {
    if (text == Orvanta::message(passing)) failure.retryable = true;
  }
  return failure;
}

QString VocabularyStudyClient::prompt(VocabularyDifficulty difficulty, const std::optional<QString>& avoiding) {
  QString avoid;
  if (avoiding) {
    // A line break in the word would split the instruction in two, so it becomes a blank before
    // the word is cut to length.
    QString word = *avoiding;
    word.replace(QLatin1Char('\n'), QLatin1Char(' '));
    avoid = QStringLiteral("\nDo not use \"%1\" again.").arg(graphemePrefix(word, avoidedWordCharacters));
  }
  // Both values go in through one arg call, which replaces in a single pass: a "%1" inside the
  // avoided word stays as it is. Without a word to avoid, the second value is empty and the line
  // ends after the difficulty.
  return QStringLiteral(
             "Create one useful English vocabulary study card for a native Japanese speaker.\n"
             "Difficulty: %1.%2\n"
             "\n"
             "Return only one valid JSON object, with no Markdown or commentary, using exactly these keys:\n"
             "{\n"
             "  \"englishWord\": \"one English word or short phrasal verb\",\n"
             "  \"japaneseTranslation\": \"a concise natural Japanese translation without pronunciation parentheses\",\n"
             "  \"japaneseReading\": \"the complete reading of japaneseTranslation in hiragana only\",\n"
             "  \"englishSentence\": \"a natural English example sentence that clearly demonstrates the meaning\",\n"
             "  \"japaneseSentence\": \"a natural Japanese translation of that example sentence\"\n"
             "}\n"
             "Choose a genuinely useful item, keep both sentences concise, and make the two sentences equivalent in "
             "meaning.")
      .arg(promptDescription(difficulty), avoid);
}

QString normalizedVocabularyReading(const QString& reading) {
  QString converted = trimmedVocabularyReading(reading);
  for (auto& c : converted) {
    const char16_t unit = c.unicode();
    // Katakana lies 0x60 above the matching hiragana, so U+30AB becomes U+304B; the two iteration
    // marks shift alike. The prolonged sound mark U+30FC stays, and isReadingCharacter accepts it.
    if ((unit >= 0x30A1 && unit <= 0x30F6) || unit == 0x30FD || unit == 0x30FE) c = QChar(char16_t(unit - 0x60));
  }
  return converted;
}

VocabularyResult<VocabularyStudyCard> VocabularyStudyClient::card(const QString& reply) {
  // This failure is retryable, so a reply refused anywhere below costs one attempt and does not
  // end the generation.
  const auto invalid = std::unexpected(VocabularyFailure::of(VocabularyStudyError::invalidCard));
  const QString text = reply.trimmed();
  // Taking the span from the first brace to the last drops a Markdown fence or a remark around the
  // object. A missing brace gives -1, and a closing brace that comes before the opening one is
  // refused too.
  const auto first = text.indexOf(QLatin1Char('{'));
  const auto last = text.lastIndexOf(QLatin1Char('}'));
  if (first < 0 || last < first) return invalid;
  const QByteArray span = text.mid(first, last - first + 1).toUtf8();
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(span.constData(), static_cast<std::size_t>(span.size())));
  if (!parsed || !parsed->is_object()) return invalid;
  VocabularyStudyCard card;
  if (auto exact = decodeVocabularyStudyCard(*parsed)) {
    card = *exact;
  } else {
    // When the strict decoding refuses the object, each field is looked up on its own in camel
    // case, then in snake case, so a reply that mixes the two spellings still gives a card.
    const std::array<std::tuple<const char*, const char*, QString*>, 5> fields{{
        {"englishWord", "english_word", &card.englishWord},
        {"japaneseTranslation", "japanese_translation", &card.japaneseTranslation},
        {"japaneseReading", "japanese_reading", &card.japaneseReading},
        {"englishSentence", "english_sentence", &card.englishSentence},
        {"japaneseSentence", "japanese_sentence", &card.japaneseSentence},
    }};
    for (const auto& [key, alias, field] : fields) {
      if (!hasReplyField(*parsed, key, alias)) return invalid;
      *field = replyField(*parsed, key, alias);
    }
  }
  card.englishWord = card.englishWord.trimmed();
  card.japaneseTranslation = card.japaneseTranslation.trimmed();
  card.englishSentence = card.englishSentence.trimmed();
  card.japaneseSentence = card.japaneseSentence.trimmed();
  // Converted before the character check below, so a reading sent in katakana passes, while one
  // with kanji or Latin letters is refused.
  card.japaneseReading = normalizedVocabularyReading(card.japaneseReading);
  // A generated card has no place in the catalogue, whatever the decoded reply held.
  card.catalogSource.reset();
  for (const QString* field : {&card.englishWord, &card.japaneseTranslation, &card.japaneseReading,
                               &card.englishSentence, &card.japaneseSentence}) {
    if (field->trimmed().isEmpty()) return invalid;
  }
  // Checked by code point, not by UTF-16 unit, so a character outside the basic plane is judged as
  // one character.
  for (const char32_t scalar : card.japaneseReading.toUcs4()) {
    if (!isReadingCharacter(scalar)) return invalid;
  }
  return card;
}

VocabularyStudyClient VocabularyStudyClient::standard(TessarineBillingClient billing, std::shared_ptr<Clock> clock) {
  VocabularyStudyClient client;
  client.managedReply = [billing](QString prompt, std::stop_token stop) -> QCoro::Task<VocabularyResult<QString>> {
    AIChatMessage message{QUuid::createUuid(), AIChatMessage::Role::user, prompt, std::nullopt};
    QList<AIChatMessage> messages{message};
    auto request = sendIvraChat(billing,
                                QStringLiteral("Generate a vocabulary card following the user's JSON schema. Return JSON only."),
                                messages, std::nullopt, QStringLiteral("chat"), stop);
    auto reply = co_await request;
    if (!reply) co_return std::unexpected(VocabularyFailure::of(reply.error()));
    co_return QString(reply->text);
  };
  client.personalReply = [](VocabularyStudyConnection connection, QString prompt,
                            std::stop_token stop) -> QCoro::Task<VocabularyResult<QString>> {
    PersonalAIConnection provider{connection.provider, connection.model, AIReasoningLevel::low, connection.apiKey,
                                  sharedURLSession()};
    PersonalAICompletionRequest request;
    request.messages = {AIChatMessage{QUuid::createUuid(), AIChatMessage::Role::user, prompt, std::nullopt}};
    request.system = QStringLiteral("Generate one vocabulary card as JSON. No tools or other actions.");
    request.maximumResponseBytes = 131'072;
    request.maximumOutputTokens = 8192;
    // Shared with the request and read after the await. The error itself is only a text, so this
    // flag is a second ground for a retry beside the wording.
    const auto noAnswer = std::make_shared<bool>(false);
    request.noAnswer = noAnswer;
    auto completion = fetchProviderCompletion(provider, request, stop);
    auto reply = co_await completion;
    // Tested before the reply, so a request that was stopped is reported as a cancellation and not
    // as a provider's failure.
    if (stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
    if (!reply) {
      // A lost connection or a time-out is worth asking again, as on the hosted route.
      VocabularyFailure failure = VocabularyFailure::ofProviderText(reply.error());
      if (*noAnswer) failure.retryable = true;
      co_return std::unexpected(std::move(failure));
    }
    co_return QString(*reply);
  };
  client.retryDelay = [clock](double seconds, std::stop_token stop) -> QCoro::Task<bool> {
    VocabularyClockDelay delay{clock, seconds, stop};
    co_return co_await delay;
  };
  return client;
}

// The arguments are taken by value and live in the coroutine's frame. The client's closures must
// last through each await, as the coroutines they start may still read their captures.
QCoro::Task<VocabularyResult<VocabularyStudyCard>> generateVocabularyCard(
    VocabularyStudyClient client, VocabularyStudyConnection connection, VocabularyDifficulty difficulty,
    std::shared_ptr<VocabularyWordHistoryStore> history, std::stop_token stop) {
  std::optional<QString> avoid;
  for (int attempt = 0;; ++attempt) {
    const QString prompt = VocabularyStudyClient::prompt(difficulty, avoid);
    VocabularyResult<QString> reply = std::unexpected(VocabularyFailure::cancellation());
    // An empty API key chooses the hosted route; with a key, the user's own provider is asked.
    if (connection.apiKey.isEmpty()) {
      auto asked = client.managedReply(prompt, stop);
      reply = co_await asked;
    } else {
      auto asked = client.personalReply(connection, prompt, stop);
      reply = co_await asked;
    }
    // Comes before the card is read and recorded, so a reply that arrives after a stop leaves no
    // word in the history.
    if (stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
    VocabularyResult<VocabularyStudyCard> card =
        reply ? VocabularyStudyClient::card(*reply) : VocabularyResult<VocabularyStudyCard>(std::unexpected(reply.error()));
    if (!card) {
      // Attempts count from 0, so number 3 is the fourth and last and fails without a further
      // wait. The word to avoid is kept over a failed attempt.
      if (attempt == generationAttempts - 1 || !card.error().retryable) co_return std::unexpected(card.error());
      const double seconds = attempt == 0 ? 0.25 : attempt == 1 ? 0.65 : 1.25;
      auto delay = client.retryDelay(seconds, stop);
      if (!co_await delay) co_return std::unexpected(VocabularyFailure::cancellation());
      continue;
    }
    // A false result is taken as a word already studied. The insert comes after the card's checks,
    // so a refused card does not use up its word.
    if (history->insert(card->englishWord)) co_return VocabularyStudyCard(*card);
    if (attempt == generationAttempts - 1) {
      co_return std::unexpected(VocabularyFailure::of(VocabularyStudyError::duplicateCard));
    }
    // Only the latest repeated word is named in the next prompt; it replaces an earlier one.
    avoid = card->englishWord;
  }
}

}  // namespace Orvanta
