#pragma once
// Whether a chat message asks for a media file to be imported, from which
// folder, and which module should ask the user for it. Plain substring tests
// on the lower-cased text, not word tests ("adjusted" contains "dj"). Pure;
// any thread.
#include <QString>

#include <optional>

namespace Orvanta {

// "downloads" or "media" when the text has an import verb and a media noun.
std::optional<QString> mediaImportFolderHint(const QString& text);

// The module id that asks for the file: "synthesizer", "djDeck",
// "videoEditor" or "imageEditor"; the media editor when nothing else fits.
QString mediaImportModule(const QString& text);

}  // namespace Orvanta
