#pragma once
// A translator that names the reverb by another name, to show which texts
// pass through the string localization.
#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <string_view>

namespace OrvantaTest {

class ReverbTranslator final : public QTranslator {
 public:
  explicit ReverbTranslator(QString name) : name_(std::move(name)) { QCoreApplication::installTranslator(this); }
  ~ReverbTranslator() override { QCoreApplication::removeTranslator(this); }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (std::string_view(context) == "SynthPedalKind" && std::string_view(source) == "Reverb") return name_;
    return {};
  }

 private:
  QString name_;
};

}  // namespace OrvantaTest
