/*
 * Hands out one never-deleted instance and announces each new answer, so listeners can ask again.
 */
#include "app/kit/windows/WindowCoverage.h"

namespace Orvanta {

WindowCoverage& WindowCoverage::shared() {
  static WindowCoverage* const instance = new WindowCoverage;
  return *instance;
}

void WindowCoverage::setAnswer(Answer answer) {
  answer_ = std::move(answer);
  emit changed();
}

}  // namespace Orvanta
