// The plain text of an RTF file: groups, control words, \'hh bytes in
// Windows-1252 and \u characters with their fallback skip; destinations that
// hold no body text (font tables, pictures, field instructions...) are skipped.
#include <QSet>

#include <vector>

#include "app/info/documents/DocumentExtractor.h"

namespace Orvanta {

namespace {

struct RTFGroupState {
  int unicodeSkip = 1;
  bool skipped = false;
};

// Only bytes 0x80 to 0x9F differ from their code points and need the table: 0x93 gives index 19,
// which is U+201C. Table places without a character hold U+FFFD.
QChar windows1252(std::uint8_t byte) {
  static constexpr char16_t high[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  if (byte >= 0x80 && byte < 0xA0) return QChar(high[byte - 0x80]);
  return QChar(byte);
}

const QSet<QByteArray>& skippedDestinations() {
  static const QSet<QByteArray> names{"fonttbl",   "colortbl", "stylesheet", "info",     "pict",    "header",
                                      "headerl",   "headerr",  "headerf",    "footer",   "footerl", "footerr",
                                      "footerf",   "object",   "listtable",  "listoverridetable", "rsidtbl",
                                      "generator", "xmlnstbl", "themedata",  "colorschememapping", "datastore",
                                      "latentstyles", "fldinst", "filetbl",  "revtbl",   "nonshppict", "bkmkstart",
                                      "bkmkend"};
  return names;
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

QString rtfPlainText(QByteArrayView rtf) {
  QString text;
  // The first entry is the state outside all braces. It is not popped, so back() stays valid even
  // with surplus closing braces.
  std::vector<RTFGroupState> groups{RTFGroupState{}};
  int pendingSkip = 0;  // fallback characters still to drop after \u
  auto put = [&](QChar character) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    if (!groups.back().skipped) text += character;
  };
  const qsizetype size = rtf.size();
  for (qsizetype at = 0; at < size; ++at) {
    const char c = rtf[at];
    if (c == '{') {
      // Nesting past any real document's depth is ignored rather than grown.
      if (groups.size() < 1'000) groups.push_back(groups.back());
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      pendingSkip = 0;
      continue;
    }
    // Line breaks in the file only wrap its source; breaks in the text come from control words or
    // from a backslash before the line end.
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      put(QChar(static_cast<std::uint8_t>(c)) == QChar(u'\t') ? QChar(u'\t') : windows1252(static_cast<std::uint8_t>(c)));
      continue;
    }
    if (++at >= size) break;
    const char next = rtf[at];
    if (next == '\\' || next == '{' || next == '}') {
      put(QChar(static_cast<char16_t>(next)));
    } else if (next == '\'') {
      // \'e9 gives 14 and 9, hence byte 233. With a digit missing or invalid, only the backslash
      // and quote are consumed and what follows is read as ordinary text.
      const int high = at + 1 < size ? hexValue(rtf[at + 1]) : -1;
      const int low = at + 2 < size ? hexValue(rtf[at + 2]) : -1;
      if (high >= 0 && low >= 0) {
        put(windows1252(static_cast<std::uint8_t>(high * 16 + low)));
        at += 2;
      }
    } else if (next == '*') {
      groups.back().skipped = true;
    } else if (next == '~') {
      put(QChar(u' '));
    } else if (next == '_') {
      put(QChar(u'-'));
    } else if (next == '\r' || next == '\n') {
      put(QChar(u'\n'));
    } else if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
      qsizetype end = at;
      while (end < size && ((rtf[end] >= 'a' && rtf[end] <= 'z') || (rtf[end] >= 'A' && rtf[end] <= 'Z'))) ++end;
      const QByteArray word = rtf.sliced(at, end - at).toByteArray();
      std::optional<long> parameter;
      qsizetype digits = end;
      if (digits < size && rtf[digits] == '-') ++digits;
      const qsizetype firstDigit = digits;
      while (digits < size && digits - firstDigit < 10 && rtf[digits] >= '0' && rtf[digits] <= '9') ++digits;
      if (digits > firstDigit) {
        parameter = rtf.sliced(end, digits - end).toByteArray().toLong();
        end = digits;
      }
      if (end < size && rtf[end] == ' ') ++end;
      at = end - 1;
      if (word == "par" || word == "line" || word == "sect" || word == "page") {
        put(QChar(u'\n'));
      } else if (word == "tab") {
        put(QChar(u'\t'));
      } else if (word == "uc" && parameter) {
        groups.back().unicodeSkip = static_cast<int>(std::clamp(*parameter, 0L, 10L));
      } else if (word == "u" && parameter) {
        long code = *parameter;
        if (code < 0) code += 65'536;
        if (code >= 0 && code <= 0xFFFF) put(QChar(static_cast<char16_t>(code)));
        // Set after the put above, or the character itself would be dropped as its own fallback.
        pendingSkip = groups.back().unicodeSkip;
      } else if (word == "emdash") {
        put(QChar(u'\u2014'));
      } else if (word == "endash") {
        put(QChar(u'\u2013'));
      } else if (word == "bullet") {
        put(QChar(u'\u2022'));
      } else if (word == "lquote" || word == "rquote") {
        put(QChar(word == "lquote" ? u'\u2018' : u'\u2019'));
      } else if (word == "ldblquote" || word == "rdblquote") {
        put(QChar(word == "ldblquote" ? u'\u201C' : u'\u201D'));
      } else if (skippedDestinations().contains(word)) {
        groups.back().skipped = true;
      }
    }
  }
  return text;
}

}  // namespace Orvanta
