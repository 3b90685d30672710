// Filled drafts of a real form, checked with qpdf and pdftotext: the values
// and half-point /DA sizes are in the copy, the original is unchanged, and
// a signed form is refused before anything is written.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>

#include "TestPaths.h"
#include "app/info/documents/DocumentDraftWriter.h"
#include "app/info/documents/DocumentExtractor.h"

// Poppler's text boxes look up their font through fontconfig and keep the
// pattern (Poppler 22.12's GlobalParams), once per box; the quick stack
// names only fontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Waits for the program, up to a minute, and returns its standard output; error output is not
// included. Arguments go straight to the program without a shell, so paths need no quoting.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60'000);
  if (exitCode != nullptr) *exitCode = process.exitCode();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Googletest builds a new fixture for each test, so every test gets its own folder and facts, and
// a draft written by one cannot show up in another's listing. The folder is removed with the
// fixture.
class DocumentDraftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fact.id = QUuid::createUuid();
    fact.label = QStringLiteral("Name");
    fact.value = QStringLiteral("Ada Lovelace");
    street.id = QUuid::createUuid();
    street.label = QStringLiteral("Street");
    street.value = QStringLiteral("12 Marylebone High Street");
    // A run of this test inside another's namespace uses the fixtures it made.
    fixtures = qEnvironmentVariable("ORVANTA_TEST_DRAFT_FIXTURES", folder.path());
    // The facts are set before this return because a run on borrowed fixtures needs them as well.
    if (fixtures != folder.path()) return;
    int made = 1;
    run(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/info/documents/fixtures/make_document_fixtures.py"),
         folder.path()},
        &made);
    // A failed generator skips the test on a developer's machine. With CI set to true the skip is
    // passed over and the assertion below fails instead, so the suite cannot go quiet there.
    if (made != 0 && qEnvironmentVariable("CI") != u"true") GTEST_SKIP() << "the fixture modules are missing";
    ASSERT_EQ(made, 0);
  }
  // An empty name gives the fixture folder itself, which folderEntries relies on.
  fs::path at(const char* name) const { return fs::path(fixtures.toStdString()) / name; }
  // Takes the page and box from the field itself and links the answer by fact id, so a test fills
  // exactly what the extractor found.
  DocumentFill fillFor(const DocumentField& field, const DocumentFact& answer) const {
    return {QUuid::createUuid(), field.id, field.label, answer.id, field.page, field.x, field.y, field.width,
            field.height};
  }
  // The first free-text annotation's dictionary, as qpdf reads the file.
  static QJsonObject freeTextAnnotation(const fs::path& file) {
    // In qpdf's JSON the "qpdf" key holds a pair: a header, then the map of objects, hence index
    // 1. Streams keep their dictionary under another key than "value" and so read as empty here.
    // Output that does not parse also ends in an empty object, which the caller has to check for.
    const QString json = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QString::fromStdString(file.string())});
    const QJsonObject objects = QJsonDocument::fromJson(json.toUtf8()).object().value(u"qpdf"_qs).toArray().at(1)
                                    .toObject();
    for (const QJsonValue& entry : objects) {
      const QJsonObject value = entry.toObject().value(u"value"_qs).toObject();
      if (value.value(u"/Subtype"_qs).toString() == u"/FreeText") return value;
    }
    return {};
  }
  // Lists bare names, dot files included, so that a leftover temporary file shows up.
  std::vector<fs::path> folderEntries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(at(""))) entries.push_back(entry.path().filename());
    return entries;
  }

  QTemporaryDir folder;
  // The folder that is really read and written. It is normally the path of the temporary folder
  // above, but in the nested run it is the outer test's folder.
  QString fixtures;
  DocumentFact fact;
  DocumentFact street;
};

