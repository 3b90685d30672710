#pragma once
// What a chat turn asks of the media editor's assistant control before it
// picks its model route: whether the user's text asks to create media, edit
// a video or edit an image. A short follow-up takes the kind of the latest
// of the last six earlier requests that had one. The media editor's control
// implements it (AIRequestIntentClassifier). Tests pass fakes.
//
// Thread: main thread. Failures: none.
#include <QString>
#include <QStringList>

namespace Orvanta {

enum class AIMediaRequestKind { none, mediaCreation, videoEditing, imageEditing };

class AIMediaRequestClassifying {
 public:
  virtual ~AIMediaRequestClassifying() = default;
  // `text` is the user's trimmed text; `previousUserTexts` oldest first.
  virtual AIMediaRequestKind mediaRequestKind(const QString& text, const QStringList& previousUserTexts) const = 0;
};

}  // namespace Orvanta
