#pragma once
// The eight lowest-scoring landing sites, best first; an equal score goes
// after those already kept, so scan order breaks ties. Allocates once.
#include <algorithm>
#include <vector>

#include "app/games/moon-lander/flight/LunarLanderGuidance.h"

namespace Orvanta {

class LanderBestSites {
 public:
  static constexpr std::size_t kept = 8;

  LanderBestSites() {
    sites_.reserve(kept + 1);
    scores_.reserve(kept + 1);
  }

  void offer(const LunarLandingSite& site, double score) {
    if (scores_.size() == kept && score >= scores_.back()) return;
    const auto at = std::upper_bound(scores_.begin(), scores_.end(), score) - scores_.begin();
    scores_.insert(scores_.begin() + at, score);
    sites_.insert(sites_.begin() + at, site);
    if (scores_.size() > kept) {
      scores_.pop_back();
      sites_.pop_back();
    }
  }

  std::vector<LunarLandingSite> take() && { return std::move(sites_); }

 private:
  std::vector<LunarLandingSite> sites_;
  std::vector<double> scores_;
};

}  // namespace Orvanta
