/*
 * Decides whether a typed text is, as a whole, a request to switch between chat and the module
 * creator. modeCommand() lowercases the text, strips its ends, tries the two slash commands and
 * then the English and Japanese patterns in table order; the first match wins. Text with anything
 * beyond the request gives none.
 */
#include "app/created-modules/creator/ModuleCreatorModeRequest.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace Orvanta {

namespace {

using Pattern = std::pair<ModuleCreatorModeRequest, QRegularExpression>;

const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> table = [] {
    // The lead and tail wrap both English patterns and anchor them to the whole text. "Hey, can
    // you switch back to normal chat please?" splits into the lead "hey, can you ", the request
    // "switch back to normal chat" and the tail " please".
    const QString lead = QStringLiteral(
        "^(?:(?:please|hey|okay|ok)[, ]+)?(?:(?:can you|could you|would you|can we|could we|let's|let us|i want "
        "to|i'd like to) )?(?:please )?");
    const QString tail = QStringLiteral("(?:[, ]+please)?$");
    // Leaving the creator also counts as asking for chat.
    const QString chat = QStringLiteral(
        "(?:(?:switch|go|take me|bring me|return|switch me)(?: back)? to (?:the )?(?:(?:normal|regular|ordinary) "
        ")?(?:ai )?chat(?: mode)?|(?:back to|resume) (?:the )?(?:(?:normal|regular|ordinary) )?(?:ai )?chat(?: "
        "mode)?|(?:exit|leave|close|stop|quit) (?:the )?(?:module creator|creator)(?: mode)?|(?:exit|leave) (?:the "
        ")?module creation(?: mode)?|(?:talk|chat) normally)");
    const QString creator = QStringLiteral(
        "(?:(?:switch|go|take me|bring me|return|switch me)(?: back)? to (?:the )?(?:module creator|creator|module "
        "creation)(?: mode)?|(?:open|enter|start|enable) (?:the )?(?:module creator|creator|module creation)(?: "
        "mode)?)");
    std::vector<Pattern> list;
    list.emplace_back(ModuleCreatorModeRequest::chat, QRegularExpression(lead + chat + tail));
    list.emplace_back(ModuleCreatorModeRequest::creator, QRegularExpression(lead + creator + tail));
    // The Japanese patterns carry their own anchors instead of the English lead and tail. The
    // ending decides the direction: クリエイターを終了 gives chat, クリエイターを開いて gives the creator.
    list.emplace_back(ModuleCreatorModeRequest::chat,
                      QRegularExpression(QStringLiteral(
                          "^(?:通常の|普通の|通常|普通|AI|ai)?チャット(?:モード)?(?:に戻って|に戻る|に切り替えて|へ戻って)("
                          "?:ください)?$|^(?:モジュール作成|クリエイター)(?:モード)?(?:を終了して|を終了|を閉じて)(?:ください)?$")));
    list.emplace_back(ModuleCreatorModeRequest::creator,
                      QRegularExpression(QStringLiteral(
                          "^(?:モジュール作成|モジュールクリエイター|クリエイター)(?:モード)?(?:に切り替えて|を開いて|を開始"
                          "して|に戻って)(?:ください)?$")));
    return list;
  }();
  return table;
}

bool isTrimmed(QChar c) {
  return c.isSpace() || c == u'.' || c == u'!' || c == u'?' || c == u'\u3002' || c == u'\uFF01' || c == u'\uFF1F';
}

}  // namespace

std::optional<ModuleCreatorModeRequest> modeCommand(const QString& text) {
  // Counted in UTF-8 bytes, before any matching: kana take three each, so 80 of them pass and 81
  // (243 bytes) do not.
  if (text.toUtf8().size() > 240) return std::nullopt;
  const QString lowered = text.toLower();
  // Only the ends are stripped, so "/Chat!" still becomes "/chat"; a text of nothing but spaces
  // and marks ends up empty.
  qsizetype begin = 0;
  qsizetype end = lowered.size();
  while (begin < end && isTrimmed(lowered[begin])) ++begin;
  while (end > begin && isTrimmed(lowered[end - 1])) --end;
  const QString trimmed = lowered.sliced(begin, end - begin);
  if (trimmed == QLatin1StringView("/chat")) return ModuleCreatorModeRequest::chat;
  if (trimmed == QLatin1StringView("/creator")) return ModuleCreatorModeRequest::creator;
  // Every pattern needs words; an empty draft (the composer's usual state)
  // does not compile them.
  if (trimmed.isEmpty()) return std::nullopt;
  for (const auto& [request, pattern] : patterns())
    if (pattern.match(trimmed).hasMatch()) return request;
  return std::nullopt;
}

}  // namespace Orvanta