TEST_F(DocumentDraftTest, FillsTheFieldsOfACopyWithFittedSizes) {
  auto extraction = extractVerifiedDocument(at("form-unsigned.pdf"), u"form-unsigned.pdf"_qs, {});
  ASSERT_TRUE(extraction) << extraction.error().text.toStdString();
  ASSERT_EQ(extraction->fields.size(), 2u);
  // Kept from before the drawing and compared with a fresh hash of the file at the end, to show
  // that the original's bytes did not change.
  const QString originalDigest = extraction->sourceDigest;
  // A street that fits the 100-point field only at a half-point size.
  for (const char* candidate : {"12 Marylebone High St", "12 Marylebone High", "12 Marylebone Hi", "1 Marylebone Road",
                                "12 Marylebone High Street", "2 Baker Street West"}) {
    // Widths depend on the font the machine has, so the test looks for a suitable street instead
    // of naming one. A candidate that fits at no size is passed over.
    const auto size = fittingFormFontSize(QString::fromUtf8(candidate), QSizeF(100, 16), false);
    if (size && *size != std::floor(*size)) {
      street.value = QString::fromUtf8(candidate);
      break;
    }
  }
  const auto streetSize = fittingFormFontSize(street.value, QSizeF(100, 16), false);
  // If no candidate had a half-point size, street still holds the value from SetUp. That value is
  // itself a candidate, so this assertion stops the test.
  ASSERT_TRUE(streetSize && *streetSize != std::floor(*streetSize)) << street.value.toStdString();
  const fs::path draft = at("Draft-1.pdf");
  auto written = drawFilledDraft(draft, at("form-unsigned.pdf"),
                                 {fillFor(extraction->fields[0], fact), fillFor(extraction->fields[1], street)},
                                 {fact, street}, *extraction);
  ASSERT_TRUE(written) << written.error().text.toStdString();

  int checked = 1;
  run(QStringLiteral("qpdf"), {QStringLiteral("--check"), QString::fromStdString(draft.string())}, &checked);
  EXPECT_EQ(checked, 0);
  const QString json = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QString::fromStdString(draft.string())});
  EXPECT_TRUE(json.contains(u"Ada Lovelace"_qs));
  EXPECT_TRUE(json.contains(u"/Helv 12 Tf 0 g"_qs));
  // The size is formatted with one decimal, 9.5 for example, while the whole size above is
  // expected as plain 12. A whole street size would be searched for as 9.0 and missed, which is
  // why a half is needed.
  EXPECT_TRUE(json.contains(QStringLiteral("/Helv %1 Tf 0 g").arg(*streetSize, 0, 'f', 1))) << json.toStdString();
  EXPECT_TRUE(json.contains(street.value));
  // The JSON shows the stored values; pdftotext shows what can be read on the page, so a value
  // without a visible appearance would be caught here. The dash sends the text to standard output,
  // which run returns.
  const QString text = run(QStringLiteral("pdftotext"), {QString::fromStdString(draft.string()), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(u"Ada Lovelace"_qs)) << text.toStdString();
  EXPECT_EQ(*documentSHA256Hex(at("form-unsigned.pdf")), originalDigest);
  for (const fs::path& entry : folderEntries()) EXPECT_NE(entry.string().front(), '.') << entry;  // no temporaries
}

