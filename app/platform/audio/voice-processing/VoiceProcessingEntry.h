#pragma once
/* The plain C entry point of libOrvantaVoiceProcessing.so: voice processing
 * (noise suppression, gain control, echo cancellation) over
 * webrtc-audio-processing, whose interface is C++ only. The sound layer
 * opens the library on first use (app/platform/audio/VoiceProcessor.h), so
 * only this header is shared between the two sides.
 *
 * Samples are interleaved float32 in [-1, 1]. Every call takes exactly one
 * 10 ms frame: sampleRate / 100 frames of every channel.
 *
 * Owner: whoever created a processor destroys it.
 * Thread: create and destroy off the audio thread. Processing allocates
 * nothing; the near end and the far end are meant to be fed from one thread
 * (the library serialises them with a lock of its own otherwise).
 * Failures: the status codes below; a refused frame leaves the samples as
 * they were. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised when a field is added to the settings or a call changes. */
#define ORVANTA_VOICE_PROCESSING_ABI 1

enum OrvantaVoiceStatus {
  orvantaVoiceOk = 0,
  /* The frame is not 10 ms of the processor's rate and channels. */
  orvantaVoiceWrongFrameSize = 1,
  /* A rate, channel count or level the processor does not take. */
  orvantaVoiceUnsupportedSettings = 2,
  /* webrtc-audio-processing refused the frame or could not start. */
  orvantaVoiceProcessingFailed = 3,
};

enum OrvantaVoiceNoiseSuppression {
  orvantaVoiceNoiseSuppressionOff = -1,
  orvantaVoiceNoiseSuppressionLow = 0,
  orvantaVoiceNoiseSuppressionModerate = 1,
  orvantaVoiceNoiseSuppressionHigh = 2,
  orvantaVoiceNoiseSuppressionVeryHigh = 3,
};

typedef struct OrvantaVoiceSettings {
  /* ORVANTA_VOICE_PROCESSING_ABI of the caller's header. */
  int abi;
  /* 8000, 16000, 32000, 44100 or 48000, for both ends. */
  int sampleRate;
  /* 1 or 2 each. */
  int nearChannels;
  int farChannels;
  int noiseSuppression;
  /* Non-zero: adaptive digital gain control. */
  int gainControl;
  /* Non-zero: echo cancellation against the far-end feed, which then plays
   * echoDelayMilliseconds (0 to 500) before its echo reaches the near end. */
  int echoCancellation;
  int echoDelayMilliseconds;
} OrvantaVoiceSettings;

typedef struct OrvantaVoiceProcessor OrvantaVoiceProcessor;

int orvantaVoiceProcessingABI(void);
/* Null on failure, with the reason in *status (when status is not null). */
OrvantaVoiceProcessor* orvantaVoiceCreate(const OrvantaVoiceSettings* settings, int* status);
/* Processes one near-end (captured) frame in place. */
int orvantaVoiceProcessNearEnd(OrvantaVoiceProcessor* processor, float* interleaved, size_t samples);
/* Hands one far-end (played) frame to the echo canceller. */
int orvantaVoiceFeedFarEnd(OrvantaVoiceProcessor* processor, const float* interleaved, size_t samples);
void orvantaVoiceDestroy(OrvantaVoiceProcessor* processor);

#ifdef __cplusplus
}
#endif
