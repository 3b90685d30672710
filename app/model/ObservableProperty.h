#pragma once
// The observable-property mechanism of the application's models.
//
// ORVANTA_OBSERVABLE(Type, name, setter) declares, inside a QObject, a
// Q_PROPERTY with its private storage name_, a getter, a setter (defined by
// the model) and its own NOTIFY signal nameChanged().
//
// A setter assigns through assignObserved(): the value is stored, the
// property's post-set action runs (persistence and side effects; it is given
// the previous value), and the signal is emitted afterwards, only when the
// new value differs from the old one. An equal assignment therefore stores
// silently but still runs the post-set action, so re-assigning a setting
// saves it again and repeats its side effects. A post-set action that
// assigns the same property again (a clamp) reaches a fixed point on that
// nested assignment, so observers only ever see the final value.
//
// Equality: numbers by ==, so NaN is never equal and assigning NaN is always
// a change; text by canonical equivalence; optionals, lists and records
// through their elements' or fields' equality.
//
// Thread: the owning model's, the main thread.
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "app/platform/text/TextEquivalence.h"

#define ORVANTA_OBSERVABLE(Type, name, setter)                      \
  Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed) \
                                                                    \
 public:                                                            \
  const Type& name() const { return name##_; }                      \
  void setter(Type value);                                          \
  Q_SIGNAL void name##Changed();                                    \
                                                                    \
 private:                                                           \
  Type name##_{};

// The setter of an ORVANTA_OBSERVABLE property without a post-set action.
#define ORVANTA_OBSERVED_SETTER(Class, Type, name, setter)                       \
  void Class::setter(Type value) {                                               \
    assignObserved(*this, name##_, std::move(value), &Class::name##Changed);     \
  }

namespace Orvanta {

template <typename T>
bool settingsEqual(const T& a, const T& b) {
  return a == b;
}

inline bool settingsEqual(const QString& a, const QString& b) { return canonicallyEquivalent(a, b); }
inline bool settingsEqual(const QStringList& a, const QStringList& b) { return canonicallyEquivalent(a, b); }

template <typename T>
bool settingsEqual(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return settingsEqual(*a, *b);
}

// Stores `value`, runs `postSet(previous)`, then emits `changed` when the
// value really changed.
template <typename Object, typename T, typename PostSet>
void assignObserved(Object& object, T& storage, T value, void (Object::*changed)(), PostSet&& postSet) {
  const bool equal = settingsEqual(storage, value);
  T previous = std::exchange(storage, std::move(value));
  std::forward<PostSet>(postSet)(std::as_const(previous));
  if (!equal) Q_EMIT(object.*changed)();
}

// A property without a post-set action.
template <typename Object, typename T>
void assignObserved(Object& object, T& storage, T value, void (Object::*changed)()) {
  assignObserved(object, storage, std::move(value), changed, [](const T&) {});
}

// Changes the storage in place. `mutate(storage)` returns false when it gave
// up part-way; the post-set action then does not run. Observers are told in
// either case, since the storage may have changed.
template <typename Object, typename T, typename Mutation, typename PostSet>
bool modifyObserved(Object& object, T& storage, void (Object::*changed)(), Mutation&& mutate, PostSet&& postSet) {
  const T previous = storage;
  const bool completed = std::forward<Mutation>(mutate)(storage);
  if (completed) std::forward<PostSet>(postSet)(previous);
  Q_EMIT(object.*changed)();
  return completed;
}

}  // namespace Orvanta