TEST_F(DocumentDraftTest, AnImageFormBecomesAOnePagePDFWithItsTextBoxes) {
  auto extraction = extractVerifiedDocument(at("scan.png"), u"scan.png"_qs, {});
  ASSERT_TRUE(extraction) << extraction.error().text.toStdString();
  ASSERT_TRUE(extraction->canFill);
  const fs::path draft = at("Draft-4.pdf");
  // No field id makes this an overlay. Its numbers are fractions of the page: on 1,200 by 500
  // points, x 0.05 is 60, y 0.8 is 400, and the box is 720 wide and 75 high.
  const DocumentFill box{QUuid::createUuid(), std::nullopt, u"Name"_qs, fact.id, 1, 0.05, 0.8, 0.6, 0.15};
  auto written = drawFilledDraft(draft, at("scan.png"), {box}, {fact}, *extraction);
  ASSERT_TRUE(written) << written.error().text.toStdString();
  int checked = 1;
  run(QStringLiteral("qpdf"), {QStringLiteral("--check"), QString::fromStdString(draft.string())}, &checked);
  EXPECT_EQ(checked, 0);
  // One pixel to one point: the 1,200 × 500 scan.
  const QString info = run(QStringLiteral("pdfinfo"), {QString::fromStdString(draft.string())});
  // The line break in the pattern keeps a count such as 10 from passing as 1.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral(R"(Pages:\s+1\n)")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral(R"(Page size:\s+1200 x 500 pts)")))) << info.toStdString();
  const QString text = run(QStringLiteral("pdftotext"), {QString::fromStdString(draft.string()), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(u"Ada Lovelace"_qs)) << text.toStdString();
  for (const fs::path& entry : folderEntries()) EXPECT_NE(entry.string().front(), '.') << entry;
  // The box shows only its value: no background colour and a border of width 0.
  const QJsonObject drawn = freeTextAnnotation(draft);
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_FALSE(drawn.contains(u"/C"_qs)) << QJsonDocument(drawn).toJson().toStdString();
  // A width in the border style takes precedence; otherwise it is the third number of the border
  // array. A missing width reads as 1, the PDF default, so leaving the border out fails the check.
  const double border = drawn.contains(u"/BS"_qs) ? drawn.value(u"/BS"_qs).toObject().value(u"/W"_qs).toDouble(1)
                                                  : drawn.value(u"/Border"_qs).toArray().at(2).toDouble(1);
  EXPECT_EQ(border, 0.0) << QJsonDocument(drawn).toJson().toStdString();

  // A file of several frames makes no page, even with a fillable reading.
  DocumentExtraction unchecked = *extraction;
  // The reading belongs to the scan, so its digest would not match the TIFF and the refusal would
  // be about a changed original. With the digest cleared, the frame check is the one that answers.
  unchecked.sourceDigest.clear();
  auto refused = drawFilledDraft(at("Draft-5.pdf"), at("two-frames.tiff"), {box}, {fact}, unchecked);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            QStringLiteral("For multi-page or animated images, export a PDF containing all pages before filling."));
  EXPECT_FALSE(fs::exists(at("Draft-5.pdf")));
}

TEST_F(DocumentDraftTest, RefusalsWriteNothing) {
  auto signedForm = extractVerifiedDocument(at("form.pdf"), u"form.pdf"_qs, {});
  ASSERT_TRUE(signedForm);
  // Taken after the fixtures exist, so each later comparison shows whether a refusal left a draft
  // or a temporary file behind.
  const auto before = folderEntries();
  auto refused = drawFilledDraft(at("Draft-2.pdf"), at("form.pdf"), {fillFor(signedForm->fields[0], fact)}, {fact},
                                 *signedForm);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            QStringLiteral("This PDF contains a signature field. Use an unsigned copy or fill it in your PDF editor."));
  EXPECT_EQ(folderEntries(), before);

  auto extraction = *extractVerifiedDocument(at("form-unsigned.pdf"), u"form-unsigned.pdf"_qs, {});
  DocumentExtraction changed = extraction;
  // Has the length of a SHA-256 in hex, so it is refused for not matching the file and not for its
  // shape.
  changed.sourceDigest = QString(64, u'0');
  DocumentFact essay = fact;
  essay.value = QString(400, u'w');
  // Each case pairs an extraction with an answer so that just one of them is at fault; the draft
  // name can be reused because no case may create it.
  struct Case {
    DocumentExtraction extraction;
    DocumentFact answer;
    QString error;
  };
  const std::vector<Case> cases{
      {changed, fact, QStringLiteral("The original changed after review. Prepare a new filling request.")},
      {extraction, essay,
       QStringLiteral("A value does not fit legibly in its form field. Enlarge the overlay or use a PDF editor; the "
                      "original has not been changed.")},
  };
  for (const Case& c : cases) {
    auto result = drawFilledDraft(at("Draft-3.pdf"), at("form-unsigned.pdf"),
                                  {fillFor(c.extraction.fields[0], c.answer)}, {c.answer}, c.extraction);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, c.error);
    EXPECT_EQ(folderEntries(), before);
  }
  // A short value in a roomy box gets 12 points and does not grow to fill it. A value that fits at
  // no allowed size gives no result, which drawFilledDraft reports as the legibility error above.
  EXPECT_EQ(fittingFormFontSize(u"Ada"_qs, QSizeF(300, 20), false), 12.0);
  EXPECT_EQ(fittingFormFontSize(QString(400, u'w'), QSizeF(100, 16), false), std::nullopt);
}

