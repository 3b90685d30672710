// The workspace listing, the generated-image store and the attachment
// records made from workspace files.
#include <unistd.h>

#include <QByteArray>

#include "WorkspaceFixture.h"

namespace OrvantaTest {
namespace {

using Kind = Orvanta::AIWorkspaceError::Kind;
using Orvanta::AIChatAttachment;

// The 8-byte PNG signature followed by the length and name of the IHDR chunk. No pixel data
// follows in these samples, so a format has to be recognised from the leading bytes alone.
const QByteArray pngHeader = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
const QByteArray jpegHeader = QByteArray::fromHex("FFD8FFE000104A464946000101");
// The explicit lengths here and for the GIF are needed because both literals contain zero bytes.
// Without the 16, QByteArray would stop at the first zero and keep only "RIFF$", losing the WEBP
// tag at offset 8.
const QByteArray webpHeader = QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16);
const QByteArray gifHeader = QByteArray("GIF89a\x01\x00\x01\x00", 10);

class ListingTests : public WorkspaceFixture {
 protected:
  // A failed listing comes back as a "failed: " string rather than an empty one, so a comparison
  // with the expected text also shows the reason.
  QString listing() { return outcome(service_->workspaceListing()); }
};

TEST_F(ListingTests, EmptyWorkspaces) {
  // Nothing has been prepared yet, so a missing Projects folder must read as an empty one and not
  // as an error.
  EXPECT_EQ(listing(), QStringLiteral("Projects/ (empty)"));
  // Images alone are not listed while there is no Projects folder.
  writeText(root_ / "Generated Images" / "Sunset.png", "png");
  EXPECT_EQ(listing(), QStringLiteral("Projects/ (empty)"));
  // Preparing creates the Projects folder, and from then on the image counts. The "(empty)" line
  // disappears although there is still no project, because it stands only for a listing without
  // entries.
  ASSERT_TRUE(service_->prepareWorkspace().has_value());
  EXPECT_EQ(listing(), QStringLiteral("Generated Images/Sunset.png"));
}

// One tree holds both what must be listed and what must be left out. In projects the PDF, the dot
// names and both links are dropped; among the images the dot file, the subfolder and the link are.
// Conversations does not appear at all.
TEST_F(ListingTests, GoldenListing) {
  ASSERT_TRUE(service_->prepareWorkspace().has_value());
  makeProject(QStringLiteral("Trip"));
  makeProject(QStringLiteral("alpha"));
  writeText(project("Trip") / "data" / "costs.csv", "a,b");
  writeText(project("Trip") / "data" / "scan.pdf", "%PDF");
  // The upper-case extension checks that the file type filter ignores case, while the listing
  // keeps the name as written.
  writeText(project("Trip") / "data" / "Notes.TXT", "n");
  writeText(project("Trip") / ".secret.md", "hidden");
  writeText(project("Trip") / ".cache" / "inside.md", "hidden folder");
  writeText(project("Trip") / "Plan.yaml", "y");
  writeText(outside_ / "elsewhere.md", "outside");
  fs::create_symlink(outside_, project("Trip") / "linked");
  fs::create_symlink(outside_ / "elsewhere.md", project("Trip") / "link.md");
  writeText(root_ / "Generated Images" / "Sunset.png", "png");
  // Extensions are filtered in projects only, so this text file is expected among the images while
  // scan.pdf above is not expected in its project.
  writeText(root_ / "Generated Images" / "notes.txt", "any extension");
  writeText(root_ / "Generated Images" / ".hidden.png", "png");
  fs::create_directories(root_ / "Generated Images" / "folder");
  fs::create_symlink(outside_ / "elsewhere.md", root_ / "Generated Images" / "link.png");
  writeText(root_ / "Conversations" / "A.json", "{}");

  // Images come first, then each project folder before its contents. Names sort by character code
  // and not by alphabet, so upper case precedes lower case: Trip before alpha, and Notes.TXT
  // before costs.csv. README.md was never written by this test; creating the project put it there.
  EXPECT_EQ(listing(), QStringLiteral("Generated Images/Sunset.png\n"
                                      "Generated Images/notes.txt\n"
                                      "Projects/Trip/\n"
                                      "Projects/Trip/Plan.yaml\n"
                                      "Projects/Trip/README.md\n"
                                      "Projects/Trip/data/\n"
                                      "Projects/Trip/data/Notes.TXT\n"
                                      "Projects/Trip/data/costs.csv\n"
                                      "Projects/alpha/\n"
                                      "Projects/alpha/README.md"));
}

TEST_F(ListingTests, ProjectEntriesStopAtTheLimit) {
  makeProject();
  // Starting at 1000 keeps every number at four digits, f1000 to f1249. With the project folder
  // and its README.md there are 252 project entries to list, well over the limit.
  for (int index = 0; index < 250; ++index) writeText(project() / ("f" + std::to_string(1000 + index) + ".md"), "x");
  writeText(root_ / "Generated Images" / "one.png", "png");
  const QStringList lines = listing().split(u'\n');
  // The folder line counts towards the 200, since it contains "Projects/" as well. The image does
  // not use up a place: it is listed in addition to the 200 project lines.
  EXPECT_EQ(lines.filter(QStringLiteral("Projects/")).size(), 200);
  EXPECT_EQ(lines.front(), QStringLiteral("Generated Images/one.png"));
}

// The bytes decide the format and the declared type can only confirm it. An empty declaration is
// accepted, a contradicting one is refused.
TEST(ImageRecognition, FormatsAndDeclaredTypes) {
  struct Case {
    QByteArray data;
    const char* declared;
    const char* mimeType;  // nullptr: refused
    const char* extension;
  };
  // Declared types are compared without parameters, outer spaces or case, so "image/png;
  // charset=binary" and " IMAGE/PNG " both match, and "image/jpg" passes as another name for
  // "image/jpeg". The RIFF row has 11 bytes, one short of a complete WEBP tag. GIF is refused even
  // when it is declared correctly.
  const Case cases[] = {
      {pngHeader, "image/png; charset=binary", "image/png", "png"},
      {pngHeader, "", "image/png", "png"},
      {pngHeader, " IMAGE/PNG ", "image/png", "png"},
      {pngHeader, "image/jpeg", nullptr, nullptr},
      {jpegHeader, "image/jpg", "image/jpeg", "jpg"},
      {jpegHeader, "image/jpeg", "image/jpeg", "jpg"},
      {webpHeader, "image/webp", "image/webp", "webp"},
      {webpHeader, "image/png", nullptr, nullptr},
      {QByteArray("RIFF1234WEB", 11), "", nullptr, nullptr},
      {gifHeader, "image/gif", nullptr, nullptr},
      {gifHeader, "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto type = AIWorkspaceService::sniffedImageType(c.data, QString::fromUtf8(c.declared));
    if (c.mimeType == nullptr) {
      EXPECT_EQ(outcome(type), failedWith(Kind::invalidGeneratedImage)) << c.declared;
    } else {
      ASSERT_TRUE(type.has_value()) << c.declared;
      EXPECT_EQ(type->mimeType, QString::fromUtf8(c.mimeType));
      EXPECT_EQ(type->fileExtension, QString::fromUtf8(c.extension));
    }
  }
}

// A stem keeps letters, digits and underscores, including letters outside ASCII. A run of other
// characters becomes one hyphen, with none left at either end, and a hint that leaves nothing
// falls back to "generated-image".
TEST(ImageFileStem, HintsBecomeSafeNames) {
  // Only the last extension is removed: "archive.tar.gz" loses ".gz", then the remaining dot turns
  // into a hyphen, giving "archive-tar". The path row shows that no separator or dot survives to
  // lead out of the image folder. The last row is cut from 120 characters to 80.
  const std::pair<std::optional<QString>, QString> cases[] = {
      {std::nullopt, QStringLiteral("generated-image")},
      {QStringLiteral("  !!! ... ***  "), QStringLiteral("generated-image")},
      {QStringLiteral("Sunset over Tokyo!.png"), QStringLiteral("Sunset-over-Tokyo")},
      {QStringLiteral("  snake_case  -- name "), QStringLiteral("snake_case-name")},
      {QStringLiteral("café 東京 Ölberg"), QStringLiteral("café-東京-Ölberg")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("etc-passwd")},
      {QStringLiteral("archive.tar.gz"), QStringLiteral("archive-tar")},
      {QString(120, u'a') + QStringLiteral(".png"), QString(80, u'a')},
  };
  for (const auto& [hint, stem] : cases)
    EXPECT_EQ(AIWorkspaceService::imageFileStem(hint), stem) << hint.value_or("-").toStdString();
}

TEST_F(ListingTests, SavedImagesGetUniqueNames) {
  const QByteArray png = pngHeader + QByteArray(100, '\0');
  auto first = service_->saveGeneratedImage(png, QStringLiteral("Sunset"), QStringLiteral("image/png"));
  // The hint's own extension is dropped before names are compared, so "Sunset.png" clashes with
  // the image saved just before and receives "-2". The empty declared type leaves the format to
  // the bytes.
  auto second = service_->saveGeneratedImage(png, QStringLiteral("Sunset.png"), {});
  // No character of this hint is usable, so the default stem is taken. The extension follows the
  // recognised JPEG format.
  auto symbols = service_->saveGeneratedImage(jpegHeader, QStringLiteral("%%%"), QStringLiteral("image/jpg"));
  ASSERT_TRUE(first && second && symbols);
  EXPECT_EQ(first->relativePath, QStringLiteral("Generated Images/Sunset.png"));
  EXPECT_EQ(second->relativePath, QStringLiteral("Generated Images/Sunset-2.png"));
  EXPECT_EQ(second->displayName, QStringLiteral("Sunset-2.png"));
  EXPECT_EQ(symbols->relativePath, QStringLiteral("Generated Images/generated-image.jpg"));
  EXPECT_EQ(first->kind, AIChatAttachment::Kind::image);
  EXPECT_EQ(first->mimeType, QStringLiteral("image/png"));
  // A saved image is a result to show, not input for the model; imageAttachment sets this flag to
  // true instead.
  EXPECT_EQ(first->modelInput, std::optional<bool>(false));
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(readText(root_ / "Generated Images" / "Sunset-2.png"), png.toStdString());
  // The test never calls prepareWorkspace, so saving an image must have set up the workspace
  // folders itself.
  EXPECT_TRUE(fs::is_directory(root_ / "Projects"));

  // The cut to 80 characters comes before the counter is added. The second name is therefore 82
  // characters plus ".png"; cutting afterwards would remove the "-2" and make the names clash
  // again.
  const QString longHint = QString(100, u'L');
  auto cut = service_->saveGeneratedImage(png, longHint, {});
  auto cutAgain = service_->saveGeneratedImage(png, longHint, {});
  ASSERT_TRUE(cut && cutAgain);
  EXPECT_EQ(cut->displayName, QString(80, u'L') + QStringLiteral(".png"));
  EXPECT_EQ(cutAgain->displayName, QString(80, u'L') + QStringLiteral("-2.png"));
}

TEST_F(ListingTests, SavedImageSizeAndContentChecks) {
  QByteArray exact = pngHeader;
  // Exactly 25 MiB (25 * 1024 * 1024), the largest size accepted. The PNG header stays in front,
  // so only the size is being tested.
  exact.resize(26'214'400, '\0');
  auto saved = service_->saveGeneratedImage(exact, QStringLiteral("big"), {});
  ASSERT_TRUE(saved.has_value()) << outcome(saved).toStdString();
  EXPECT_EQ(fs::file_size(root_ / "Generated Images" / "big.png"), 26'214'400u);

  // One byte over the limit. The empty image below is reported with the same error kind, so that
  // kind means a size outside the allowed range at either end.
  exact.append('\0');
  EXPECT_EQ(outcome(service_->saveGeneratedImage(exact, QStringLiteral("bigger"), {})),
            failedWith(Kind::generatedImageTooLarge));
  EXPECT_EQ(outcome(service_->saveGeneratedImage({}, QStringLiteral("empty"), {})),
            failedWith(Kind::generatedImageTooLarge));
  EXPECT_EQ(outcome(service_->saveGeneratedImage(pngHeader, QStringLiteral("lie"), QStringLiteral("image/jpeg"))),
            failedWith(Kind::invalidGeneratedImage));
  EXPECT_EQ(outcome(service_->saveGeneratedImage(gifHeader, QStringLiteral("gif"), {})),
            failedWith(Kind::invalidGeneratedImage));
  // Only big.png is there: none of the refused images left a file behind, not even a partial one.
  EXPECT_EQ(snapshot(root_ / "Generated Images").size(), 1u);
}

TEST_F(ListingTests, ALinkedImageFolderIsRefused) {
  ASSERT_TRUE(service_->prepareWorkspace().has_value());
  // Creating the link works only because prepareWorkspace does not make this folder; an existing
  // one would cause an exception here.
  fs::create_symlink(outside_, root_ / "Generated Images");
  EXPECT_EQ(outcome(service_->saveGeneratedImage(pngHeader, QStringLiteral("x"), {})), failedWith(Kind::invalidPath));
  EXPECT_EQ(listing(), QStringLiteral("Projects/ (empty)"));
  // Only the fixture's secret.md is there, so nothing was written through the link.
  EXPECT_EQ(snapshot(outside_).size(), 1u);
}

TEST_F(ListingTests, AttachmentsForChangedFiles) {
  makeProject();
  writeText(project() / "notes.md", "n");
  writeText(project() / "data.json", "{}");
  fs::create_directories(project() / "box");

  // These calls succeed without an attachment: the outer result holds a value and the inner
  // optional is empty. Creating a folder and reading change no file, and the move ends at the
  // folder "box".
  for (const auto& call :
       {toolCall(Action::createFolder, QStringLiteral("Demo"), QStringLiteral("box")),
        toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("notes.md")),
        toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("x"), {}, QStringLiteral("box"))}) {
    auto none = service_->fileAttachment(call);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
  }
  // fileAttachment only describes the file and does not run the call, which is why notes.md had to
  // be written beforehand.
  auto written =
      service_->fileAttachment(toolCall(Action::writeMarkdown, QStringLiteral("Demo"), QStringLiteral("notes.md")));
  ASSERT_TRUE(written && *written);
  EXPECT_EQ((*written)->kind, AIChatAttachment::Kind::file);
  EXPECT_EQ((*written)->relativePath, QStringLiteral("Projects/Demo/notes.md"));
  EXPECT_EQ((*written)->displayName, QStringLiteral("notes.md"));
  EXPECT_EQ((*written)->mimeType, QStringLiteral("text/markdown"));
  EXPECT_EQ((*written)->modelInput, std::optional<bool>(false));

