#pragma once
// Readable GoogleTest failure messages for Qt values (otherwise printed as
// raw bytes).
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
