/*
 * Looks up the error's user-facing sentence in Qt's translations on each call.
 */
#include "app/model/RealtimeVoiceAudioPreparationError.h"

#include <QCoreApplication>

namespace Orvanta {

QString message(RealtimeVoiceAudioPreparationError error) {
  switch (error) {
    case RealtimeVoiceAudioPreparationError::audioRecorderIsActive:
      return QCoreApplication::translate("Orvanta::RealtimeVoice",
                                         "Stop Audio Recorder before starting AI Chat Voice Mode.");
  }
  // A value outside the enumeration gives an empty QString.
  return {};
}

}  // namespace Orvanta
