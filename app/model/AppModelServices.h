#pragma once
// What the application model is given at construction: the core services it
// shares with the application, the keyring behind its key stores, the
// hosted-service client, and the services of later areas that it owns (each
// absent until its area exists; the model then skips it).
//
// Owner: the application builds one and moves it into the model.
// Thread: main thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/assistant/providers/AIServiceControls.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/interfaces/audio/DJControllerMIDIControlling.h"
#include "app/interfaces/games/DivaderaSessionControlling.h"
#include "app/interfaces/games/RallySessionControlling.h"
#include "app/interfaces/imaging/ImageEditorControlling.h"
#include "app/interfaces/imaging/ModelViewerControlling.h"
#include "app/interfaces/info/DocumentsControlling.h"
#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/model/PendingWorkServices.h"
#include "app/common/UsageRecording.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "core/PowerController.h"
#include "core/SystemMetrics.h"
#include "core/TemperatureHistoryStore.h"
#include "core/TemperatureReading.h"

namespace Orvanta {

class AppModel;
class UserDefaults;

struct AppModelServices {
  // Shared with the application.
  std::shared_ptr<KestrelwoodCore::TemperatureReading> sensor;
  std::shared_ptr<KestrelwoodCore::PowerControlling> powerController;
  std::shared_ptr<KestrelwoodCore::SystemMetricsReader> systemMetricsReader;
  std::chrono::duration<double> powerRestorationRetryInterval{2.0};
  // Without one, no key is read at launch and saving a key fails as with an
  // unreachable keyring.
  std::shared_ptr<KeychainStore> keychain;
  TessarineBillingClient billingClient;
  std::shared_ptr<UsageRecording> usageRecorder;

  // Owned by the model.
  std::unique_ptr<AIChatSessionControlling> aiChatSession;
  std::unique_ptr<XAIRealtimeVoiceControlling> xAIRealtimeVoice;
  // The modules that Rado Redozuz hands keys, menus and file drops to.
  std::unique_ptr<SynthesizerControlling> synthesizer;
  std::unique_ptr<VideoEditorControlling> videoEditor;
  std::unique_ptr<ImageEditorControlling> imageEditor;
  std::unique_ptr<ModelViewerControlling> modelViewer;
  std::unique_ptr<DocumentsControlling> documents;

  // The modules made on their first use, by the factory their area
  // installs; an instance given above is used as it is.
  std::function<std::unique_ptr<DocumentsControlling>(UserDefaults& defaults)> makeDocuments;
  // Given the projects folder under the storage root; none: the editor's own.
  std::function<std::unique_ptr<VideoEditorControlling>(std::optional<std::filesystem::path> projectsFolder)>
      makeVideoEditor;
  std::function<std::unique_ptr<ModelViewerControlling>()> makeModelViewer;
  std::function<std::unique_ptr<DivaderaSessionControlling>()> makeDivaderaArena;
  std::function<std::unique_ptr<RallySessionControlling>(UserDefaults& defaults, RallySessionOptions options)>
      makeRadaRozev;
  std::function<std::unique_ptr<DJControllerMIDIControlling>(AppModel& owner)> makeDJControllerMIDI;

  // Monitoring and termination: the history file (shared with the
  // application), the own-use reader and the later services' handles.
  std::shared_ptr<KestrelwoodCore::TemperatureHistoryPersisting> historyStore;
  std::shared_ptr<class TessarineResourceReading> tessarineResourceReader;
  PendingWorkServices workServices;

  // Relocates the model's own data folders (tests); absent in the application.
  std::optional<std::filesystem::path> storageRoot;
  // The media editor's projects and the recorder's recordings under the
  // storage root; none without one (each keeps its own folder).
  std::optional<std::filesystem::path> videoProjectsFolder() const;
  std::optional<std::filesystem::path> recordingsFolder() const;

  // This machine's: its sensor, power controller, metrics reader and the
  // Secret Service keyring. The hosted service stays disabled until its
  // client is configured.
  static AppModelServices standard();
};

}  // namespace Orvanta