// A machine without Liberation Sans: the test runs itself again in a mount
// namespace where that folder is empty, and the values are measured in the
// sans fontconfig finds instead.
// A multi-line box lays a value out in its width: a word wider than the box
// breaks across lines, so only the box's height can refuse it.
TEST(DocumentDraftFitTest, AMultiLineBoxBreaksAWordWiderThanItself) {
  // Sixty characters without a space, so there is no place to wrap and only a break inside the
  // word can make it fit. The three letter groups differ in width, so lines cannot be cut by
  // counting characters.
  const QString token = QString(20, u'a') + QString(20, u'0') + QString(20, u'M');
  const auto broken = fittingFormFontSize(token, QSizeF(100, 60), true);
  ASSERT_TRUE(broken.has_value()) << "a 60-character token fits some size when broken";
  EXPECT_LT(*broken, 12.0);  // at 12 points it takes more lines than the box holds
  EXPECT_EQ(fittingFormFontSize(token, QSizeF(100, 60), false), std::nullopt);  // one line never holds it
  EXPECT_EQ(fittingFormFontSize(token, QSizeF(100, 12), true), std::nullopt);   // nor one line's height
  // Words that fit still wrap at their spaces.
  EXPECT_EQ(fittingFormFontSize(u"Ada Lovelace, 12 St James's Square"_qs, QSizeF(100, 60), true), 12.0);
}

// Runs in two roles. The outer run starts this same program again with the Liberation folder
// covered; the environment variable sends that inner run into the first branch, where the real
// checks are.
TEST_F(DocumentDraftTest, MeasuresWithTheSansFontconfigFindsWithoutLiberation) {
  const char* hidden = "/usr/share/fonts/truetype/liberation2";
  if (qEnvironmentVariableIsSet("ORVANTA_TEST_WITHOUT_LIBERATION")) {
    // Shows that the mount took effect. Otherwise the inner run would measure with Liberation and
    // pass without testing the fallback.
    ASSERT_FALSE(fs::exists(fs::path(hidden) / "LiberationSans-Regular.ttf"));
    auto extraction = extractVerifiedDocument(at("form-unsigned.pdf"), u"form-unsigned.pdf"_qs, {});
    ASSERT_TRUE(extraction) << extraction.error().text.toStdString();
    // Only asks for some size, since the exact one depends on the font found instead.
    EXPECT_TRUE(fittingFormFontSize(u"Ada"_qs, QSizeF(300, 20), false).has_value());
    auto written = drawFilledDraft(at("Draft-6.pdf"), at("form-unsigned.pdf"), {fillFor(extraction->fields[0], fact)},
                                   {fact}, *extraction);
    ASSERT_TRUE(written) << written.error().text.toStdString();
    return;
  }
  if (!fs::exists(hidden)) GTEST_SKIP() << "Liberation is not installed: the other cases measure without it";
  int works = 1;
  // Tries the namespaces on a harmless command first. The options map the user to root and give a
  // private mount table, which lets the inner run mount without real privileges and leaves the
  // machine's own font folder untouched.
  run(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}, &works);
  if (works != 0) GTEST_SKIP() << "no user namespaces here";
  QProcess child;
  // Setting a process environment replaces the inherited one entirely, so it starts from a copy of
  // the system's.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORVANTA_TEST_WITHOUT_LIBERATION"), QStringLiteral("1"));
  // Spares the inner run from making the fixtures again; its draft therefore lands in this test's
  // folder and is removed with it.
  environment.insert(QStringLiteral("ORVANTA_TEST_DRAFT_FIXTURES"), fixtures);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The word after the script becomes $0, so the font folder is $1, the program $2 and the filter
  // $3. The test starts only if the mount succeeded, and exec makes its exit code the child's. The
  // filter spells out this test's name and must change with it.
  child.start(QStringLiteral("unshare"),
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs none \"$1\" && exec \"$2\" --gtest_filter=\"$3\""), QStringLiteral("sh"),
               QString::fromLatin1(hidden), QCoreApplication::applicationFilePath(),
               QStringLiteral("DocumentDraftTest.MeasuresWithTheSansFontconfigFindsWithoutLiberation")});
  ASSERT_TRUE(child.waitForFinished(120'000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // Googletest also exits with 0 when the filter matches nothing or the test is skipped, so the
  // count of one passed test is needed as well.
  EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_qs)) << output.toStdString();
}

}  // namespace
}  // namespace Orvanta
