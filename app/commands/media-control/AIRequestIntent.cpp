/*
 * Sorts a chat message into one of four intents by searching a lowercased prefix of it with ICU
 * regular expressions. decide looks for a picture edit first, drops questions and quick
 * adjustments, then looks for music or whole-video work and last for a bare confirmation. A
 * confirmation yields no answer, and classifyRequestIntent then walks back through the earlier
 * messages until one gives it. The compiled patterns are the only shared state.
 */
#include "app/commands/media-control/AIRequestIntent.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>

#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// The values index patternTexts and the compiled array, so both lists must keep the same order and
// patternCount must stay last.
enum Pattern {
  pictureWords, creationWords, pictureCommands, questionsAndRefusals, numericSettings, editingWords,
  question1, question2, question3, adjustment1, adjustment2,
  outsideModules, musicWords, composingVerbs, synthWords, makingVerbs, tinyRequests, videoWords, videoVerbs,
  wholePieceWords, editTheVideo, directCommand, continuation1, continuation2, patternCount
};

// As written, in the platform's default mode: `.` stops at a line break and
// `^` anchors at the whole text's start.
constexpr std::array<const char*, patternCount> patternTexts = {
    R"(\b(image|photo|picture|photograph)\b|写真|画像)",
    R"(\b(video|movie|generate|create|draw)\b|動画|生成|モジュール)",
    R"(\b(rotate|flip|export|save|open|import|undo|redo)\b|回転|反転|保存|書き出|読み込)",
    R"(^(how|why|should)\b|方法|しないで|\b(don't|do not)\b)",
    R"(\b(set|change|adjust)\b.*\b(to|by)\s+-?[0-9])",
    R"(\b(edit|improve|enhance|fix|crop|inspect|look|describe|see|showing|in|better|balance|brighten|darken)\b|編集|補正|見て|説明|写って|明るく|暗く|トリミング)",
    R"(^(please\s+)?(how\b|what\b|why\b|explain\b|tell me\b|should\b|is it\b|can (i|users)\b|do you know\b))",
    R"(\b(don't|do not|never)\s+(compose|create|make|edit|arrange)\b)",
    R"((方法|やり方|教えて|とは|しないで))",
    R"(^(please\s+)?((can|could|would) you\s+)?make\b.*\b(faster|slower|louder|quieter)\b)",
    R"(^(もっと)?(速く|遅く|音量を))",
    R"(\b(module|widget|app|playlist|reminder)\b|モジュール|リマインダー)",
    R"(\b(music|song|piece|composition|soundtrack|score|arrangement|melody|beat|track)\b|作曲|楽曲|曲|音楽)",
    R"(\b(compose|arrange|orchestrate)\b)",
    R"(\b(synth|cindral)\b)",
    R"(\b(compose|write|create|make|generate|arrange|rearrange|orchestrate)\b|作曲|作って|作成|制作|編曲)",
    R"(\b(one|single|short|simple|[1248][ -]bar)\s+(note|chord|phrase|riff|loop|beat)\b|短いフレーズ|一音)",
    R"(\b(video|videos|movie|footage|clips|montage|reel|film)\b|動画|映像|ビデオ)",
    R"(\b(edit|cut|assemble|put|turn|make|create|produce|finish|rework)\b|編集|作って|作成|仕上げ)",
    R"(\b(entire|whole|full|complete|finished|montage|reel|together|into|end.to.end|for me)\b|全体|全部|一本|完成|まとめ)",
    R"(\bedit\s+(this|these|my|the|a|an)\s+(entire\s+|whole\s+)?(video|videos|movie|footage|clips)\b)",
    R"(\b(trim|crop|play|pause|stop|mute|unmute|export|save|open|show|hide|rename)\b|\b(change|set|adjust)\s+(the\s+)?(tempo|bpm|volume|gain|instrument|key)\b|再生|停止|保存|書き出|テンポ.*変更)",
    R"(^(please\s+)?(yes\b|okay\b|ok\b|go ahead\b|continue\b|try again\b|finish it\b|keep going\b|make (it|that|the ending|the intro)\b|rework\b|revise\b|add (a|an|more|another)\b))",
    R"(^(続けて|お願い|はい|やり直して|もっと|続きを))",
};

const std::array<std::unique_ptr<icu::RegexPattern>, patternCount>& compiledPatterns() {
  // A function-local static, so the patterns are compiled once on first use, even when several
  // threads arrive together.
  static const auto patterns = [] {
    std::array<std::unique_ptr<icu::RegexPattern>, patternCount> compiled;
    for (std::size_t index = 0; index < patternCount; ++index) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError parseError;
      compiled[index].reset(
          icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(patternTexts[index]), 0, parseError, status));
      // Where assertions are disabled, a pattern that fails to compile stays null, and matches()
      // treats null as no match.
      Q_ASSERT(U_SUCCESS(status));
    }
    return compiled;
  }();
  return patterns;
}

