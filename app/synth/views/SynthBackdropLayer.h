#pragma once
// The moving layer behind the expanded and full-desktop synthesizer: the
// generated visualizer or the fluid backdrop, as the sound, the chosen mode
// and (for the expanded view) the desktop's wallpapers decide; nothing
// while the studio is shown. The chosen view is made when first needed and
// replaced only when the choice changes; hidden from assistive technology.
// Also the card's rounded fill.
//
// Owner: the view it lies behind (it fills its parent). Thread: main thread.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace Orvanta {

class AppModel;
class SynthesizerService;

enum class SynthBackdropKind { none, generated, fluid };


class SynthBackdropLayer final : public QWidget {
  Q_OBJECT
 public:
  enum class Host { expanded, fullDesktop };

  SynthBackdropLayer(AppModel& model, SynthesizerService& synthesizer, Host host, QWidget* parent);

  SynthBackdropKind kind() const { return kind_; }
  QWidget* content() const { return content_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void refresh();
  void refreshAppearance();

  AppModel& model_;
  SynthesizerService& synthesizer_;
  const Host host_;
  SynthBackdropKind kind_ = SynthBackdropKind::none;
  QPointer<QWidget> content_;
};

// Which backdrop a host shows for the model's and the service's state.
SynthBackdropKind synthBackdropKind(const AppModel& model, const SynthesizerService& synthesizer,
                                    SynthBackdropLayer::Host host);

// A rounded, optionally bordered fill behind a card; it fills its parent.
class SynthCardFill final : public QWidget {
 public:
  explicit SynthCardFill(QWidget* parent);
  void setFill(std::optional<QColor> fill, std::optional<QColor> border);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> fill_;
  std::optional<QColor> border_;
  QImage face_;  // the card as drawn; null when it must be drawn again
};

}  // namespace Orvanta
