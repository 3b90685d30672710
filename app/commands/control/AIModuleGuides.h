#pragma once
// The fixed texts that tell the language model which modules exist and how to
// command them: the module-control guides chosen per message, the help texts
// of the dispatcher, the capability directory and the chat's control policy.
// Each constant is built once, on first read (thread-safe), and kept.
// Pure; any thread.
#include <QString>
#include <QStringList>

#include <optional>

#include "app/assistant/chat/AIModuleControlGuidance.h"
#include "app/common/DesktopModule.h"

namespace Orvanta {

// A short follow-up ("play it again") widened with the tail of the user's
// last three earlier messages (oldest first).
QString guideSelectionText(const QString& text, const QStringList& earlierMessages);
// The header and every guide whose keywords occur in the lower-cased text,
// in their fixed order; empty when none does.
QString moduleControlGuides(const QString& selectionText);
// 32 when the synthesizer or the video editor guide is chosen, else 12.
int localActionRoundLimit(const QString& selectionText);

// What a chat turn asks of module control.
class AIModuleControlGuides final : public AIModuleControlGuidance {
 public:
  QString guideRoutingQuery(const QString& text, const QStringList& previousUserTexts) const override;
  QString moduleControlGuides(const QString& guideQuery) const override;
  int localActionRoundLimit(const QString& guideQuery) const override;
};

// The nine guides, in the order they are chosen.
const QString& imageEditorGuide();
const QString& animatedWallpaperGuide();
const QString& synthesizerGuide();
const QString& audioRecorderGuide();
const QString& videoEditorGuide();
const QString& audioModeAndDJDeckGuide();
const QString& calendarTodoNotepadGuide();
const QString& podcastCatcherGuide();
const QString& moonOrbitalAtlasGuide();
// The synthesizer score guide of the voice instructions: timing,
// reliability and music memory.
const QString& synthesizerPlaybackNote();
// The six paragraphs the media editor's help, its guide and the prompts share.
const QString& mediaEditorGuideOpening();
// One row per starting sound: "Velvet Current: velvetCurrent, 0.34, ...".
QString synthFactoryPresetRows();

// Help answers.
const QString& createdModulesHelp();
QString clockControlGuide();
const QString& mediaEditorGuide();
// The module's own help text, for the modules that have one.
std::optional<QString> moduleGuide(DesktopModule module);

// The 27 offered kinds' raw values joined by ", ".
QString moduleIdentifierList();
// The text of the capabilities scope.
QString capabilityDirectory();
// Appended to the chat's system prompt; also the start of most help texts.
const QString& chatAppControlPrompt();
// A section of the realtime voice's instructions and of the live voice back
// end's system text: the same policy, told as functions to call and speak.
const QString& voiceAppControlPrompt();

}  // namespace Orvanta
