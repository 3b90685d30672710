#pragma once
// Why a model did not load: one of the viewer's four failures with its fixed
// message, a file-system error with its own text, or a cancelled load (which
// reports nothing).
#include <QString>

#include <string_view>

namespace Orvanta {

enum class ModelViewerFailure { unsupported, tooLarge, empty, invalid };

// The fixed English text; the views look it up in the string table.
std::string_view message(ModelViewerFailure failure);

struct ModelViewerLoadError {
  enum class Kind { failure, fileSystem, cancelled };
  Kind kind = Kind::failure;
  ModelViewerFailure failure = ModelViewerFailure::invalid;
  // The system's description of a file-system error.
  QString systemMessage;

  static ModelViewerLoadError of(ModelViewerFailure failure) { return {Kind::failure, failure, {}}; }
  static ModelViewerLoadError fileSystem(int errorNumber);
  static ModelViewerLoadError cancelled() { return {Kind::cancelled, ModelViewerFailure::invalid, {}}; }
  bool isCancelled() const { return kind == Kind::cancelled; }
  // What the viewer shows: the failure's message or the system's text.
  QString text() const;
  bool operator==(const ModelViewerLoadError&) const = default;
};

}  // namespace Orvanta
