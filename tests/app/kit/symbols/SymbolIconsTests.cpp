// The kit's symbols: every name the program's views ask for is in the one
// table, and each draws from the icon font or a painter of ours, in the
// caller's tint, never a stand-in.
#include <QDirIterator>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "app/kit/symbols/SymbolIcons.h"

using namespace Orvanta;

namespace {

// The symbol names written in the application's sources: quoted names of
// the symbols' shape in the files that draw symbols, where the line names a
// symbol or an icon, the name is dotted, or it follows a title or an enum
// value in a table row ("Curl", "hurricane"). The kit's own table is left
// out, since it is what is checked.
QMap<QString, QString> symbolNamesInSources() {
  static const QString shape = QStringLiteral(R"re([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)re");
  static const QRegularExpression dotted(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
  static const QRegularExpression anyName(QStringLiteral("\"(%1)\"").arg(shape));
  static const QRegularExpression paired(
      QStringLiteral(R"re((?:"[A-Z][^"]*"\)?,\s*|::\w+,\s*)(?:QStringLiteral\()?"(%1)")re").arg(shape));
  static const QRegularExpression context(QStringLiteral("ymbol|Icon|systemName"));
  // File names, libraries, bus names, journal and queue names.
  static const QRegularExpression notSymbol(QStringLiteral(
      R"re(\.(json|so|md|txt|com|mcpb|png|corrupt|lock)(\.|$)|^(orvanta|org|lib|io|com|kestrelwood)\.)re"));
  // Names of another kind on lines that mention symbols: properties, object
  // names, a platform, queue names.
  static const QSet<QString> others{QStringLiteral("symbol"),        QStringLiteral("tint"),
                                    QStringLiteral("xcb"),           QStringLiteral("session.active"),
                                    QStringLiteral("settings.save"), QStringLiteral("starter.empty")};
  QMap<QString, QString> found;
  const QString root = QStringLiteral(ORVANTA_SOURCE_DIR "/app");
  QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    if (path.contains(QStringLiteral("/app/kit/symbols/SymbolIcons."))) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    if (!text.contains(QStringLiteral("ymbol"))) continue;
    const QString relative = path.mid(root.size() - 3);
    for (const QString& line : text.split(u'\n')) {
      QStringList names;
      for (const auto* pattern : {&dotted, &paired}) {
        for (const auto& match : pattern->globalMatch(line)) names << match.captured(1);
      }
      if (context.match(line).hasMatch()) {
        for (const auto& match : anyName.globalMatch(line)) names << match.captured(1);
      }
      for (const QString& name : names) {
        if (!notSymbol.match(name).hasMatch() && !others.contains(name)) found.insert(name, relative);
      }
    }
  }
  return found;
}

QImage drawn(const QString& name, const QColor& tint, int size = 24, QFont::Weight weight = QFont::Normal) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawSymbol(painter, name, QRectF(image.rect()), tint, weight);
  painter.end();
  return image;
}

// Pixels with any ink, their cover summed (255 a whole pixel), and whether
// every one of them is the tint's colour.
struct Ink {
  int pixels = 0;
  int cover = 0;
  bool tintOnly = true;
};

Ink inkOf(const QImage& image, const QColor& tint) {
  Ink ink;
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < straight.height(); ++y) {
    for (int x = 0; x < straight.width(); ++x) {
      const QColor pixel = straight.pixelColor(x, y);
      if (pixel.alpha() == 0) continue;
      ++ink.pixels;
      ink.cover += pixel.alpha();
      // Antialiased edges keep the colour; only the cover varies.
      if (pixel.alpha() > 128 && (std::abs(pixel.red() - tint.red()) > 8 || std::abs(pixel.green() - tint.green()) > 8 ||
                                  std::abs(pixel.blue() - tint.blue()) > 8)) {
        ink.tintOnly = false;
      }
    }
  }
  return ink;
}

// Run in a child without the font: what the kit then reports and draws.
TEST(SymbolIconsWithoutTheFont, Child) {
  if (qEnvironmentVariableIsEmpty("ORVANTA_SYMBOLS_CHILD")) GTEST_SKIP() << "run by the test below";
  EXPECT_FALSE(loadSymbolFont());
  EXPECT_FALSE(loadSymbolFont());
  std::printf("problem: %s\n", qPrintable(symbolFontProblem()));
  EXPECT_EQ(inkOf(drawn(QStringLiteral("folder"), Qt::black), Qt::black).pixels, 0);
}

