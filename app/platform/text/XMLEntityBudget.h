#pragma once
// A bound on what the internal entities of an outside XML document expand
// to. The reader's own limit holds per reference only, so a document that
// names one large entity a million times, or nests entities that each name
// the last ten times, would grow to gigabytes in one text token. Read with
// readNextWithinEntityBudget instead of readNext: at the DTD, before any
// expansion, every reference the document makes is counted against what
// its entity expands to, nested ones included, and a document over the
// budget is an error of the reader.
//
// Pure; any thread.
#include <QByteArrayView>
#include <QXmlStreamReader>

namespace Orvanta {

// Characters in all that a document's entities may add.
inline constexpr qsizetype maximumXMLEntityExpansion = 1024 * 1024;

// Whether the entities declared at the reader's DTD, expanded wherever
// `document` names them, stay within `budget` characters. A cycle, or more
// than 1,024 declarations, never fits.
bool declaredXMLEntitiesFit(const QXmlStreamReader& reader, QByteArrayView document,
                            qsizetype budget = maximumXMLEntityExpansion);

// readNext, with the document refused (the reader's error) at its DTD when
// its entities do not fit. `document` is what the reader reads.
QXmlStreamReader::TokenType readNextWithinEntityBudget(QXmlStreamReader& reader, QByteArrayView document,
                                                       qsizetype budget = maximumXMLEntityExpansion);

}  // namespace Orvanta
