// The documents of the audio and picture modules: visualizer, recorder,
// synthesizer, DJ deck, media editor and image editor.
#include "app/shell/settings/ModuleDocumentationSections.h"

namespace Orvanta {

// The visualizer's document comes from literals alone. The function takes no argument and reads no
// setting, device or capture state, so each call gives the same sections in the same order, and
// the sentence about a missing capture service is there even on a machine that has one. The list
// is made anew per call and handed over by value, so the caller may change its own. Rates, limits
// and sizes in the prose are copies: no constant ties them to the code they describe, so a change
// there still compiles with the old sentence left standing. The other functions here work the same
// way.
QList<ModuleDocumentationSection> audioVisualizerDocumentationSections() {
  // Each call passes a title, one body and a braced list of points. The body's pieces have no
  // comma between them, so the compiler joins them into one string, and a piece ends in a space
  // because joining adds none; drop it and two words run together. A comma between two pieces
  // would pass them as separate arguments instead. The smoothing figures work out like this: a bar
  // at 0 heading for 1 reaches 0.18, then 0.3276, while a bar at 1 falling to 0 reaches 0.92, then
  // 0.8464, so it rises faster than it falls.
  return {
      documentationSection(
          "Capture-path selection",
          "The visualizer shows what the computer plays, captured by the one system-audio capture service that the "
          "animated wallpaper and the Audio Recorder share. START and RETRY go through AppModel, where AI Chat Voice "
          "Mode has priority: while Voice Mode is busy, the control reads as paused and nothing is captured.",
          {"The card resumes a capture the user started before when it comes on screen.",
           "Every start and stop moves an operation generation, so a late start tears down what it brought up.",
           "Without a capture service, the card shows its frame and nothing starts."}),
      documentationSection(
          "PulseAudio monitor capture",
          "SystemAudioTap opens a record stream on the monitor of the sound server’s default output, in float32 at 48 "
          "kHz stereo on a stream of its own. Every block goes on as a 16-bit chunk for the recorder, and at most "
          "about 30 times a second 28 band levels of the newest 256 frames go to the visualizer.",
          {"Opening the stream waits up to 3 seconds for the server, on the thread pool.",
           "The handlers run on the stream’s own thread and never block it.",
           "Nothing of a failed start remains, and the tap can be started again."}),
      documentationSection(
          "PipeWire compatibility path",
          "On desktops that run PipeWire, the same stream is served by PipeWire’s PulseAudio server, so one capture "
          "path covers both sound servers without a second implementation. The monitor follows the default output the "
          "server reports.",
          {"No screen-recording or per-application capture is used.",
           "A server that refuses the stream is reported as permission not granted.",
           "Any other failure is shown with the server’s reason."}),
      documentationSection(
          "Spectrum analysis",
          "The newest samples, at most 256, are mixed to mono, windowed and transformed, then summed over bin ranges "
          "spaced logarithmically from about 55 Hz, with gain rising toward the treble so that flat noise gives bars "
          "of one height. The canvas smooths each level with a fast attack and a slow release, moving 0.18 of the way "
          "up or 0.08 of the way down per update.",
          {"Under 16 samples, every bar shows the overall loudness instead.",
           "A beat detector works on the amplitude, bass, mid, treble and centroid of the levels.",
           "The numbers are built without fused multiply-add, so the same levels give the same frame."}),
      documentationSection(
          "Rendering pipeline",
          "The canvas paints one of 21 presets with QPainter, in grayscale, frequency colours or the theme colour. "
          "Level presets repaint when their levels change; animated ones run on a 30 Hz timer that exists only while "
          "the canvas is shown, live and not silent, with a raw amplitude of at least 0.006.",
          {"Otherwise the canvas holds no timer at all.",
           "Empty levels draw as one band at zero, and out-of-range levels are clamped.",
           "The visualizer can leave its card for a frameless, resizable window whose frame is saved."}),
      documentationSection(
          "Playback and output controls",
          "The card’s now-playing row asks media players over MPRIS on the session bus: the one that is playing, else "
          "the one whose properties changed last, else the first by name, with Previous, Play/Pause and Next. The "
          "output volume slider reads and writes the default sink’s volume, scaling every channel by one factor to "
          "keep the balance.",
          {"Every MPRIS call waits at most 2 seconds, so a silent player gives no item.",
           "Artwork is read only from a local file of at most 4 MiB; no other address is fetched.",
           "Without a default sink, the volume control is hidden."}),
      documentationSection(
          "Permission and recovery",
          "When the sound server refuses the record stream, the card says “System audio recording permission was not "
          "granted.” and offers RETRY; other failures show their reason. A retry starts a new capture attempt from "
          "nothing, and a stopped capture releases the stream at once.",
          {"The state is shown on the capture control, whose look follows it.",
           "A capture the user stopped is not resumed by itself.",
           "The audio self-test makes a tap of its own."}),
      documentationSection(
          "Lifecycle, privacy, and limits",
          "The visualizer is transient: it keeps no audio and writes nothing but its window frame and choices to the "
          "settings. The levels stay in memory, pulled about 30 times a second while capturing, and nothing runs "
          "otherwise.",
          {"No audio or level leaves the computer.",
           "The visualization reflects the mixed output, not a single application.",
           "Bands are a visual aid, not a calibrated analyser."}),
  };
}

// This text overlaps the visualizer's: both say that one shared capture service delivers 16-bit
// chunks of the default output's monitor. The two are separate literals, so a change to that
// service has to be written into both functions. The sections follow the sound from its sources
// through voice processing to the files, then to recovery and limits. That order matters to a
// reader, since the recovery section speaks of stale part headers, which make sense only after the
// journal section has told how a header is rewritten after its samples.
QList<ModuleDocumentationSection> audioRecorderDocumentationSections() {
  // Some figures depend on each other. At 48 kHz, stereo and 16 bits, a second takes 192,000
  // bytes, so a part of 256 MiB lasts about 1,398 seconds, or 23 minutes, and a mono one twice
  // that. A 10 ms block is 480 frames, so an input fragment of 1,024 frames holds two blocks and
  // 64 frames over, which have to wait for the next fragment. The playback ring of 16,384 frames
  // covers about a third of a second at that rate. The 256 MiB limit is written in two sections,
  // the journal and the performance one, and both need the same value.
  return {
      documentationSection(
          "Multi-source capture topology",
          "One recording session records system audio and up to two audio inputs, each as a track of its own: a "
          "numbered chain of WAV parts per source. Chunks from up to three capture threads are accepted without "
          "waiting and written in order on one writer thread.",
          {"Inputs are the sound server’s sources that are not monitors, listed by name.",
           "A chosen input is held on to; the stream may not move to another source.",
           "An input that delivers nothing for 5 seconds is reported as lost."}),
      documentationSection(
          "System-audio sharing",
          "System audio comes from the same capture service as the visualizer and the animated wallpaper, through its "
          "recording bridge, as 16-bit chunks of the default output’s monitor. The source switches start at each "
          "launch with Input 1 on and system audio off.",
          {"Sharing the capture means recording does not open a second monitor stream.",
           "A refusal by the sound server is shown as the system-audio message.",
           "The system-audio track holds the same mix the visualizer shows."}),
      documentationSection(
          "Natural Voice input processing",
          "With Natural Voice on, inputs run through Orvanta’s voice processor over webrtc-audio-processing, with "
          "noise suppression on and gain control off, at 48 kHz in 16 bits on one or two channels. The meters and the "
          "file then carry the processed audio, 10 ms late; without it, the badge reads RAW INPUTS and the stream "
          "keeps the source’s own rate and channels.",
          {"The processing library is loaded on first use, so a start that records nothing loads none of it.",
           "Frames are cut into 10 ms blocks before processing.",
           "Input 1 has a five-second level test that judges the seconds louder than −45 dB."}),
      documentationSection(
          "Crash-resilient file journal",
          "Every part is a valid WAV from its creation: a 44-byte PCM header and 16-bit samples. Its header is "
          "rewritten after the samples it counts and the file synced once per second of audio, so a crash costs at "
          "most the last second, and a part is closed at 256 MiB and the next one begun.",
          {"The session folder and its recording.json manifest exist before any audio.",
           "A writer more than 10 seconds of audio behind capture ends the take rather than buffering without bound.",
           "The first write failure is reported once, and the final manifest records the session’s summary."}),
      documentationSection(
          "Launch-time recovery",
          "At launch, a scan on a worker reads every session in the Recordings folder, repairs stale part headers of "
          "sessions a crash cut off and rebuilds their manifests. It skips links, hidden and foreign entries and "
          "deletes or moves nothing.",
          {"A Recordings folder that is a symbolic link is refused and nothing is read through it.",
           "The scan never fails as a whole; it skips what it cannot read.",
           "Recovered sessions appear in the library with their durations."}),
      documentationSection(
          "Performance and resource bounds",
          "Capture threads only hand chunks over, file work runs on the writer thread, and the card’s meters follow "
          "the recorder’s peak signals so an idle card never wakes. Playback streams a part through a ring of 16,384 "
          "frames from a reader thread, so no file work reaches the audio thread.",
          {"The recorder’s timer ticks every 0.25 seconds while recording.",
           "Input fragments are 1,024 frames, metered into blocks of 0.1 seconds.",
           "Each part stays within 256 MiB of audio data."}),
      documentationSection(
          "Privacy, permissions, and limits",
          "Recordings are written only to the Recordings folder of Orvanta’s data folder and never leave the computer. "
          "The sound server decides which inputs may be recorded; a refused stream is shown with its reason and "
          "records nothing.",
          {"The card lists the three newest recordings with Show in Files and Delete, which asks first.",
           "Tracks are separate WAV files, not a mixed file.",
           "Recording others may need their consent; the module does not ask for it."}),
  };
}

// Two pairs of statements here have to be kept consistent. A full queue is handled differently by
// sender: a live MIDI message is dropped and counted, as the MIDI section says, while a
// main-thread command waits for the next post, as the performance section says. Both hold at once,
// so neither should be edited to match the other. The two drawing sections also divide the sounds
// between them, designed ones to the generated drawing and plain instruments to the fluid one, so
// a change to which sound gets which drawing touches both.
QList<ModuleDocumentationSection> synthesizerDocumentationSections() {
  // A few points are too long for one source line and run over two literals, and only the missing
  // comma between these keeps them one point. The voice limit breaks before “stolen.”; a comma
  // there would show two broken halves as separate points. The opposite slip, a comma left out
  // between two real points, also compiles and runs them together. The limits add up as written:
  // 32 drum voices and 96 designed ones make the 128, so changing one means changing the total. A
  // chunk of 256 frames at 48 kHz lasts about 5.3 ms, which shows why the text rules out locks and
  // allocation on the render thread.
  return {
      documentationSection(
          "MIDI input architecture",
          "MIDI arrives through one ALSA sequencer client with a port named after the synthesizer, subscribed to every "
          "source the module accepts and kept current as devices come and go. Every channel message is handed from the "
          "sequencer’s reader thread straight into the render engine’s live queue, without a hop through the main "
          "thread.",
          {"A live message that finds its queue full is dropped and counted, never blocking the reader.",
           "A client or port that cannot be made leaves MIDI inert and reports an empty source list.",
           "The card’s MIDI status shows the connected sources; the on-screen keys and computer keyboard play without "
           "MIDI."}),
      documentationSection(
          "Procedural voice engine",
          "SynthDSPRenderer computes every note from oscillators, partials, envelopes and filters in 256-frame chunks "
          "at 48 kHz on the render thread of a float output stream on the sound server. The render thread never locks, "
          "allocates or frees: sounds and their runtimes are made elsewhere and installed whole, and what they replace "
          "is freed on the main thread.",
          {"Up to 128 voices sound at once, 32 for the drum kit and 96 for designed sounds; beyond that voices are "
           "stolen.",
           "Chords, strums and a tempo-synced arpeggiator turn held keys into notes without allocating.",
           "Out-of-range input is dropped rather than clamped into a wrong note."}),
      documentationSection(
          "Texture and spatial design",
          "The card’s TONE, TEXTURE and SPACE sliders shape brightness, the grain of the source and the stereo delay "
          "and room, alongside tuning, motion and master gain. Each setting is clamped to its range and stored in "
          "Orvanta’s settings, such as synthBrightness, synthTexture and synthSpace.",
          {"The keyboard octave is stored as synthKeyboardOctave.",
           "Designed instruments add their own modulation, effects and sampled imprints.",
           "Changes reach the render engine as queued commands, applied between blocks."}),
      documentationSection(
          "Presentation modes",
          "The card holds the preset button, the octave stepper, Tracks, the MIDI status, the sliders and one octave "
          "of keys, or drum pads for the drum kit. Expanded, the panel adds the instrument page with its editor or the "
          "studio and two octaves of keys; in Rado Redozuz the whole screen holds the instrument or studio above four "
          "octaves.",
          {"Showing the card switches the synthesizer on; hiding it leaves it as it is.",
           "The expanded and full-desktop views keep the expanded features on only while on screen.",
           "The computer keyboard plays the keys in the expanded views."}),
      documentationSection(
          "Generated sound visualizers",
          "Behind designed sounds, a decorative full-bleed drawing shows the sound’s terrain or an abstract expression "
          "from the live visual frame. It animates at 30 Hz only while seen, awake, in front and active, with reduced "
          "motion off, and draws each frame on a pool thread from copies of its inputs.",
          {"Otherwise it holds one still frame and no timer exists.",
           "Only the part of the view its picture covers is repainted.",
           "It takes no pointer input."}),
      documentationSection(
          "Legacy fluid visualization",
          "Plain instrument sounds keep the older animated fluid: a coarse velocity grid stirred by the instrument’s "
          "emitter and by a ripple from each new note, drawn as a wash with flowing tracers, the instrument’s glyph "
          "and expanding ripples. It steps at most 30 times a second, only while seen, awake and sounding or rippling.",
          {"Under reduced motion it is a still picture.",
           "It draws nothing while a designed sound with a procedural source plays.",
           "The visualizer menu can turn the drawings off."}),
      documentationSection(
          "Performance boundaries",
          "Everything the audio thread touches is prepared ahead: a take’s note storage comes in fixed pages of 1,024 "
          "records, and objects that a stop drops wait in retired slots to be freed elsewhere. Main-thread commands "
          "that find a full queue wait for the next post, a newer sound replacing one that waits.",
          {"The studio holds at most 128 held notes, 100,000 controller events and 16,384 automation points per track.",
           "The piano roll shows the notes of a window up to 512 of them, and an overview built on a worker beyond "
           "that.",
           "A failed audio start keeps the server’s text and is tried again when the server returns."}),
      documentationSection(
          "Tracks, loops, and effects",
          "The studio has four tracks, each with its own sound, up to four effects in series, loop audio and recorded "
          "notes and controllers, at 60 to 180 BPM with a metronome, loop or song mode and live MIDI takes. Sessions "
          "are saved as a .kestloop package: session.json, a WAV per track, the notes, controllers, effect automation "
          "and the designs’ samples.",
          {"A write leaves either the old package or the new one, which replaces it only once it reads back.",
           "A read gives the whole session or nothing.",
           "Reaching a limit stops the transport and says why."}),
      documentationSection(
          "AI scores and Music Library",
          "AI Chat can write a score for the synthesizer and play it, and keeps finished scores in the Music Library "
          "folder of the AI Workspace as immutable versions with the user’s feedback. The library holds at most 500 "
          "versions, and nothing in it is ever changed or removed.",
          {"A linked Music Library folder is refused before anything is read.",
           "A catalogue that does not parse is moved aside and rebuilt from the version files.",
           "Imported MIDI files are bounded to 256 tracks and 250,000 events."}),
      documentationSection(
          "Lifecycle, privacy, and limits",
          "Sound is generated on this computer and nothing is streamed; samples recorded for designed sounds are kept "
          "in the SynthSamples folder of Orvanta’s data folder. The synthesizer is an instrument for playing and "
          "sketching, not a full audio workstation.",
          {"Recording from the microphone happens only on request, in the Sampler.",
           "Without a sound server, the synthesizer shows why it cannot play.",
           "MIDI output, plug-ins and multi-channel audio are not offered."}),
  };
}

// Track 1 and Track 2 are roles in this text, not fixed decks: a promotion swaps them, so a
// sentence such as Track 2 following Track 1's tempo speaks of whichever deck holds the role at
// that moment. The wording also quotes things kept elsewhere, namely the loading and failure
// messages, the button names and the settings key desktopDJDeckPanelFrame. These are plain copies,
// and renaming the real one leaves the document behind. Quoted messages use curly quotes, which
// need no escaping; a straight quote would end the literal.
QList<ModuleDocumentationSection> djDeckDocumentationSections() {
  // The figures can be checked by hand. Stereo at 48 kHz with four bytes a sample takes 384,000
  // bytes a second, so 2 GiB holds about 5,592 seconds, or 93 minutes, which fits the text's
  // “about 90”; at 44.1 kHz it would be about 101 minutes. The waveform's seek step is 3 seconds
  // on a five-minute track, but on a one-minute track 1 % is 0.6 seconds, so the minimum of 1
  // second applies. A mix over 16 beats at the fallback of 120 BPM takes 8 seconds, and the
  // longest one, 128 beats, takes 64.
  return {
      documentationSection(
          "Playback-engine topology",
          "AppModel holds two decks, Track 1 and Track 2, for the life of the process. Each plays its decoded track on "
          "an output stream of its own on the sound server, through a renderer that shares only atomics and one "
          "command queue with the main thread.",
          {"Gain, rate and filter targets are atomics; seeks, scratches and play or pause go through the queue.",
           "The position and mode are published once per block and read about every 33 ms.",
           "Without a sound server a track still loads and moves, unheard."}),
      documentationSection(
          "File and buffer handling",
          "A track is a local file decoded whole into memory through the media engine’s shared decoder, at the file’s "
          "own rate, with more than two channels mixed down to two. Decoding runs on a worker while the panel reads "
          "“Loading…”, and the decoded samples are never written afterwards, so the renderer and the analysis read "
          "them from any thread.",
          {"A file whose decoded sound would pass 2 GiB, about 90 minutes of 48 kHz stereo, is refused before "
           "decoding.",
           "A failed load reads “Orvanta could not load that audio file: …” and leaves the deck empty.",
           "Files can be chosen with LOAD or dropped on a panel."}),
      documentationSection(
          "Waveform, snare analysis, and tempo matching",
          "When a track loads, the deck learns its tempo from onset autocorrelation over 70 to 180 BPM in the first "
          "minute, a coarse waveform of 180 bars for the whole track and the snare hits of the first twenty minutes. "
          "Track 2 then follows Track 1’s tempo, and its panel shows the matching rate.",
          {"No tempo is given for under 4 seconds of audio, silence or a track without a clear beat.",
           "At most 2,048 snare hits are kept, shown as ticks on the waveform.",
           "The waveform reads to screen readers as a slider that seeks by 1 % of the track, at least 1 second."}),
      documentationSection(
          "Filters and click control",
          "Each deck has HP and LP chips for a high-pass and a low-pass filter. The filter shares, the gain and the "
          "rate glide to their targets inside the renderer, so that no change clicks.",
          {"Playback uses four-point cubic interpolation at fractional positions.",
           "Filter cutoffs are limited to 0.45 of the sample rate.",
           "A full command queue refuses the newest command instead of blocking the audio thread."}),
      documentationSection(
          "Scratch mapping and reverse audio",
          "Expanded, the deck shows a virtual record: a click captures the pointer, hides it and holds it at the "
          "record’s centre, and vertical motion becomes scratch steps that the playhead chases, forward or backward, "
          "so the audio plays in reverse when the record is pulled back. A second click or Escape lets go.",
          {"The record drives Track 2 once Track 2 has a track, Track 1 otherwise.",
           "X11 and Wayland deliver no resting trackpad fingers, so finger scratching is not available on Linux.",
           "A VCI-300 controller’s jog wheels scratch through its MIDI mapping."}),
      documentationSection(
          "Crossfader and promotion",
          "The crossfader blends the decks with an equal-power curve. Dragging Track 2’s handle onto Track 1 promotes "
          "it: Track 1 is unloaded, the roles swap and the crossfader returns to the new Track 1.",
          {"In the expanded window, Z, X and C set the crossfader to Track 1, the centre and Track 2.",
           "The up and down arrows nudge the tempo by one BPM.",
           "Promotion cancels a running AI mix first."}),
      documentationSection(
          "AI mixing automation",
          "The SNARE-SYNC AI MIX row, and AI Chat through module control, start a timed mix: tempo match, an optional "
          "scratch cue, Track 2 entering on a Track 1 snare, then an equal-power blend with a bass sweep. The card’s "
          "button mixes over 16 beats; the assistant may ask for 1 to 128.",
          {"Without a detected tempo, the mix counts at 120 BPM.",
           "Every start or stop bumps a generation, so an old mix task writes nothing more.",
           "Pressing the mix button again cancels a running mix."}),
      documentationSection(
          "Window state and lifecycle",
          "The expanded deck is a frameless, resizable window of at least 540 × 590 points that holds the virtual "
          "record and the crossfader. Its frame is saved under desktopDJDeckPanelFrame after every move and resize and "
          "restored when it meets a screen’s visible frame.",
          {"Hiding the window lets go of a held pointer.",
           "Escape collapses the deck back to its card.",
           "The window’s content exists only while the module’s visual resources are active."}),
      documentationSection(
          "Privacy and engineering limits",
          "Tracks are played from local files and nothing is uploaded or streamed; the analysis runs on this computer. "
          "Each track is held whole in memory, so two long tracks can take several gigabytes.",
          {"Only the VCI-300 controller is mapped, and nothing is sent back to it.",
           "Tempo detection assumes a steady beat and reports one decimal at the track’s own rate.",
           "There is no recording of the mix, no key detection and no streaming-service access."}),
  };
}

// Two delays in this document start from an edit and mean different things: the composition is
// rebuilt 0.06 seconds after the last edit, and the archive is saved 0.18 seconds after one. For a
// single edit the preview's timeline is therefore due before the project reaches the disk, and a
// change to either number should keep the two sentences in agreement. The pattern of writing
// beside the target and replacing it afterwards is told separately for exports and for
// projects.json, because the archive has more conditions: its own check, a readable old file and a
// backup copy first.
QList<ModuleDocumentationSection> videoEditorDocumentationSections() {
  // The limit of four tracks stands in the first section and again in the last, so both have to
  // change together. Of the joining rule: two trims 0.5 seconds apart become one undo step, two
  // trims a full second apart become two, and each uses up one of the 40 steps. The storage caps
  // work as a pair as well, since two working files at the 4 GiB limit already fill the 8 GiB
  // allowed for all of them. Characters such as × and the curly apostrophe stand unescaped in
  // ordinary literals, so the source has to stay in UTF-8 or the shown text is garbled.
  return {
      documentationSection(
          "Bounded project model",
          "VideoEditorModel holds the open project: up to four tracks with their clips, text clips, captions, markers "
          "and a loop range, with the selection and an undo history of 40 steps. Every edit is one undoable step, "
          "edits of the same kind within 0.75 seconds join, and a refused edit changes nothing and says why.",
          {"Project names are cut to 80 characters and text clips to 500.",
           "A project holds at most 500 markers.",
           "Edits schedule a save of the whole archive 0.18 seconds later."}),
      documentationSection(
          "Import and security scope",
          "Clips are imported from local files chosen in the file chooser or dropped on the card or the editor, and "
          "each file is probed once on a worker for its tracks, sizes, frame rates and channels. Only the files the "
          "user chose are read; playlists and lists of files are refused.",
          {"A still picture becomes a 5-second clip.",
           "A clip whose file went missing stays offline until it is relinked or the file returns.",
           "The editor never modifies an imported original."}),
      documentationSection(
          "Timeline editing",
          "Clips are trimmed, split, moved, duplicated, reversed and retimed on the timeline, with keyframes, colour "
          "adjustments, captions and titles. Clips made from another, by a split, a duplicate or a sound taken out of "
          "a video, get a fresh identity with every value brought back into its range.",
          {"Cut, copy and paste work within the editor’s own clipboard.",
           "A reversed clip is rendered once to a working copy on the thread pool.",
           "Markers and a loop range help align edits, and a beat analysis helps align clips to the music."}),
      documentationSection(
          "Lazy FFmpeg composition",
          "The tracks become the media engine’s composition only when the timeline changes, 0.06 seconds after the "
          "last edit: one video track per timeline track, one audio lane per track, each clip’s retiming placed "
          "segment by segment. The engine decodes with FFmpeg, and a build that went stale is stopped after every "
          "await and before every clip.",
          {"File probes run on workers through the asset loader.",
           "The preview draws the whole canvas with the live crop and colour tables and draws titles itself.",
           "Export renders the crop frame at its output size with the titles."}),
      documentationSection(
          "Preview, crop, and transport",
          "The preview renders frames away from the main thread against the sound’s clock, so the picture follows what "
          "is heard. A clip’s crop is set by a pinch or pan on the preview, shared with the renderer as a table that a "
          "reader sees whole, old or new.",
          {"Play on the card opens the editor’s panel first and plays one turn later.",
           "Hiding the panel pauses playback unless the editor moved into Rado Redozuz.",
           "Opening another project empties the crop table."}),
      documentationSection(
          "Expanded and Rado Redozuz modes",
          "On the desktop the card shows a drop zone or a transport row with the clip counts, the playhead and a "
          "sketch of the lanes, but no picture. Expanded, the editor opens in a frameless, resizable window, 920 × 650 "
          "at first and at least 720 × 520; in Rado Redozuz the whole screen holds the workbench.",
          {"The window’s frame is saved under desktopVideoEditorPanelFrame after every move and resize.",
           "Escape collapses the window back to the card.",
           "Files dropped anywhere on the card or the window are imported."}),
      documentationSection(
          "Audio workspace",
          "Each clip’s sound has level automation, an equalizer with its own tap for the meters, a compressor and "
          "pitch handling for varispeed, mixed per lane. Output meters show the mix, and the waveforms are computed "
          "once and cached.",
          {"Audio can be exported alone, also as MP3 through the system’s LAME at 44.1 kHz.",
           "The separate tracks can be written as files of their own.",
           "An audio export past the sound’s end is carried by at most 32 seconds of silence."}),
      documentationSection(
          "Export and resource policy",
          "A movie is exported on demand at HD, Full HD, 4K or 8K with the chosen frame rate, written under a hidden "
          "staging name beside its destination and renamed over it only once it is whole. Working files, such as PCM "
          "copies and reversals, go to a private 0700 folder in the cache.",
          {"One working file is capped at 4 GiB and all of them at 8 GiB, keeping 256 MiB of the disk free.",
           "Day-old working files of ended processes are swept at most hourly.",
           "A failed export removes its partial file and keeps the destination as it was."}),
      documentationSection(
          "Recovery and navigation",
          "Projects are kept in projects.json in the Video Editor folder of Orvanta’s data folder, written only when "
          "the archive passes its check and only over a file that still reads back, after that file was copied to "
          "projects.backup.json. An archive that failed to load is never written over.",
          {"Both replacements are atomic, and an unchanged archive writes nothing.",
           "The archive is capped at 128 MB, and a linked projects.json is refused.",
           "The project list switches between saved projects; stills no saved clip names are pruned."}),
      documentationSection(
          "Performance and limitations",
          "The editor is lightweight: composition, decoding and rendering run off the main thread, and the card draws "
          "only a sketch. It is meant for short local edits, not for multi-camera, colour-managed or collaborative "
          "production.",
          {"Four tracks is the limit.",
           "Effects are the editor’s own; plug-ins are not supported.",
           "Export speed depends on FFmpeg’s encoders on this computer."}),
  };
}

// The sections follow a picture from opening through transforms, colour and marks to storage and
// export. The order of the pipeline named in the colour section is a rule that other sentences
// lean on. Straightening comes before the crop, which is why crop coordinates refer to the
// straightened frame, and marks come last, so they are neither graded nor sharpened with the
// picture. If the pipeline's order changes, the transform section needs a look too. The colour
// controls are described as shared with the media editor, so a change to them can also touch that
// module's document.
QList<ModuleDocumentationSection> imageEditorDocumentationSections() {
  // Several limits apply together, and the tighter one decides. A picture of 8,000 by 6,000 pixels
  // has 48 megapixels and is refused even if its file is only 5 MB. On export, a width of 16,000
  // leaves room for a height of at most 2,500 under the 40-megapixel cap, and a square result ends
  // near 6,324 pixels a side, so the width limit alone does not tell what can be written. Units
  // differ between sentences: the file and session caps are in MB, while the picture handed to AI
  // Chat is capped in MiB, 1,048,576 bytes. The comma after the last section is allowed, so a
  // section can be appended without touching the one before it.
  return {
      documentationSection(
          "Import and workspace",
          "A picture is opened from the file chooser, pasted or dropped, and a copy of it is kept in the ImageEditor "
          "folder of Orvanta’s data folder as the working source; the user’s file is only read. Files and pasted "
          "images are accepted up to 100 MB and 40 megapixels.",
          {"A JPEG that is cut short is refused rather than shown with grey rows.",
           "Previews render from a 1,600-pixel thumbnail, 0.06 seconds after the last change.",
           "A linked working folder is refused."}),
      documentationSection(
          "Transforms and crop",
          "The recipe holds quarter turns, horizontal and vertical flips, straightening and a crop in normalised "
          "coordinates of the straightened frame. The crop can be free, the original ratio, square, landscape, wide or "
          "portrait, and marks follow the picture through every transform.",
          {"A crop dragged past the picture is cut at its edges.",
           "Changing the turn or flip remaps the marks so they stay on what they point at.",
           "Straightening rotates the picture into its straightened frame before the crop applies."}),
      documentationSection(
          "Native color processing",
          "Colour is graded by Orvanta’s own pipeline: the colour controls and tone curves shared with the media "
          "editor, exposure and sharpening with a five-tap kernel. The pipeline runs transforms, crop, grade, "
          "exposure, sharpening, scaling and marks in that order, as a pure function of the recipe.",
          {"Pixel work runs on the worker’s own thread, never on the main thread.",
           "A result computed for an older generation is dropped.",
           "The same pipeline renders the preview and the export."}),
      documentationSection(
          "Markup and edit history",
          "Marks are pens, arrows, rectangles and texts, each with its colour, width and, for text, a font stored by "
          "its PostScript name and set in the fonts a Linux desktop has: URW’s base 35, Liberation and DejaVu. Every "
          "change is a step in an undo history of 60 steps.",
          {"An unknown font name falls back to the platform’s choice and is kept as stored.",
           "The topmost mark under the pointer is the one selected.",
           "Every mark is checked for a known kind and its points before it is drawn or saved."}),
      documentationSection(
          "Local session storage",
          "The recipe is written with the working copy to session.json in the working folder, atomically, so an edit "
          "in progress is restored at the next launch. The session file is capped at 2 MB and read back strictly.",
          {"The session names the kept copy and, where known, the original’s address.",
           "A session that does not decode is not applied.",
           "Clearing the editor removes the working copy and the session."}),
      documentationSection(
          "Export and original protection",
          "Export writes a separate PNG or JPEG at the chosen width, up to 16,000 pixels, with a JPEG quality, through "
          "a hidden file in the destination’s folder that is renamed into place. An export over the original file or "
          "into the working folder is refused, so the original is never replaced.",
          {"The total output is capped at 40 megapixels.",
           "The save panel decides whether an existing file may be replaced.",
           "A failed export leaves the destination as it was."}),
      documentationSection(
          "Privacy and resource boundaries",
          "Editing happens entirely on this computer; nothing is uploaded. AI Chat can inspect the current edit only "
          "as a JPEG of at most 1,024 pixels on its longest side and 1 MiB, and only when the assistant asks through "
          "its image editor controls.",
          {"One document is open at a time.",
           "RAW development, layers and selections are not offered.",
           "Very large pictures are refused rather than scaled silently."}),
  };
}

}  // namespace Orvanta
