// The vocabulary study: the difficulty and the status; reset and the card
// commands (after their AI access and argument checks) wait for the
// study's model.
#include <QPointer>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

QString vocabularyStatus(const AppModel& model) {
  const auto card = model.vocabularyStudyCard();
  return QStringLiteral("Vocabulary Study: ") + rawValueString(model.vocabularyDifficulty()) +
         QStringLiteral("; ") + (card ? card->englishWord : QStringLiteral("no card loaded")) + QLatin1Char('.');
}

// Exact raw values, case included: "Beginner" is refused.
template <typename E>
AIAppControlResult<E> exactRawValue(const char* key, const AIControlArguments& arguments, const char* refusal) {
  const auto text = requiredStringArgument(key, arguments);
  if (!text) return std::unexpected(text.error());
  if (const auto value = fromRawValue<E>(*text)) return *value;
  return std::unexpected(AIAppControlError::invalid(QString::fromUtf8(refusal)));
}

// The keyring is read without blocking; a model gone meanwhile answers so.
QCoro::Task<AIAppControlResult<VocabularyStudyConnection>> vocabularyConnection(AppModel& model) {
  QPointer<AppModel> held(&model);
  const auto connection = co_await model.vocabularyStudyConnectionAsync();
  if (!held) co_return std::unexpected(applicationGone());
  if (!connection) co_return std::unexpected(AIAppControlError::unavailable(message(connection.error())));
  if (!*connection) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Enable AI access for vocabulary study first.")));
  }
  co_return **connection;
}

}  // namespace

QCoro::Task<AIAppControlResult<QString>> controlVocabularyStudy(AppModel& model, QString command,
                                                                AIControlArguments arguments) {
  if (command == QLatin1String("configure")) {
    const auto difficulty = exactRawValue<VocabularyDifficulty>(
        "difficulty", arguments, "difficulty must be beginner, intermediate, advanced, or expert");
    if (!difficulty) co_return std::unexpected(difficulty.error());
    model.setVocabularyDifficulty(*difficulty);
    co_return vocabularyStatus(model);
  }
  if (command == QLatin1String("status")) co_return vocabularyStatus(model);
  // Resetting clears the study model's card state; without that model a
  // reply of success would claim a reset that did not happen.
  if (command == QLatin1String("reset")) {
    auto* study = model.vocabularyStudy();
    if (!study) co_return std::unexpected(controlNotAvailableYet(title(DesktopModule::vocabularyStudy)));
    study->resetPresentation();
    co_return vocabularyStatus(model);
  }

  QPointer<AppModel> held(&model);
  const auto connection = co_await vocabularyConnection(model);
  if (!connection) co_return std::unexpected(connection.error());
  const bool known = command == QLatin1String("load") || command == QLatin1String("next") ||
                     command == QLatin1String("play_audio");
  if (!known) {
    co_return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("unsupported vocabulary command '%1'").arg(command)));
  }
  std::optional<VocabularySpeechTarget> target;
  if (command == QLatin1String("play_audio")) {
    const auto named = exactRawValue<VocabularySpeechTarget>("target", arguments, "unknown vocabulary audio target");
    if (!named) co_return std::unexpected(named.error());
    target = *named;
  }
  auto* study = model.vocabularyStudy();
  if (!study) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("The vocabulary card")));
  if (target) {
    study->play(*target, connection->provider);
    co_return vocabularyStatus(model);
  }
  // The answer waits for the card, so it names the word now on show.
  const VocabularyDifficulty difficulty = model.vocabularyDifficulty();
  if (command == QLatin1String("load")) {
    auto loading = study->load(*connection, difficulty, qtDateTime(model.now()));
    co_await loading;
  } else {
    auto drawing = study->next(*connection, difficulty);
    co_await drawing;
  }
  if (!held) co_return std::unexpected(applicationGone());
  if (auto* shown = held->vocabularyStudy(); shown && !shown->card() && shown->errorText()) {
    co_return std::unexpected(AIAppControlError::unavailable(*shown->errorText()));
  }
  co_return vocabularyStatus(*held);
}

}  // namespace Orvanta