// The first 8,000 user-perceived characters, lowercased without a locale.
icu::UnicodeString normalized(const QString& text) {
  const QString prefix = graphemePrefix(text, 8000);
  icu::UnicodeString unicode(reinterpret_cast<const UChar*>(prefix.utf16()), static_cast<int32_t>(prefix.size()));
  // The patterns are compiled without a case flag, so their Latin words must be written in
  // lowercase. The root locale keeps "EDIT" becoming "edit" on a Turkish system too.
  unicode.toLower(icu::Locale::getRoot());
  return unicode;
}

bool matches(const icu::UnicodeString& text, Pattern pattern) {
  const auto& compiled = compiledPatterns()[pattern];
  if (!compiled) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The pattern is shared, but a matcher holds search state, so each call makes its own.
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

AIRequestIntent imageEditingIntent(const icu::UnicodeString& m) {
  if (!matches(m, pictureWords)) return AIRequestIntent::ordinaryChat;
  // One excluded word is enough to refuse. "Brighten this photo" is a picture edit; "brighten this
  // photo and save it" is not, because of "save".
  for (const Pattern excluded : {creationWords, pictureCommands, questionsAndRefusals, numericSettings}) {
    if (matches(m, excluded)) return AIRequestIntent::ordinaryChat;
  }
  return matches(m, editingWords) ? AIRequestIntent::imageEditing : AIRequestIntent::ordinaryChat;
}

bool isQuestionOrNegation(const icu::UnicodeString& m) {
  return matches(m, question1) || matches(m, question2) || matches(m, question3);
}

bool isQuickAdjustment(const icu::UnicodeString& m) { return matches(m, adjustment1) || matches(m, adjustment2); }

AIRequestIntent creativeIntent(const icu::UnicodeString& m) {
  // Ends the search whatever else is said: "write a song for my app" is ordinary chat.
  if (matches(m, outsideModules)) return AIRequestIntent::ordinaryChat;
  const bool music = matches(m, musicWords);
  // A synth name counts only together with composing, arranging or orchestrating; "create a synth"
  // does not ask for music.
  const bool synth = matches(m, composingVerbs) && matches(m, synthWords);
  // "Make a short beat" has a music word and a making verb, yet the tiny-request pattern keeps it
  // out.
  if ((music || synth) && matches(m, makingVerbs) && !matches(m, tinyRequests)) return AIRequestIntent::mediaCreation;
  const bool whole = matches(m, wholePieceWords);
  // Needs a video noun and a verb, plus either a word for the whole piece or a phrase like "edit
  // this video". "Cut the clips together" passes through "together".
  if (!matches(m, videoWords) || !matches(m, videoVerbs) || (!whole && !matches(m, editTheVideo))) {
    return AIRequestIntent::ordinaryChat;
  }
  if (whole) return AIRequestIntent::videoEditing;
  // Without a whole-piece word a direct command wins: "edit this video and mute it" stays ordinary
  // chat.
  return matches(m, directCommand) ? AIRequestIntent::ordinaryChat : AIRequestIntent::videoEditing;
}

bool isContinuation(const icu::UnicodeString& m) { return matches(m, continuation1) || matches(m, continuation2); }

// None: a continuation, decided by an earlier message.
std::optional<AIRequestIntent> decide(const QString& text) {
  const icu::UnicodeString m = normalized(text);
  if (const auto image = imageEditingIntent(m); image != AIRequestIntent::ordinaryChat) return image;
  if (isQuestionOrNegation(m) || isQuickAdjustment(m)) return AIRequestIntent::ordinaryChat;
  if (const auto creative = creativeIntent(m); creative != AIRequestIntent::ordinaryChat) return creative;
  // Tested before the continuation, so "ok, play it" is settled here and does not take its meaning
  // from earlier messages.
  if (matches(m, directCommand)) return AIRequestIntent::ordinaryChat;
  if (isContinuation(m)) return std::nullopt;
  return AIRequestIntent::ordinaryChat;
}

}  // namespace

AIRequestIntent classifyRequestIntent(const QString& text, const QStringList& history) {
  if (const auto answer = decide(text)) return *answer;
  // Newest message first. Earlier confirmations use up a step too: for "yes" after "write a song"
  // and "continue", the walk passes "continue" and stops at the song. A message decided as
  // ordinary chat also ends it.
  for (qsizetype index = history.size() - 1, walked = 0; index >= 0 && walked < 6; --index, ++walked) {
    if (const auto answer = decide(history[index])) return *answer;
  }
  return AIRequestIntent::ordinaryChat;
}

AIMediaRequestKind AIRequestIntentClassifier::mediaRequestKind(const QString& text,
                                                               const QStringList& previousUserTexts) const {
  switch (classifyRequestIntent(text, previousUserTexts)) {
    case AIRequestIntent::mediaCreation: return AIMediaRequestKind::mediaCreation;
    case AIRequestIntent::videoEditing: return AIMediaRequestKind::videoEditing;
    case AIRequestIntent::imageEditing: return AIMediaRequestKind::imageEditing;
    case AIRequestIntent::ordinaryChat: break;
  }
  return AIMediaRequestKind::none;
}

}  // namespace Orvanta