  // A move is described by its destination. The source old.md never existed, and the type comes
  // from data.json.
  auto moved = service_->fileAttachment(
      toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("old.md"), {}, QStringLiteral("data.json")));
  ASSERT_TRUE(moved && *moved);
  EXPECT_EQ((*moved)->mimeType, QStringLiteral("application/json"));

  // An incomplete call is an error, unlike the calls above that have nothing to attach. The
  // message names the missing member in its JSON spelling.
  EXPECT_EQ(outcome(service_->fileAttachment(toolCall(Action::appendFile, QStringLiteral("Demo")))),
            QStringLiteral("failed: The workspace action is missing 'path'."));
  EXPECT_EQ(outcome(service_->fileAttachment(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("a")))),
            QStringLiteral("failed: The workspace action is missing 'destinationPath'."));
}

TEST_F(ListingTests, ImagesForTheModel) {
  ASSERT_TRUE(service_->prepareWorkspace().has_value());
  writeText(root_ / "Inspections" / "frame.jpg", jpegHeader.toStdString());
  writeText(root_ / "Inspections" / "frame.webp", webpHeader.toStdString());
  writeText(root_ / "Inspections" / "large.png", std::string(6 * 1024 * 1024, 'p'));
  writeText(root_ / "Agent Access" / "grant.png", "grant");
  writeText(outside_ / "photo.png", "outside");
  fs::create_symlink(outside_ / "photo.png", root_ / "Inspections" / "out.png");
  fs::create_symlink(root_ / "Inspections" / "frame.jpg", root_ / "Inspections" / "alias.jpg");
  fs::create_symlink(outside_, root_ / "Inspections" / "linked");
  fs::create_symlink(root_ / "Inspections", root_ / "Shortcut");
  // A hard link has no target to resolve and its path lies inside the workspace, so checking paths
  // alone cannot tell that its content is shared with a file outside.
  ASSERT_EQ(::link((outside_ / "photo.png").c_str(), (root_ / "Inspections" / "hard.png").c_str()), 0);

  // The detour through ".." stays inside the workspace, so it is allowed, and the attachment
  // carries the shortened path.
  auto good = service_->imageAttachment(QStringLiteral("Inspections/../Inspections/frame.jpg"));
  ASSERT_TRUE(good.has_value()) << outcome(good).toStdString();
  EXPECT_EQ(good->relativePath, QStringLiteral("Inspections/frame.jpg"));
  EXPECT_EQ(good->displayName, QStringLiteral("frame.jpg"));
  EXPECT_EQ(good->mimeType, QStringLiteral("image/jpeg"));
  EXPECT_EQ(good->kind, AIChatAttachment::Kind::image);
  EXPECT_EQ(good->modelInput, std::optional<bool>(true));

  const QString I = failedWith(Kind::invalidPath);
  const QString G = failedWith(Kind::invalidGeneratedImage);
  // Paths that leave the workspace, pass through a linked folder or reach Agent Access give
  // invalidPath, even for Shortcut, whose target is inside. Paths that stay inside but do not lead
  // to an acceptable image give invalidGeneratedImage: a link to a neighbouring file, a WebP, an
  // oversized file, a folder.
  const std::pair<QString, QString> refused[] = {
      {QStringLiteral("../Outside/photo.png"), I},
      {QString::fromStdString((outside_ / "photo.png").string()), I},
      {QStringLiteral("Inspections/out.png"), I},
      {QStringLiteral("Inspections/linked/photo.png"), I},
      {QStringLiteral("Shortcut/frame.jpg"), I},
      {QStringLiteral("Inspections/hard.png"), I},
      {QStringLiteral("Agent Access/grant.png"), I},
      {QStringLiteral("Inspections/alias.jpg"), G},
      {QStringLiteral("Inspections/frame.webp"), G},
      {QStringLiteral("Inspections/large.png"), G},
      {QStringLiteral("Inspections"), G},
  };
  for (const auto& [path, expected] : refused) {
    EXPECT_EQ(outcome(service_->imageAttachment(path)), expected) << path.toStdString();
  }
  // Only the prefix is compared, so the wording for a missing file is left open.
  EXPECT_TRUE(outcome(service_->imageAttachment(QStringLiteral("Inspections/missing.png"))).startsWith(u"failed: "));
}

// The lookup ignores case and falls back to text/plain. That includes "webp", although the image
// store recognises that format from its bytes.
TEST(WorkspaceMIMETypes, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"jpg", "image/jpeg"},        {"JPEG", "image/jpeg"},      {"png", "image/png"},
      {"md", "text/markdown"},      {"csv", "text/csv"},         {"tsv", "text/tab-separated-values"},
      {"json", "application/json"}, {"yml", "application/yaml"}, {"yaml", "application/yaml"},
      {"txt", "text/plain"},        {"webp", "text/plain"},      {"", "text/plain"},
  };
  for (const auto& [extension, type] : cases) {
    EXPECT_EQ(AIWorkspaceService::mimeType(QString::fromUtf8(extension)), QString::fromUtf8(type)) << extension;
  }
}

}  // namespace
}  // namespace OrvantaTest
