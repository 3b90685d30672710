#pragma once
// The sound picker: a borderless button naming the sound, with a down
// chevron, that opens the menu of the factory presets by category, the drum
// kit and the 22 instruments. The menu is built once and never changes;
// while it is open the button's look holds still and only the latest update
// waits, to be applied when it closes.
//
// Owner: the embedding view. Thread: main thread. A choice the service
// refuses changes nothing and says nothing.
#include <QColor>
#include <QToolButton>

#include <optional>

class QMenu;

namespace Orvanta {

class SynthesizerService;

// The button's title: "Drum Kit" (or the microphone's) for such a track,
// else the first factory preset matching the sound, else "Generated <seed>
// · <structure>" for a designed sound with a source, else the instrument.
QString synthPresetTitle(const SynthesizerService& synthesizer);

class SynthPresetButton : public QToolButton {
  Q_OBJECT
 public:
  static inline const QStringList categories{"Pads", "Bass", "Plucks", "Keys", "Poly & Leads", "Acoustic",
                                             "Atmospheres"};

  struct Appearance {
    QString title;
    QColor ink = Qt::white;
    bool dark = true;
    double fontSize = 11;
    bool enabled = true;
    friend bool operator==(const Appearance&, const Appearance&) = default;
  };

  explicit SynthPresetButton(SynthesizerService& synthesizer, QWidget* parent = nullptr);

  // Applied now, or kept (the latest only) until the menu closes.
  void updateAppearance(Appearance appearance);
  const Appearance& appearance() const { return applied_; }
  bool isTrackingPresets() const { return tracking_; }
  QMenu* presetMenu() const { return menu_; }
  QColor tint() const { return tint_; }

  void showPresets();
  void selectPreset(const QString& id);
  void selectDrums();
  void selectInstrument(const QString& rawValue);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void buildMenu();
  void apply(const Appearance& appearance);
  void refreshTint();
  void setTint(const QColor& tint);

  SynthesizerService& synthesizer_;
  QMenu* menu_;
  bool tracking_ = false;
  std::optional<Appearance> deferred_;
  Appearance applied_;
  bool appearanceApplied_ = false;
  QColor restingInk_ = Qt::white;
  QColor hoverInk_ = Qt::white;
  QColor tint_ = Qt::white;
};

}  // namespace Orvanta
