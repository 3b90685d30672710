// Texts that named the other platform read, by one rule, "computer" for the
// machine and "Linux" for the system (docs/names.md lists them).
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "app/platform/desktop/FileSaveError.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/shell/lifecycle/LocationProvider.h"
#include "app/system/DisplaySleepNotice.h"
#include "core/FanBoostRecords.h"
#include "core/PowerControlError.h"

namespace {

// The size is passed explicitly because a string_view need not end in a null byte, so the
// conversion must not search for one.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

TEST(RewordedTexts, NameTheComputerAndLinuxByOneRule) {
  using KestrelwoodCore::PowerControlError;
  // Each pair holds the shown text, then the expected one. The notice message is cut at its
  // periods: section(…, 0, 1) keeps fields 0 and 1, the first two sentences, and drops the period
  // after the second. That is why this expected text ends without one, and why later sentences are
  // not checked here.
  const std::vector<std::pair<QString, QString>> texts{
      {Orvanta::DisplaySleepNotice::noticeTitle(), "Your computer can still lock"},
      {Orvanta::DisplaySleepNotice::noticeMessage().section(QLatin1Char('.'), 0, 1),
       "Changing display sleep does not change your Linux lock settings. A locked computer can block some "
       "AI-agent actions, such as clicking controls in apps"},
      {fromView(KestrelwoodCore::FanBoostMessage::unavailable),
       "Fan Boost is unavailable. Use Linux Automatic and turn off other fan controllers."},
      {fromView(KestrelwoodCore::FanBoostMessage::controlRejected),
       "Linux rejected fan control. Fan Boost is restoring Automatic."},
      {QString::fromStdString(KestrelwoodCore::message(PowerControlError::rootDomainUnavailable())),
       "The Linux power root domain is unavailable."},
      {fromView(Orvanta::message(Orvanta::LocationRequestError::unavailable)),
       "The computer\u2019s location is currently unavailable. Enter a place manually instead."},
      {Orvanta::gettingStartedText(Orvanta::DesktopModule::audioRecorder),
       "Choose the audio sources you want, then press Record. Recordings stay on this computer."},
  };
  // The word boundaries keep longer words that merely start with the same letters from matching.
  // Matching is case-sensitive.
  const QRegularExpression otherPlatform(QStringLiteral("\\b(Mac|macOS|MacBook)\\b"));
  for (const auto& [shown, expected] : texts) {
    EXPECT_EQ(shown, expected);
    // Equality alone would pass if a text and its expectation were both changed to the same
    // forbidden name; this check still fails then.
    EXPECT_FALSE(otherPlatform.match(shown).hasMatch()) << shown.toStdString();
  }
  // One failure, one text.
  EXPECT_EQ(Orvanta::fileCouldNotBeSavedText(), "The file could not be saved.");
}

}  // namespace
