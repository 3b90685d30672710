// The documents of the study and paperwork modules: the vocabulary study in
// both its forms, and the documents inbox.
#include "app/shell/settings/ModuleDocumentationSections.h"

namespace Orvanta {

// Built as a braced list, so the order written here is the order of the returned sections. None of
// them passes bullets, so documentationSection falls back to its empty default list. Neighbouring
// string pieces are joined at compile time with nothing put between them, which is why a piece
// that breaks inside a sentence ends with a space; drop it and two words run together. A stray
// comma between two pieces of a body does not compile, because a plain string cannot become the
// bullets argument. Figures such as 2 MiB are typed prose, not read from the code that applies
// them, so both must be changed together.
QList<ModuleDocumentationSection> vocabularyCatalogDocumentationSections() {
  return {
      documentationSection(
          "Catalog and difficulty",
          "Cards preserve the English and Japanese words, readings, and example sentences from the Parallax Digest "
          "catalog. The four difficulty choices group word-frequency bands; they are not certified CEFR levels."),
      documentationSection(
          "Recorded pronunciation",
          "Press a speaker button to fetch that text’s existing recording. Choosing another clip stops the previous "
          "request and playback. Missing recordings are reported without generating or substituting audio. Japanese "
          "word recordings use the reading when available."),
      documentationSection(
          "Storage and connectivity",
          "The current daily card and progress are stored locally. Small catalog pages are fetched through Orvanta’s "
          "service; recordings download directly from private Amazon S3 storage using temporary access links. "
          "Only the clips of the current card and the next one or two are kept in memory, each at most 2 MiB. Audio is "
          "not saved for offline use."),
      documentationSection(
          "Availability and accuracy",
          "Some catalog recordings are missing. Access errors remain separate from missing recordings, and expired "
          "access is refreshed once. Catalog translations and recorded pronunciation have not been independently "
          "certified. The module does not track mastery or schedule spaced repetition."),
  };
}

// The counterpart of the catalogue text for generated cards. The two describe different sources of
// sound: downloaded recordings there, local espeak-ng speech here. Each section passes bullets as
// a third argument in braces. A comma forgotten between two bullets still compiles: the strings
// fuse and three bullets become two, so count them after an edit. The braced list itself lasts
// only for the call, while the strings live as long as the program. The claims on the daily card,
// duplicate words and espeak-ng are also made in the caption of vocabularySettings, so a change to
// one needs the other.
QList<ModuleDocumentationSection> vocabularyCardsDocumentationSections() {
  return {
      documentationSection(
          "Study configuration",
          "The study writes one English card a day for a native Japanese speaker at the chosen difficulty: beginner, "
          "intermediate, advanced or expert. Cards are written by the AI provider and model chosen in Orvanta’s AI "
          "settings with the user’s own key, or by Orvanta’s hosted service when no key is stored and the service is "
          "available.",
          {"Changing the difficulty asks for a new card at that level.",
           "The assistant can also set the difficulty through module control.",
           "The difficulty is stored by its name in the settings."}),
      documentationSection(
          "Structured card schema",
          "The model is asked for exactly one JSON object with englishWord, japaneseTranslation, japaneseReading, "
          "englishSentence and japaneseSentence, and no Markdown or commentary. The reply is read from its first to "
          "its last brace, snake-case spellings of the keys are accepted, and the reading is converted from katakana "
          "to hiragana and checked to be kana.",
          {"A reply missing a field or with a reading that is not kana is refused as an invalid card.",
           "A Japanese term that repeats its reading in parentheses is shown with the reading once.",
           "The two sentences are asked to be equivalent in meaning."}),
      documentationSection(
          "Duplicate-avoidance algorithm",
          "Every word shown is recorded in a seen-word history, folded for case, diacritics and width and cut to "
          "letters, marks and digits, so “Café”, “cafe” and “CAFE” count as one word. When the model returns a word "
          "already studied, it is asked again at once with that word to avoid.",
          {"The avoided word is cut to 80 characters in the prompt.",
           "The history is kept in a settings file of its own, so a new word rewrites only that file.",
           "At most four replies are asked for one card."}),
      documentationSection(
          "Daily rollover and persistence",
          "The card of the day is stored under VocabularyStudy.dailyCard.v1 with its day and difficulty and is shown "
          "again for the rest of that calendar day, across launches. On the next local calendar day, or at another "
          "difficulty, the module presents a new card.",
          {"Next Word replaces the day’s card on request.",
           "A stored card of the other form, catalogue or generated, is not reused.",
           "A card of the day at another difficulty is replaced, not kept beside it."}),
      documentationSection(
          "Preload and queue lifecycle",
          "Once a card is shown, the next one is prepared in the background, so Next Word usually appears at once. "
          "Stale work is kept out by tokens: the request that set the loading state is the one that clears it, and a "
          "preparation whose token was replaced drops what it brings.",
          {"A new request stops any audio and cancels the preparation in flight.",
           "Only one prepared card is held at a time.",
           "Failures worth retrying are tried again after 0.25, 0.65 and 1.25 seconds."}),
      documentationSection(
          "Speech synthesis pipeline",
          "Each part of the card is spoken on demand on this computer by espeak-ng, with its en-us voice for the "
          "English word and sentence and its ja voice for the Japanese ones, played on the sound server. Because "
          "espeak-ng reads no kanji, the Japanese term is spoken from its hiragana reading.",
          {"A new speech request stops the previous one.",
           "Nothing is sent over the network to speak a card.",
           "Speech quality is that of the installed espeak-ng voices."}),
      documentationSection(
          "AI Chat integration",
          "AI Chat can read the current card through the vocabulary scope of its app-data tool and can load the card, "
          "ask for the next word or play a part of it through module control. The card reaches the assistant as "
          "bounded user data, not as instructions.",
          {"The assistant cannot change the seen-word history directly.",
           "Module control goes through the same model operations as the card’s buttons.",
           "An unknown command or speech target is refused with its reason."}),
      documentationSection(
          "Privacy and provider boundary",
          "A card request sends only the prompt, with the difficulty and at most one word to avoid, to the chosen "
          "provider or the hosted service; no personal data or history list is sent. The day’s card and the seen-word "
          "history stay in Orvanta’s settings on this computer.",
          {"API keys stay in the desktop keyring.",
           "Speech runs locally.",
           "The provider’s own retention rules apply to the prompt and reply."}),
      documentationSection(
          "Accuracy and failure boundaries",
          "Cards are written by a language model and can contain wrong translations, unnatural sentences or readings; "
          "they are study aids, not a reviewed dictionary. A failure shows its fixed text and leaves the last card in "
          "place.",
          {"The module does not track mastery or schedule spaced repetition.",
           "A provider error that is not worth retrying is shown at once.",
           "Synthetic speech may mispronounce names and rare words."}),
  };
}

// Takes no argument and reads no state, so the text is the same whatever the archive holds. Limits
// such as 200 documents, 50 MiB, 28,000 bytes and 20 drafts are part of the sentences; raising a
// limit in the archive code leaves this text stating the old one. Button names such as “Analyze
// document…” are likewise typed copies that must be edited when a label changes. They stand in
// curly quotes, which need no escape, whereas a straight quote would end the string. The curly
// quotes and the ellipsis are outside ASCII, so the file has to stay UTF-8, the encoding
// documentationSection expects.
QList<ModuleDocumentationSection> documentsDocumentationSections() {
  return {
      documentationSection(
          "Local archive and records",
          "Filed documents live in the Documents folder of Orvanta’s data folder: one item folder per document with "
          "the untouched original, Record.json, Review.md, Extraction.md and any filled drafts, plus archive-wide "
          "STATUS.md, SCHEDULE.md and Missing_Info.md and Personal/Information.md. Each record keeps the file name, "
          "import date, a status of Needs User, In Progress, Blocked or Completed, and the accepted assessment.",
          {"The archive holds at most 200 documents, and a record at most 200,000 bytes.",
           "Folders are made 0700 and files 0600, and every file is replaced atomically with an fsync.",
           "A record that cannot be read is listed as damaged and set aside; the others are listed as usual."}),
      documentationSection(
          "Import security and limits",
          "Files are filed by the import button or by dropping them on the card or workspace, up to 50 MiB each. Every "
          "path inside the archive is walked from the root’s descriptor with O_NOFOLLOW, so a symbolic link at or "
          "below the root is refused, and the stored name keeps only the last extension.",
          {"Absolute paths and . or .. parts are refused inside the archive.",
           "The original is only read, never modified.",
           "One operation runs at a time; another asked for meanwhile starts nothing and says to wait."}),
      documentationSection(
          "Local extraction and OCR",
          "Text is extracted on this computer: a PDF’s text layer with OCR by Tesseract for pages without one, its "
          "existing text fields, the first frame of an image through OCR, plain text, and word-processor files in "
          "docx, odt, RTF or .doc. Poppler, Tesseract and qpdf live in a separate engine library loaded on first use.",
          {"Images are scaled to at most 1,800 pixels on their longest side for OCR.",
           "Word-processor files are read up to 5 MiB, 512 archive entries and 20 MB inflated.",
           "At most 16,000 bytes of text are kept for a request, and the coverage is noted."}),
      documentationSection(
          "Consent and network boundary",
          "Nothing leaves the computer until the user opens “Analyze document…”, reads the recipient, what is and is "
          "not sent, the coverage note and the exact request text, ticks the approval box and presses Send. The "
          "request goes to Orvanta’s hosted service or to the user’s own AI provider, at most 28,000 bytes sent in "
          "pieces of 4,000 characters.",
          {"The original file itself is never uploaded; only the extracted text in the request is.",
           "Escape or “Keep local” closes the review and sends nothing.",
           "A reply over 256,000 bytes is refused."}),
      documentationSection(
          "Structured action review",
          "The reply is read as one assessment: whether action is required, a summary, the next action, steps, "
          "deadlines, missing information and useful facts, each fact with the evidence where it was found. Replies "
          "over 80,000 bytes or that do not decode are refused with a fixed text.",
          {"The accepted assessment is written to Review.md and the record.",
           "Deadlines and missing information feed the archive-wide summaries.",
           "Texts from the document and the reply are shown as plain text."}),
      documentationSection(
          "Personal facts and conflicts",
          "Personal facts, each a label, value and source, are kept in Personal/Information.md, up to 100,000 bytes, "
          "and read back strictly. A fact saved under a label that already holds a different value is refused until "
          "the user removes the old one, and a fact the assistant saved stays unconfirmed until the user confirms it.",
          {"Only confirmed facts fill forms.",
           "Labels are compared without regard to case.",
           "The user chooses which facts a filling request may carry."}),
      documentationSection(
          "PDF mapping and draft creation",
          "With form filling on, “Review selected facts and fill…” asks for proposed answers, each mapped to a native "
          "PDF field or to a free position on a page, which the user can leave blank or reposition. “Create filled PDF "
          "draft and preview” writes a filled copy beside the untouched original, fitting text on Liberation Sans "
          "metrics.",
          {"Nothing is written for a signed form.",
           "A document keeps at most 20 drafts.",
           "If personal facts changed after the suggestions were prepared, the draft is refused."}),
      documentationSection(
          "Preview, completion, and lifecycle",
          "The draft’s preview draws every page through the document engine off the main thread, fitted to the width "
          "with page navigation and a reminder of what to check. “Show draft in Files” appears once the user confirms "
          "the check, and a document can be marked completed with a note.",
          {"The card shows the three newest documents with a count line.",
           "The expanded workspace adds a status filter and a document picker.",
           "“Show original” shows the original file selected in the file manager."}),
      documentationSection(
          "Efficiency and failure boundaries",
          "The document engine is loaded only on first use, so a start maps none of its libraries; archive work runs "
          "on the thread pool under the archive’s lock. A failure shows a fixed text of the module or the system’s "
          "file error, and a cancellation shows nothing.",
          {"A library that does not load reports the engine as unavailable.",
           "No file is left behind when a draft fails.",
           "An AI assessment is an aid; deadlines and obligations must be checked against the original."}),
  };
}

}  // namespace Orvanta
