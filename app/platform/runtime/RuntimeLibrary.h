#pragma once
// A system library opened on first use instead of linked, so that a start
// loads neither it nor the libraries it needs. The caller resolves the
// functions it calls by name; their types come from the library's own
// headers (decltype of the declaration).
//
// Owner: a function-local static of the one caller; the library stays
// loaded for the life of the process. Thread: resolve while constructing
// (under the static's guard); the resolved functions from any thread.
// Failures: a library that does not open, or a missing function, leaves
// isComplete() false and failure() says which.
#include <QString>

#include <initializer_list>
#include <optional>

namespace Orvanta {

class RuntimeLibrary {
 public:
  // Opens the first of `sonames` that loads.
  explicit RuntimeLibrary(std::initializer_list<const char*> sonames);
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  template <typename Function>
  void resolve(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(symbol(name));
  }

  bool isComplete() const { return handle_ != nullptr && failure_.isEmpty(); }
  const QString& failure() const { return failure_; }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  QString failure_;
};

// The functions `resolveAll(library, functions)` resolves from the first of
// `sonames` that opens, loaded once per call site; none when the library or
// one of them is missing (the reason in `failure`).
template <typename Functions, typename ResolveAll>
const Functions* loadRuntimeFunctions(std::initializer_list<const char*> sonames, ResolveAll resolveAll,
                                      QString* failure = nullptr) {
  static RuntimeLibrary library(sonames);
  static const std::optional<Functions> functions = [&]() -> std::optional<Functions> {
    Functions resolved;
    resolveAll(library, resolved);
    if (!library.isComplete()) return std::nullopt;
    return resolved;
  }();
  if (!functions && failure) *failure = library.failure();
  return functions ? &*functions : nullptr;
}

// Keeps the OpenGL drivers the process has loaded (Mesa's DRI driver and its
// GLX and EGL vendors) from being unloaded when the display closes at exit.
// The drivers keep allocations in their own globals; once unloaded those look
// lost to the address sanitizer's leak check, so only its builds do this.
void keepGraphicsDriversLoaded();

}  // namespace Orvanta

// In a source's anonymous namespace: `struct Type` with one pointer per
// function that LIST(X) names (X(name) for each), and
// `const Type* loader(QString* failure = nullptr)` that resolves them from
// `soname` once, as loadRuntimeFunctions does.
#define ORVANTA_RUNTIME_POINTER(name) decltype(&::name) name = nullptr;
#define ORVANTA_RUNTIME_RESOLVE(name) library.resolve(functions.name, #name);
#define ORVANTA_RUNTIME_FUNCTIONS(Type, loader, soname, LIST)                                               \
  struct Type {                                                                                             \
    LIST(ORVANTA_RUNTIME_POINTER)                                                                           \
  };                                                                                                        \
  const Type* loader(QString* failure = nullptr) {                                                          \
    return ::Orvanta::loadRuntimeFunctions<Type>(                                                           \
        {soname}, [](::Orvanta::RuntimeLibrary& library, Type& functions) { LIST(ORVANTA_RUNTIME_RESOLVE) }, \
        failure);                                                                                           \
  }
