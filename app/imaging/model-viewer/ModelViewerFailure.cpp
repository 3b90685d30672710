/*
 * Turns a load error into the text to show: text() goes by the kind first and looks up a fixed
 * message only for a plain failure.
 */
#include "app/imaging/model-viewer/ModelViewerFailure.h"

#include <cstring>

namespace Orvanta {

std::string_view message(ModelViewerFailure failure) {
  switch (failure) {
    case ModelViewerFailure::unsupported: return "Choose an OBJ, STL, or PLY model.";
    case ModelViewerFailure::tooLarge: return "Choose a model up to 25 MB, 250,000 vertices, and 500,000 triangles.";
    case ModelViewerFailure::empty: return "This file contains no visible mesh.";
    case ModelViewerFailure::invalid: return "This model could not be read.";
  }
  // Reached only by a value outside the four enumerators; with no default case, compilers can warn
  // when an enumerator is added.
  return "This model could not be read.";
}

ModelViewerLoadError ModelViewerLoadError::fileSystem(int errorNumber) {
  // The text is copied at once, as strerror may reuse its buffer; `invalid` only fills the field.
  return {Kind::fileSystem, ModelViewerFailure::invalid, QString::fromLocal8Bit(std::strerror(errorNumber))};
}

QString ModelViewerLoadError::text() const {
  if (kind == Kind::fileSystem) return systemMessage;
  if (kind == Kind::cancelled) return {};
  const auto text = message(failure);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace Orvanta
