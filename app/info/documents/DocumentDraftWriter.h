#pragma once
// Writes a filled copy of a PDF form beside its untouched original: values
// into its text fields, text boxes where the PDF has no fields. The fitted
// half-point sizes go into each widget's /DA through qpdf on a temporary
// copy (Poppler sets whole points only); Poppler then sets the values, adds
// the boxes and writes with its changes; the result is reopened and checked
// before it is renamed into place (in the document engine, DocumentEngine.h).
// Text is measured on Liberation Sans, which has Helvetica's metrics.
// Nothing is written for a signed form.
//
// Thread: any (the archive's lock). Failures: the module's fixed texts; no
// file is left at `destination` or beside it when one fails.
#include <QFont>
#include <QString>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/info/documents/DocumentError.h"
#include "app/info/documents/DocumentExtraction.h"

namespace Orvanta {

// The first of 12, 11.5, ... 7 points at which `value` fits `rect` (page
// points) less 4 by 2 points; none when even 7 does not.
std::optional<double> fittingFormFontSize(const QString& value, const QSizeF& rect, bool multiline);

DocumentResult<void> drawFilledDraft(const std::filesystem::path& destination, const std::filesystem::path& source,
                                      const std::vector<DocumentFill>& fills, const std::vector<DocumentFact>& facts,
                                      const DocumentExtraction& extraction, std::stop_token stop = {});

}  // namespace Orvanta
