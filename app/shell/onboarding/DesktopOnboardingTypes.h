#pragma once
// The steps of the guided tour and the stages of the first-run setup. Pure;
// any thread.
#include <QRect>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

#include "app/common/DesktopModule.h"
#include "app/kit/controls/TourAnchor.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {


inline constexpr std::array<DesktopTourStep, 9> desktopTourSteps{
    DesktopTourStep::welcome,   DesktopTourStep::layout, DesktopTourStep::presets,
    DesktopTourStep::wallpaper, DesktopTourStep::animation, DesktopTourStep::expand,
    DesktopTourStep::search,    DesktopTourStep::fullDesktop, DesktopTourStep::voice};

// None outside 0...8.
std::optional<DesktopTourStep> desktopTourStep(int rawValue);

// The onboarding's fixed texts, translated when a translation is installed.
QString onboardingText(const char* source);

// A tour step's card, untranslated (onboardingText translates): its title,
// the hint under it and the body, which the orientation's status also reads.
struct DesktopTourStepTexts {
  const char* title;
  const char* hint;
  const char* body;
};
DesktopTourStepTexts desktopTourStepTexts(DesktopTourStep step);

enum class DesktopSetupStage { launch, voiceDesktop, intro, modules, backdrop, personalizing };

// A module on its way from the chooser to its card, in screen coordinates.
struct VoiceModuleFlight {
  QUuid id;
  DesktopModule module = DesktopModule::clock;
  QRectF source;
  QRectF destination;
  // On the clock's uptime.
  double startedAt = 0;

  friend bool operator==(const VoiceModuleFlight&, const VoiceModuleFlight&) = default;
};

}  // namespace Orvanta
