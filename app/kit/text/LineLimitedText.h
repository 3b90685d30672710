#pragma once
// Plain text wrapped to a width over a few lines, the last one cut with an
// ellipsis when the text goes on: for labels that show at most N lines.
#include <QFont>
#include <QString>
#include <QStringList>

namespace Orvanta {

// `cut` says whether the text went on past the lines.
QStringList lineLimitedText(const QString& text, const QFont& font, double width, int lines, bool* cut = nullptr);

}  // namespace Orvanta