TEST(SymbolIconsWithoutTheFont, TheLogSaysSoOnceAndNothingStandsIn) {
  // No data folder holds the font and fontconfig knows no font at all.
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  QFile config(empty.filePath(QStringLiteral("fonts.conf")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("<?xml version=\"1.0\"?><fontconfig></fontconfig>\n");
  config.close();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORVANTA_SYMBOLS_CHILD"), QStringLiteral("1"));
  environment.insert(QStringLiteral("XDG_DATA_DIRS"), empty.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), empty.path());
  environment.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SymbolIconsWithoutTheFont.Child")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  const QString sentence = QStringLiteral("fonts-material-design-icons-iconfont");
  EXPECT_TRUE(output.contains(QStringLiteral("problem: The icon font is not installed"))) << output.toStdString();
  // Once in the log, once printed by the child.
  EXPECT_EQ(output.count(sentence), 2) << output.toStdString();
}

class SymbolIconsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(loadSymbolFont()) << symbolFontProblem().toStdString(); }
};

TEST_F(SymbolIconsTest, EveryNameTheSourcesAskForIsInTheTable) {
  const auto names = symbolNamesInSources();
  // The scan finds the names the views are known to show, so a scan that
  // silently stopped matching would fail here too.
  for (const char* known : {"tornado", "hurricane", "dice", "line.diagonal", "paintpalette.fill", "scope", "airplane",
                            "brain", "pin.slash", "key.slash", "speaker.wave.3.fill", "doc.on.clipboard",
                            "backward.end.fill", "cursorarrow", "wrench.and.screwdriver", "folder"}) {
    EXPECT_TRUE(names.contains(QString::fromLatin1(known))) << known;
  }
  for (auto named = names.cbegin(); named != names.cend(); ++named) {
    EXPECT_TRUE(isKnownSymbol(named.key())) << named.key().toStdString() << " in " << named.value().toStdString();
  }
}

TEST_F(SymbolIconsTest, EachSymbolDrawsInTheTintAloneOnLightAndDarkGrounds) {
  const QStringList areas = symbolNamesDrawnByAreas();
  for (const QString& name : symbolNames()) {
    if (areas.contains(name)) continue;
    for (const QColor& tint : {QColor(Qt::black), QColor(Qt::white), QColor(10, 132, 255)}) {
      const Ink ink = inkOf(drawn(name, tint), tint);
      // Something to see: the thinnest, a minus, inks some 28 pixels.
      EXPECT_GT(ink.pixels, 20) << name.toStdString();
      EXPECT_TRUE(ink.tintOnly) << name.toStdString();
    }
  }
}

TEST_F(SymbolIconsTest, FontSymbolsAreGlyphsOfTheSetAndPaintersDrawTheirOwn) {
  const QStringList painters = symbolNamesDrawnByPainters();
  const QStringList areas = symbolNamesDrawnByAreas();
  for (const QString& name : symbolNames()) {
    if (!painters.contains(name) && !areas.contains(name)) {
      EXPECT_GE(symbolCodePoint(name), 0xe000u) << name.toStdString() << ": the set's private-use code points";
    }
  }
  // A painter of ours that fell back to its base glyph would look like it.
  const std::pair<const char*, const char*> unlike[] = {
      {"pin.slash", "pin"},
      {"arrow.left.and.right", "arrow.up.and.down"},
      {"rectangle.split.2x1", "rectangle.lefthalf.filled"},
      {"arrow.up.left.and.arrow.down.right.circle", "arrow.up.left.and.arrow.down.right"},
      {"bolt.shield", "shield"},
      {"waveform.badge.minus", "waveform"},
      {"playpause.fill", "play.fill"},
      {"speaker.wave.3.fill", "speaker.wave.2.fill"},
      {"cursorarrow", "arrow.up.left"},
      {"sparkle", "sparkles"},
      {"ellipsis.circle", "ellipsis"},
  };
  for (const auto& [ours, other] : unlike) {
    EXPECT_NE(drawn(QString::fromLatin1(ours), Qt::black), drawn(QString::fromLatin1(other), Qt::black)) << ours;
  }
}

