#pragma once
// The model's handles on the later services: the work it waits for before
// an update restart and stops at termination, the audio it coordinates and
// the module state an update relaunch carries over. Each service
// implements its interface when its area is built; until then the model
// holds none and skips it. The synthesizer, the media editor and the
// documents model are AppModelServices' own members.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only. No call fails.

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/assistant/chat/AIChatDictationControlling.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/interfaces/audio/AudioRecorderControlling.h"
#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/interfaces/audio/SystemAudioCaptureControlling.h"
#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/interfaces/info/AstronomyRestartState.h"
#include "app/interfaces/info/PodcastRestartState.h"
#include "app/interfaces/info/VocabularyDifficulty.h"
#include "app/interfaces/info/VocabularyHostedRecords.h"

namespace Orvanta {

class OrvanMCPControlling {
 public:
  virtual ~OrvanMCPControlling() = default;
  // Stops the endpoint, its requests and its socket, and removes the
  // socket's folder.
  virtual void shutdown() = 0;
};

struct VocabularyStudyConnection;

class VocabularyStudyControlling {
 public:
  virtual ~VocabularyStudyControlling() = default;
  // The card on show; none while there is none.
  virtual std::optional<VocabularyStudyCard> card() const = 0;
  // Cancels its running task and stops its audio.
  virtual void stopForTermination() = 0;
  // Back to the study's first screen: no open card, no answer shown.
  virtual void resetPresentation() = 0;
  // The day's card for `date` (load) or the next word (next); the task ends
  // once the request they started has ended, the card then on show or its
  // failure in errorText().
  virtual QCoro::Task<void> load(VocabularyStudyConnection connection, VocabularyDifficulty difficulty,
                                 QDateTime date) = 0;
  virtual QCoro::Task<void> next(VocabularyStudyConnection connection, VocabularyDifficulty difficulty) = 0;
  // Speaks or plays one part of the card on show.
  virtual void play(VocabularySpeechTarget target, AIProvider provider) = 0;
  virtual std::optional<QString> errorText() const = 0;
};

struct PendingWorkServices {
  std::unique_ptr<AIChatDictationControlling> aiChatDictation;
  std::unique_ptr<OrvanMCPControlling> mcpControl;
  std::unique_ptr<ModuleCreatorControlling> moduleCreator;
  // Makes the module creator on its first use (one given above is used as
  // it is); the made creator also serves as its library side when it is one.
  std::function<std::unique_ptr<ModuleCreatorControlling>()> makeModuleCreator;
  std::unique_ptr<VocabularyStudyControlling> vocabularyStudy;
  std::unique_ptr<DJDeckControlling> djDeck;
  std::unique_ptr<DJDeckControlling> djScratchDeck;
  std::unique_ptr<AudioRecorderControlling> audioRecorder;
  std::unique_ptr<SystemAudioCaptureControlling> systemAudioVisualizer;
  std::unique_ptr<PodcastRestartControlling> podcasts;
  std::unique_ptr<AstronomyRestartControlling> astronomy;
};

}  // namespace Orvanta
