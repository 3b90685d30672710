/*
 * Tries the rally's wire records (offers, frames, commands and profiles) just inside and just
 * outside their rules. The tables of the first three start from a record that passes, apply one
 * edit, send it through JSON text and back, and compare isValid() with the expected answer.
 * Refusal has two stages that the tests keep apart: decode() gives no value for a malformed shape,
 * while a well-formed record with a forbidden value still decodes and is refused by isValid(). The
 * helpers above the tests build offers and small picture files in memory, so nothing is read from
 * disk.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <functional>

#include "app/games/rally-session/RallyWire.h"

namespace {

using namespace Orvanta::Rally;

// Encodes a plain red image with Qt's writer for `format` and returns the file's bytes. The buffer
// writes straight into `bytes`, which is why it is declared first and outlives the buffer.
QByteArray picture(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray png(int width, int height) { return picture(width, height, "PNG"); }

// The picture with an animation-control chunk after its header, as an
// animated PNG carries it (its frames are not needed to tell it apart).
QByteArray animatedPng(int width, int height) {
  const QByteArray still = png(width, height);
  // The chunk's type and its 8 data bytes: 2 frames, then 0 for endless repetition. They are kept
  // together because a PNG checksum covers type and data but not the length before them.
  const QByteArray body = QByteArray("acTL") + QByteArray::fromHex("0000000200000000");
  quint32 crc = 0xFFFFFFFFu;
  for (char c : body) {
    crc ^= static_cast<unsigned char>(c);
    // CRC-32 bit by bit, lowest bit first, as PNG uses it; the starting value of all ones and the
    // final inversion belong to the same definition.
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc = ~crc;
  // The length counts the data alone, so it is 8 although `body` holds 12 bytes.
  QByteArray chunk = QByteArray::fromHex("00000008") + body;
  // PNG numbers are big-endian, so the checksum's highest byte goes first.
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(static_cast<char>((crc >> shift) & 0xFF));
  // 33 bytes are the 8-byte signature and the whole header chunk: 4 of length, 4 of type, 13 of
  // data and 4 of checksum. The animation chunk has to stand before the image data.
  return still.left(33) + chunk + still.mid(33);
}

// A 32 x 32 GIF of the given number of frames, each of one colour. Qt
// writes no GIF, so the file is put together here: every second pixel a
// clear code keeps the LZW codes 3 bits wide.
QByteArray gif(int frames) {
  QByteArray out("GIF89a");
  // Width and height, 32 each with the low byte first; a flag for a global table of two colours;
  // then red and blue.
  out += QByteArray::fromHex("20002000" "800000" "ff0000" "0000ff");
  for (int frame = 0; frame < frames; ++frame) {
    out += QByteArray::fromHex("21f904" "000a0000" "00");  // 0.1 s a frame
    out += QByteArray::fromHex("2c" "00000000" "20002000" "00" "02");
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    // Packs 3-bit codes from the lowest bit up, as GIF wants them. In the second frame the codes
    // 4, 1, 1 make 4 + 8 + 64 = 76: the byte 0x4C goes out and one bit waits in `bits` for the
    // next code.
    const auto put = [&](quint32 code) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        codes.append(static_cast<char>(bits & 0xFF));
        bits >>= 8;
        count -= 8;
      }
    };
    for (int pair = 0; pair < 32 * 32 / 2; ++pair) {
      // With a minimum code size of 2, code 4 clears the table and 5 ends the data. The pixel
      // codes are 0 or 1, so the first frame is red and the second blue.
      put(4);
      put(frame % 2);
      put(frame % 2);
    }
    put(5);
    // The last bits need a byte of their own: 512 pairs of 9 bits and the end code make 4,611
    // bits, which is 576 full bytes and 3 bits over.
    if (count > 0) codes.append(static_cast<char>(bits & 0xFF));
    // A GIF data block holds at most 255 bytes behind its length byte, so the 577 bytes go out as
    // 255, 255 and 67. The zero byte after the loop ends the frame's data.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
      const QByteArray block = codes.mid(at, 255);
      out.append(static_cast<char>(block.size()));
      out += block;
    }
    out.append('\0');
  }
  out.append(';');
  return out;
}

// Repeats whole strings, not single characters: 36 times an "e" with its combining accent is 108
// bytes of UTF-8, yet 36 characters to a reader.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The four lists grow together, one entry a racer, with "host" first and then "npc:1", "npc:2" and
// so on. A new list with an entry for each racer has to be filled here too.
RallyOffer offer(int racers) {
  RallyOffer o;
  o.race = KestrelwoodCore::UUID::random();
  o.stage = RallyStage::canyon;
  for (int i = 0; i < racers; ++i) {
    o.setups.emplace_back();
    o.members.push_back(i == 0 ? "host" : "npc:" + std::to_string(i));
    o.profiles.push_back({QStringLiteral("Racer"), std::nullopt});
    o.ready.push_back(true);
  }
  return o;
}

TEST(RallyWire, OfferRules) {
  struct Case {
    const char* name;
    std::function<void(RallyOffer&)> edit;
    bool valid;
  } cases[] = {
      {"six racers", [](RallyOffer& o) { o = offer(6); }, true},
      {"seven racers", [](RallyOffer& o) { o = offer(7); }, false},
      {"host not first", [](RallyOffer& o) { std::swap(o.members[0], o.members[1]); }, false},
      {"repeated member", [](RallyOffer& o) { o.members[1] = "host"; }, false},
      {"member of 37 characters", [](RallyOffer& o) { o.members[1] = std::string(37, 'x'); }, false},
      // Characters as a reader counts them: each "é" here is a letter and its accent.
      {"member of 36 accented characters", [](RallyOffer& o) { o.members[1] = repeated("e\u0301", 36); }, true},
      {"member of 37 accented characters", [](RallyOffer& o) { o.members[1] = repeated("e\u0301", 37); }, false},
      {"fewer flags", [](RallyOffer& o) { o.ready.pop_back(); }, false},
      {"seed 0", [](RallyOffer& o) { o.seed = 0; }, false},
      {"seed 2,000,000,001", [](RallyOffer& o) { o.seed = 2'000'000'001; }, false},
      {"seed 2,000,000,000", [](RallyOffer& o) { o.seed = 2'000'000'000; }, true},
      {"distance 499.9", [](RallyOffer& o) { o.distance = 499.9; }, false},
      {"distance 10,000.1", [](RallyOffer& o) { o.distance = 10'000.1; }, false},
      {"distance 500", [](RallyOffer& o) { o.distance = 500; }, true},
      {"no stage", [](RallyOffer& o) { o.stage.reset(); }, false},
      {"version 8", [](RallyOffer& o) { o.version = 8; }, false},
      {"invalid setup", [](RallyOffer& o) { o.setups[0].mass = -1; }, false},
      {"blank profile", [](RallyOffer& o) { o.profiles[1].name = QStringLiteral(" \t"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two racers are the fewest these edits work with, since several of them write to index 1.
    auto o = offer(2);
    c.edit(o);
    auto decoded = decode<RallyOffer>(nlohmann::json::parse(encodeJSON(o).dump()));
    // Even the cases expected to be invalid must decode. A failure here ends the test, so later
    // cases do not run, while a wrong isValid() lets the table go on.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->isValid(), c.valid);
  }
  auto json = nlohmann::json::parse(encodeJSON(offer(2)).dump());
  json["stage"] = "moon";
  EXPECT_FALSE(decode<RallyOffer>(json).has_value());
  // An unknown stage name is refused by decode(), but a missing one is not; the "no stage" case
  // shows isValid() refusing it. The stage must go before "ready" does, or "moon" alone would
  // explain the last refusal.
  json.erase("stage");
  EXPECT_TRUE(decode<RallyOffer>(json).has_value());
  json.erase("ready");
  EXPECT_FALSE(decode<RallyOffer>(json).has_value());
}

TEST(RallyWire, FrameRules) {
  // Two bodies at 5 s elapsed: racer indexes 0 and 1 exist, so winner 1 passes and winner 2 does
  // not.
  RallyFrame base{KestrelwoodCore::UUID::random(), {RallyBody{}, RallyBody{}}, 5, 0, true, false, std::nullopt, {}, {}};
  struct Case {
    const char* name;
    std::function<void(RallyFrame&)> edit;
    bool valid;
  } cases[] = {
      {"plain", [](RallyFrame&) {}, true},
      {"24 events", [](RallyFrame& f) { f.events.assign(24, RallyEvent{1, RallyEventKind::horn, 1, std::nullopt, std::nullopt}); }, true},
      {"25 events", [](RallyFrame& f) { f.events.assign(25, RallyEvent{1, RallyEventKind::horn, 1, std::nullopt, std::nullopt}); }, false},
      {"event of a third racer", [](RallyFrame& f) { f.events = {RallyEvent{1, RallyEventKind::horn, 2, std::nullopt, std::nullopt}}; }, false},
      {"winner = bodies", [](RallyFrame& f) { f.winner = 2; }, false},
      {"winner 1", [](RallyFrame& f) { f.winner = 1; }, true},
      {"countdown 3", [](RallyFrame& f) { f.countdown = 3; }, true},
      {"countdown 3.01", [](RallyFrame& f) { f.countdown = 3.01; }, false},
      {"negative elapsed", [](RallyFrame& f) { f.elapsed = -0.1; }, false},
      {"fast reaction", [](RallyFrame& f) { f.reactions = {RallyReaction{1, 0, {}, {100, 0, 0}}}; }, false},
      {"fall after elapsed",
       [](RallyFrame& f) {
         f.bodies[0].fallen = true;
         // 5.02 s lies just past the frame's 5 s.
         f.bodies[0].fall = RallyFall{5.02, {}, {}, {}};
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = base;
    c.edit(f);
    auto decoded = decode<RallyFrame>(nlohmann::json::parse(encodeJSON(f).dump()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->isValid(), c.valid);
  }
}

TEST(RallyWire, CommandRules) {
  struct Case {
    const char* name;
    std::function<void(RallyCommand&)> edit;
    bool valid;
  } cases[] = {
      {"neutral without setup or profile", [](RallyCommand&) {}, true},
      {"throttle 1.0", [](RallyCommand& c) { c.input.throttle = 1.0; }, true},
      {"throttle 1.0001", [](RallyCommand& c) { c.input.throttle = 1.0001; }, false},
      {"horn -1", [](RallyCommand& c) { c.input.horn = -1; }, false},
      {"lights over 1e9", [](RallyCommand& c) { c.input.lights = 1'000'000'001; }, false},
      {"bad setup", [](RallyCommand& c) { c.setup = RallySetup{}, c.setup->axles = 9; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RallyCommand command{KestrelwoodCore::UUID::random(), {}, false, std::nullopt, std::nullopt};
    c.edit(command);
    auto json = nlohmann::json::parse(encodeJSON(command).dump());
    auto decoded = decode<RallyCommand>(json);
    ASSERT_TRUE(decoded.has_value());
    // An absent setup must stay absent, and not come back as a default one.
    EXPECT_FALSE(decoded->setup.has_value() && !command.setup.has_value());
    EXPECT_EQ(decoded->isValid(), c.valid);
  }
  EXPECT_FALSE(decode<RallyCommand>(nlohmann::json{{"race", "not a uuid"}, {"input", {}}, {"paused", true}}).has_value());
}

TEST(RallyWire, ProfileNamesAndThumbnails) {
  struct Case {
    const char* name;
    QString text;
    std::optional<QByteArray> thumbnail;
    bool valid;
  } cases[] = {
      {"spaces only", QStringLiteral(" \t\n "), std::nullopt, false},
      {"padded", QStringLiteral("  Ana  "), std::nullopt, true},
      {"24 characters", QString(24, QLatin1Char('a')), std::nullopt, true},
      {"25 characters", QString(25, QLatin1Char('a')), std::nullopt, false},
      {"emoji with tone", QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") + QString(23, QLatin1Char('a')), std::nullopt, true},
      {"zero-width space", QStringLiteral("An\u200Ba"), std::nullopt, false},
      {"soft hyphen", QStringLiteral("An\u00ADa"), std::nullopt, false},
      {"inner tab", QStringLiteral("An\ta"), std::nullopt, false},
      {"32 x 32 PNG", QStringLiteral("Ana"), png(32, 32), true},
      {"33 x 32 PNG", QStringLiteral("Ana"), png(33, 32), false},
      {"not an image", QStringLiteral("Ana"), QByteArray("GIF89a not really"), false},
      {"animated 32 x 32 PNG", QStringLiteral("Ana"), animatedPng(32, 32), false},
      {"single-frame 32 x 32 GIF", QStringLiteral("Ana"), gif(1), true},
      {"two-frame 32 x 32 GIF", QStringLiteral("Ana"), gif(2), false},
      {"32 x 32 BMP", QStringLiteral("Ana"), picture(32, 32, "BMP"), true},
      {"over 6,144 bytes", QStringLiteral("Ana"), png(32, 32) + QByteArray(6200, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces. The name limit counts characters as read: the thumb with its skin tone is 4 UTF-16
    // units but one character, so with 23 letters it just fits 24.
    EXPECT_EQ((RallyProfile{c.text, c.thumbnail}.isValid()), c.valid);
  }
  // The zeros fill the file to exactly 16,385 bytes, one more than 16 KiB, behind a picture that
  // is accepted without them.
  EXPECT_FALSE(RallyProfile::isThumbnailImage(png(32, 32) + QByteArray(16385 - png(32, 32).size(), '\0')));
  // A picked GIF or BMP comes back as the same pixels in a PNG; a moving GIF not at all.
  for (const QByteArray& picked : {gif(1), picture(32, 32, "BMP")}) {
    const auto stored = RallyProfile::normalizedThumbnail(picked);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->startsWith("\x89PNG"));
    // The decoders may hand back different pixel formats, and QImage's comparison takes the format
    // into account, so both sides are converted first.
    EXPECT_EQ(QImage::fromData(*stored).convertToFormat(QImage::Format_RGB32),
              QImage::fromData(picked).convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_FALSE(RallyProfile::normalizedThumbnail(gif(2)).has_value());
  auto normalized = RallyProfile::normalizedThumbnail(png(32, 32));
  ASSERT_TRUE(normalized.has_value());
  EXPECT_TRUE((RallyProfile{QStringLiteral("Ana"), normalized}.isValid()));
  auto decoded = decode<RallyProfile>(nlohmann::json::parse(encodeJSON(RallyProfile{QStringLiteral("Ana"), normalized}).dump()));
  ASSERT_TRUE(decoded.has_value());
  // The thumbnail's bytes must survive the JSON text unchanged.
  EXPECT_EQ(decoded->thumbnail, normalized);
}

}  // namespace