// The one star: its middle and four tips inked, the corners between its
// points clear, and the same seen in a mirror either way.
TEST_F(SymbolIconsTest, TheSparkleIsOneStarOfFourPoints) {
  const QImage star = drawn(QStringLiteral("sparkle"), Qt::black, 48).convertToFormat(QImage::Format_ARGB32);
  const auto inked = [&](int x, int y) { return qAlpha(star.pixel(x, y)) > 128; };
  EXPECT_TRUE(inked(24, 24));
  for (const QPoint tip : {QPoint(24, 9), QPoint(38, 24), QPoint(24, 39), QPoint(10, 24)})
    EXPECT_TRUE(inked(tip.x(), tip.y())) << tip.x() << "," << tip.y();
  int cornerInk = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 14; ++x) {
      cornerInk += qAlpha(star.pixel(x, y)) + qAlpha(star.pixel(47 - x, y)) + qAlpha(star.pixel(x, 47 - y)) +
                   qAlpha(star.pixel(47 - x, 47 - y));
    }
  }
  EXPECT_EQ(cornerInk, 0);
  // Within the antialiasing's rounding.
  for (const QImage& mirror : {star.mirrored(true, false), star.mirrored(false, true)}) {
    int most = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) most = std::max(most, std::abs(qAlpha(mirror.pixel(x, y)) - qAlpha(star.pixel(x, y))));
    }
    EXPECT_LE(most, 8);
  }
}

TEST_F(SymbolIconsTest, PlainNamesTakeTheOutlinedFormAndFillNamesTheFilled) {
  for (const auto& [plain, filled] : {std::pair{"trash", "trash.fill"}, std::pair{"bell", "bell.fill"},
                                      std::pair{"mic", "mic.fill"}, std::pair{"cloud", "cloud.fill"},
                                      std::pair{"checkmark.circle", "checkmark.circle.fill"},
                                      std::pair{"pause.circle", "pause.circle.fill"}}) {
    const int outlined = inkOf(drawn(QString::fromLatin1(plain), Qt::black), Qt::black).cover;
    const int solid = inkOf(drawn(QString::fromLatin1(filled), Qt::black), Qt::black).cover;
    EXPECT_LT(outlined, solid) << plain;
  }
}

TEST_F(SymbolIconsTest, TheFourLevelSymbolsDifferAndAHeavierWeightInksMoreEvenly) {
  const QStringList levels{QStringLiteral("speaker.slash.fill"), QStringLiteral("speaker.wave.1.fill"),
                           QStringLiteral("speaker.wave.2.fill"), QStringLiteral("speaker.wave.3.fill")};
  QSet<QByteArray> pictures;
  for (const QString& level : levels) {
    const QImage image = drawn(level, Qt::black);
    pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  EXPECT_EQ(pictures.size(), levels.size());
  const int normal = inkOf(drawn(QStringLiteral("magnifyingglass"), Qt::black, 16), Qt::black).cover;
  const int semibold = inkOf(drawn(QStringLiteral("magnifyingglass"), Qt::black, 16, QFont::DemiBold), Qt::black).cover;
  EXPECT_GT(semibold, normal);
  // The thickening is one fill with the glyph: a translucent tint stays
  // even, never darker where the two would overlap.
  const QColor half(0, 0, 0, 128);
  for (const auto weight : {QFont::Normal, QFont::Bold}) {
    const QImage image = drawn(QStringLiteral("trash"), half, 14, weight).convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) most = std::max(most, qAlpha(image.pixel(x, y)));
    }
    EXPECT_LE(most, 129) << weight;
  }
}

TEST_F(SymbolIconsTest, AnUnknownNameDrawsNothingAndTheSetsNamesRefuseAnAreasPainter) {
  EXPECT_EQ(inkOf(drawn(QStringLiteral("no.such.symbol"), Qt::black), Qt::black).pixels, 0);
  EXPECT_EQ(inkOf(symbolIcon(QStringLiteral("no.such.symbol"), Qt::black).pixmap(16, 16).toImage(), Qt::black).pixels,
            0);
  const QImage before = drawn(QStringLiteral("folder"), Qt::black);
  registerSymbolPainter(QStringLiteral("folder"), [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.fillRect(bounds, tint);
  });
  EXPECT_EQ(drawn(QStringLiteral("folder"), Qt::black), before);
  // An area's name takes its painter.
  const QString area = symbolNamesDrawnByAreas().value(0);
  ASSERT_FALSE(area.isEmpty());
  registerSymbolPainter(area, [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.fillRect(bounds, tint);
  });
  EXPECT_EQ(inkOf(drawn(area, Qt::black), Qt::black).pixels, 24 * 24);
}

}  // namespace
