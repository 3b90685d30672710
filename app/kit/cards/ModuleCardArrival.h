#pragma once
// A desktop card while the onboarding's module chooser is open: it tells
// the chooser where the card is, so that a chosen module's flight ends on
// it, keeps the card of an arriving module hidden and inert, and reveals it
// from the top down (0.72 s) when the flight lands. Outside the chooser the
// card is left as it is.
//
// Owner: the card (a child object). Thread: main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/common/DesktopModule.h"

class QVariantAnimation;

namespace Orvanta {

class DesktopOnboardingControlling;

class ModuleCardArrival final : public QObject {
  Q_OBJECT
 public:
  static constexpr int revealMs = 720;

  // Nothing when no onboarding controller was made yet.
  static void attach(QWidget& card, DesktopModule module);
  // `onboarding` must be a QObject: the card outlives it at exit, and its
  // events ask nothing of it once it is gone.
  ModuleCardArrival(QWidget& card, DesktopModule module, DesktopOnboardingControlling& onboarding);
  ~ModuleCardArrival() override;

  // Turns the reveal off (Reduce Motion); the system's setting by default.
  std::function<bool()> reducesMotion;

  // Tells the chooser where the card stands now. The card's own moves do it;
  // a scroll of its column moves no card, so the column calls it then.
  void report();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void reveal();

  QWidget& card_;
  DesktopModule module_;
  DesktopOnboardingControlling& onboarding_;
  QPointer<QObject> alive_;
  bool hidden_ = false;
  QPointer<QVariantAnimation> revealing_;
};

}  // namespace Orvanta
