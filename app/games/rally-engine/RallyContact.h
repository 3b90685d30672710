#pragma once
// Collision shapes of a buggy as oriented boxes, the separating-axis
// queries box against box and buggy against an alpine rock cluster, and the
// impact tracker that lets a contact sound once per touch.
//
// Plain values; the tracker belongs to its engine. Nothing fails.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta::Rally {

struct RallyContact {
  Vec3 normal;  // from the first box toward the second; from a buggy toward the rock
  Vec3 point;
  double depth = 0;

  struct Box {
    Vec3 center;
    Vec3 half;
    Matrix3 axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    Vec3 closestPoint(Vec3 p) const;
  };

  // A buggy's part boxes, held in place: a contact query per step builds
  // them without allocating. Room for a valid setup's chassis, rider, six
  // modules and eight wheels; what lies past that is left out.
  class Boxes {
   public:
    static constexpr std::size_t capacity = 16;
    void push(const Box& box) {
      if (count_ < capacity) items_[count_++] = box;
    }
    std::size_t size() const { return count_; }
    const Box& operator[](std::size_t index) const { return items_[index]; }
    const Box* begin() const { return items_.data(); }
    const Box* end() const { return items_.data() + count_; }

   private:
    std::array<Box, capacity> items_{};
    std::size_t count_ = 0;
  };

  static Box enclosingBox(const RallyBody& body, const RallySetup& setup);
  // Chassis, rider, protruding modules, wheels.
  static Boxes partBoxes(const RallyBody& body, const RallySetup& setup);
  static std::optional<RallyContact> between(const Box& a, const Box& b);
  static std::optional<RallyContact> rock(const RallyBody& body, const RallySetup& setup, std::int64_t id, double x,
                                          double z, double ground);

  // The unit rock: a six-sided cone, fixed for the program's lifetime.
  static const std::array<Vec3, 7>& rockVertices();
  static const std::array<std::array<int, 3>, 10>& rockTriangles();
  static const std::array<Vec3, 7>& rockNormals();
  static const std::array<Vec3, 12>& rockEdges();
};

// Whether a module's box (centre c, size s) reaches outside the chassis.
bool protrudes(const RallySetup& setup, Vec3 center, Vec3 size);

class RallyImpactContacts {
 public:
  enum class Kind { suspension, ground, wall, obstacle, vehicles };
  struct Key {
    Kind kind = Kind::ground;
    std::int64_t a = 0;
    std::int64_t b = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct State {
    double began = 0;
    double seen = 0;
    bool sounded = false;
  };
  static constexpr std::size_t capacity = 128;
  static constexpr double gap = 0.12;

  // True when this contact is a fresh touch faster than the threshold.
  bool registerContact(Key key, double speed, double threshold, double now);

  std::size_t size() const { return contacts_.size(); }
  bool contains(Key key) const { return find(key) != nullptr; }
  double pruneAt() const { return pruneAt_; }

 private:
  const std::pair<Key, State>* find(Key key) const;
  // Insertion order stands in for the dictionary's iteration, so eviction
  // ties break the same way on every machine.
  std::vector<std::pair<Key, State>> contacts_;
  double pruneAt_ = 0;
};

}  // namespace Orvanta::Rally
