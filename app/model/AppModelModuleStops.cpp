// What showing and hiding a module does to the services behind it: audio
// capture, the synthesizer's engine, playback, the games and the DJ decks.
#include "app/model/AppModel.h"

namespace Orvanta {

// Keeps running services in step with what is on screen: a visibility setter stores its flag,
// saves it and then starts, updates or stops what the module uses. That work sits in a callback
// given to assignObserved, where the members already hold the new value. The synthesizer is active
// when it is launched from the menu, or when both the desktop panel and its card are shown. Hiding
// the panel therefore deactivates a synthesizer shown on the desktop, but not one launched from
// the menu.
void AppModel::applySynthesizerActivity() {
  auto* synth = synthesizer();
  if (synth == nullptr) return;
  const bool active = menuLaunchedModule_ == DesktopModule::synthesizer ||
                      (showsDesktopTemperaturePanel_ && showsSynthesizerModule_);
  synth->setActive(active);
}

void AppModel::setShowsDesktopTemperaturePanel(bool value) {
  assignObserved(*this, showsDesktopTemperaturePanel_, value, &AppModel::showsDesktopTemperaturePanelChanged,
                 [this](bool) {
                   persist(QStringLiteral("showsDesktopTemperaturePanel"), showsDesktopTemperaturePanel_);
                   if (desktopMonitorVisibilityHandler) desktopMonitorVisibilityHandler(showsDesktopTemperaturePanel_);
                   // Capture and the synthesizer depend on the panel both ways, so they are
                   // updated on showing and on hiding; the block below is for hiding alone.
                   startSystemAudioCaptureUpdate();
                   applySynthesizerActivity();
                   if (!showsDesktopTemperaturePanel_) {
                     if (auto* recorder = audioRecorder()) recorder->stopPlayback();
                     // Pauses a game that exists and makes none. Showing the panel again does not
                     // resume it from here.
                     if (moonLander) moonLander->pause();
                   }
                 });
}

void AppModel::setShowsAudioVisualizerModule(bool value) {
  assignObserved(*this, showsAudioVisualizerModule_, value, &AppModel::showsAudioVisualizerModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsAudioVisualizerModule"), showsAudioVisualizerModule_);
    // The detached panel stays detached: it hides while the card is off the
    // desktop and still shows from the menu; Rado Redozuz stays too.
    startSystemAudioCaptureUpdate();
  });
}

void AppModel::setShowsAudioRecorderModule(bool value) {
  assignObserved(*this, showsAudioRecorderModule_, value, &AppModel::showsAudioRecorderModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsAudioRecorderModule"), showsAudioRecorderModule_);
    // Showing the card starts no playback; hiding it stops what is playing.
    if (auto* recorder = audioRecorder(); recorder != nullptr && !showsAudioRecorderModule_) recorder->stopPlayback();
  });
}

void AppModel::setShowsSynthesizerModule(bool value) {
  assignObserved(*this, showsSynthesizerModule_, value, &AppModel::showsSynthesizerModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsSynthesizerModule"), showsSynthesizerModule_);
    // Recomputed rather than set from the card's flag, because the panel and a menu launch also
    // decide whether the synthesizer is active.
    applySynthesizerActivity();
    if (!showsSynthesizerModule_) {
      closeHiddenModule(DesktopModule::synthesizer, true);
    }
  });
}

void AppModel::setShowsDJDeckModule(bool value) {
  assignObserved(*this, showsDJDeckModule_, value, &AppModel::showsDJDeckModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsDJDeckModule"), showsDJDeckModule_);
    // Showing the deck ends here, so this setter does not switch MIDI control on.
    if (showsDJDeckModule_) return;
    // What can drive the decks is shut off first, MIDI and then the AI mix, so that the pauses
    // come last for both decks.
    if (auto* midi = djControllerMIDI()) midi->setEnabled(false);
    cancelDJAIMix(true);
    if (auto* deck = djDeck()) deck->pause();
    if (auto* deck = djScratchDeck()) deck->pause();
    closeHiddenModule(DesktopModule::djDeck, false);
  });
}

void AppModel::setShowsVideoEditorModule(bool value) {
  assignObserved(*this, showsVideoEditorModule_, value, &AppModel::showsVideoEditorModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsVideoEditorModule"), showsVideoEditorModule_);
    if (!showsVideoEditorModule_) {
      // Only a made editor can be playing: hiding it makes none.
      if (auto* editor = madeVideoEditor()) editor->pause();
      closeHiddenModule(DesktopModule::videoEditor, true);
    }
  });
}

void AppModel::setShowsPodcastsModule(bool value) {
  assignObserved(*this, showsPodcastsModule_, value, &AppModel::showsPodcastsModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsPodcastsModule"), showsPodcastsModule_);
    // The slot is read directly, so hiding the card does not make a podcasts model just to stop
    // it.
    if (auto* podcasts = services_.workServices.podcasts.get(); podcasts != nullptr && !showsPodcastsModule_) {
      podcasts->stopPlayback();
    }
  });
}

void AppModel::setShowsVocabularyStudyModule(bool value) {
  assignObserved(*this, showsVocabularyStudyModule_, value, &AppModel::showsVocabularyStudyModuleChanged, [this](bool) {
    persistLayoutSetting(QStringLiteral("showsVocabularyStudyModule"), showsVocabularyStudyModule_);
    // As with podcasts, a study model that was not made yet stays unmade.
    if (auto* study = services_.workServices.vocabularyStudy.get(); study != nullptr && !showsVocabularyStudyModule_) {
      study->resetPresentation();
    }
  });
}

void AppModel::setVocabularyDifficulty(VocabularyDifficulty value) {
  // Choosing the level again still writes it and draws a fresh card.
  const auto apply = [this] {
    // This reads the member, so for a changed level it has to run after the new value is stored,
    // as it does inside the callback below.
    persist(QStringLiteral("vocabularyDifficulty"), rawValueString(vocabularyDifficulty_));
    // Cards drawn for the old level are not shown under the new one.
    if (auto* study = services_.workServices.vocabularyStudy.get()) study->resetPresentation();
    callConfigurationHandler();
  };
  // An equal value would not set off the callback of assignObserved, so the repeated choice is
  // applied here by hand.
  if (value == vocabularyDifficulty_) {
    apply();
    return;
  }
  assignObserved(*this, vocabularyDifficulty_, value, &AppModel::vocabularyDifficultyChanged,
                 [apply](VocabularyDifficulty) { apply(); });
}

void AppModel::setMenuLaunchedModule(OptionalDesktopModule value) {
  assignObserved(*this, menuLaunchedModule_, value, &AppModel::menuLaunchedModuleChanged,
                 [this](const OptionalDesktopModule& previous) {
                   // The module being left counts as much as the one being opened. Going from the
                   // synthesizer to the visualizer updates both services; going from none to the
                   // synthesizer updates the synthesizer alone.
                   const auto involves = [&](DesktopModule module) {
                     return previous == module || menuLaunchedModule_ == module;
                   };
                   if (involves(DesktopModule::audioVisualizer)) startSystemAudioCaptureUpdate();
                   if (involves(DesktopModule::synthesizer)) applySynthesizerActivity();
                 });
}

}  // namespace Orvanta
