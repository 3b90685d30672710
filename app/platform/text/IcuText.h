#pragma once
// ICU's text as Qt's: both hold UTF-16.
#include <unicode/unistr.h>

#include <QString>

namespace Orvanta {

inline QString qStringFromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace Orvanta
