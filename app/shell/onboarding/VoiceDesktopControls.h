#pragma once
// The voice desktop's small card while a voice orientation can run: the
// connection's state or the last error, and Retry Voice, Done, Modules, Use
// graphical setup and Stop Voice. It owns no state: everything comes from
// the onboarding controller and the realtime voice, and updates in place.
//
// Owner: the tour view (the voice desktop's strip). Thread: main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;

namespace Orvanta {

class DesktopOnboardingController;
class HoverButton;
class XAIRealtimeVoiceModel;

class VoiceDesktopControls final : public QWidget {
  Q_OBJECT
 public:
  explicit VoiceDesktopControls(DesktopOnboardingController& controller, QWidget* parent = nullptr);

  // The error, "Connecting…", the voice's own status, or nothing.
  QString statusText() const;
  bool showsRetry() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  // The status in the label, cut to two lines at the label's width.
  void fitStatus();

  DesktopOnboardingController& controller_;
  QPointer<XAIRealtimeVoiceModel> voice_;
  QLabel* status_ = nullptr;
  QString fullStatus_;
  HoverButton* retry_ = nullptr;
  HoverButton* stop_ = nullptr;
};

}  // namespace Orvanta
