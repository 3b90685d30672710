#pragma once
// The model's handles on the later services whose long-running work it
// waits for before an update restart and stops at termination. Each service
// implements its interface when its area is built; until then the model
// holds none and skips it.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only. No call fails.

#include <memory>

namespace Orvanta {

class AIChatDictationControlling {
 public:
  virtual ~AIChatDictationControlling() = default;
  // Cancels a running dictation, its capture and its pending callbacks.
  virtual void stop() = 0;
};

class OrvanMCPControlling {
 public:
  virtual ~OrvanMCPControlling() = default;
  // Stops the endpoint, its requests and its socket, and removes the
  // socket's folder.
  virtual void shutdown() = 0;
};

class DocumentsControlling {
 public:
  virtual ~DocumentsControlling() = default;
  // True during document extraction or analysis.
  virtual bool isBusy() const = 0;
  virtual void cancelTask() = 0;
  virtual void clearRequestReview() = 0;
};

class ModuleCreatorControlling {
 public:
  virtual ~ModuleCreatorControlling() = default;
  // True while a created module is being made or revised.
  virtual bool isBusy() const = 0;
};

class VideoEditorControlling {
 public:
  virtual ~VideoEditorControlling() = default;
  virtual bool isExporting() const = 0;
  virtual bool isImporting() const = 0;
  // Rebuilding the timeline's composition.
  virtual bool isRebuilding() const = 0;
  // Ends a clip move or trim in progress and saves the project.
  virtual void prepareForTermination() = 0;
};

class SynthesizerControlling {
 public:
  virtual ~SynthesizerControlling() = default;
  // True while the multi-track studio works.
  virtual bool studioBusy() const = 0;
  virtual void setActive(bool active) = 0;
};

class VocabularyStudyControlling {
 public:
  virtual ~VocabularyStudyControlling() = default;
  // Cancels its running task and stops its audio.
  virtual void stopForTermination() = 0;
};

class DJDeckControlling {
 public:
  virtual ~DJDeckControlling() = default;
  // Stops its engine and gives up the loaded file.
  virtual void stopForTermination() = 0;
};

class AudioRecorderControlling {
 public:
  virtual ~AudioRecorderControlling() = default;
  // Stops a recording in progress; harmless when none runs.
  virtual void stopForTermination() = 0;
};

struct PendingWorkServices {
  std::unique_ptr<AIChatDictationControlling> aiChatDictation;
  std::unique_ptr<OrvanMCPControlling> mcpControl;
  std::unique_ptr<DocumentsControlling> documents;
  std::unique_ptr<ModuleCreatorControlling> moduleCreator;
  std::unique_ptr<VideoEditorControlling> videoEditor;
  std::unique_ptr<SynthesizerControlling> synthesizer;
  std::unique_ptr<VocabularyStudyControlling> vocabularyStudy;
  std::unique_ptr<DJDeckControlling> djDeck;
  std::unique_ptr<DJDeckControlling> djScratchDeck;
  std::unique_ptr<AudioRecorderControlling> audioRecorder;
};

}  // namespace Orvanta
