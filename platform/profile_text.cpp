// The text of a profile file: lines, sections, keys and the stored form of values.
#include <climits>
#include <cstdint>

#include "platform/blanks.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace plat {

namespace {

// Folds only the 26 ASCII capitals, so names in other alphabets must match exactly. For instance
// u'K' (75) becomes 107, u'k'.
char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Equal sizes, checked above, keep b[i] in range while only a's length bounds the loop.
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        size_t more = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            c = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07u;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, so that index must lie inside s. With three
        // bytes left a three-byte form passes; with two it is cut short and fails.
        if (i + more >= s.size()) {
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0u) != 0x80u) {
                return false;
            }
            c = (c << 6) | (t & 0x3Fu);
        }
        // The length must be the shortest that fits: E0 80 80 decodes to 0, below 0x800, and
        // fails. ED A0 80 decodes to D800, a surrogate, and fails too.
        if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (more == 3 && (c < 0x10000 || c > 0x10FFFF))) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

std::u16string Decode(unsigned codePage, std::string_view s) {
    return FromCodePage(codePage, s);
}

std::string EncodeUtf8(std::u16string_view s) {
    return ToCodePage(kCpUtf8, s);
}

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, which callers must
// test before using it.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Reads the escapes of the quoted form; false when some backslash begins none of them.
bool Unescape(std::u16string_view s, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\') {
            out.push_back(s[i]);
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has nothing to
        // escape.
        if (++i == s.size()) {
            return false;
        }
        switch (s[i]) {
            case u'\\':
                out.push_back(u'\\');
                break;
            case u'x':
            case u'u': {
                size_t digits = s[i] == u'x' ? 2 : 4;
                // i stands on the letter here, so the digits occupy i + 1 to i + digits. For \x0A
                // the value is 0 * 16 + 0, then 0 * 16 + 10, giving a line feed.
                if (i + digits >= s.size()) {
                    return false;
                }
                unsigned value = 0;
                for (size_t k = 1; k <= digits; ++k) {
                    int d = HexDigit(s[i + k]);
                    if (d < 0) {
                        return false;
                    }
                    value = value * 16 + static_cast<unsigned>(d);
                }
                out.push_back(static_cast<char16_t>(value));
                i += digits;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// A value as the profile functions read it: blanks at either end dropped, then one pair
// of enclosing quotes; our own quoted form also has its escapes read.
std::u16string ReadValue(std::u16string_view raw) {
    std::u16string_view v = TrimBlanks(raw);
    // The size test keeps a single quote character from serving as both its own opening and
    // closing mark.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        std::u16string_view inner = v.substr(1, v.size() - 2);
        std::u16string unescaped;
        // Escapes count only between double quotes, and only if every backslash begins a known
        // one. "C:\temp" fails on \t, so its inner text is returned exactly as written, and the
        // partly filled buffer is dropped.
        if (v.front() == u'"' && Unescape(inner, unescaped)) {
            return unescaped;
        }
        return std::u16string(inner);
    }
    return std::u16string(v);
}

// Tab, CR and LF count as controls here. FirstStrangeLine makes its own exception for the tab.
bool IsControl(char16_t c) {
    return c < 0x20 || c == 0x7F;
}

bool HasLoneSurrogate(std::u16string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // A high half followed by a low half is a whole pair; skipping the low half keeps it
            // from being reported as lone on the next turn.
            ++i;
        } else if (IsSurrogate(s[i])) {
            return true;
        }
    }
    return false;
}

// True for a value that ReadValue would change, or that could not stand on its line as plain text.
// Backslashes alone are no reason: C:\temp is stored bare, because escapes are read only inside
// double quotes.
bool NeedsQuoting(std::u16string_view v) {
    if (v.empty()) {
        return false;
    }
    if (IsBlank(v.front()) || IsBlank(v.back())) {
        return true;
    }
    // Stored bare, such a value would lose its own outer quotes on reading.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        return true;
    }
    for (char16_t c : v) {
        if (IsControl(c)) {
            return true;
        }
    }
    return HasLoneSurrogate(v);
}

// Writes the highest digit first and keeps leading zeros, since Unescape expects exactly 2 or 4
// digits. For 0x1F and 2 digits, shift 4 gives '1' and shift 0 gives 'F'.
void AppendHex(std::u16string& out, unsigned value, int digits) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHex[(value >> shift) & 0xFu]);
    }
}

// The text written after "key=": the value itself when it reads back unchanged, else
// the quoted form.
std::u16string StoredValue(std::u16string_view v) {
    if (!NeedsQuoting(v)) {
        return std::u16string(v);
    }
    std::u16string out = u"\"";
    for (size_t i = 0; i < v.size(); ++i) {
        char16_t c = v[i];
        switch (c) {
            // Once the value is quoted each backslash must be doubled, or Unescape would take it
            // for the start of an escape. Inner quotes go out unchanged, because ReadValue strips
            // just the outer pair.
            case u'\\':
                out += u"\\\\";
                break;
            default:
                if (IsControl(c)) {
                    out += u"\\x";
                    // Only a surrogate without its partner is escaped. A high half with a low half
                    // behind it falls through to the last branch, which copies both.
                    AppendHex(out, c, 2);
                } else if (IsSurrogate(c) && !(c <= 0xDBFF && i + 1 < v.size() &&
                                               v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF)) {
                    out += u"\\u";
                    AppendHex(out, c, 4);
                } else {
                    out.push_back(c);
                    if (IsSurrogate(c)) {
                        out.push_back(v[++i]);  // the low half of the pair
                    }
                }
        }
    }
    out += u"\"";
    return out;
}

bool HasLineBreak(std::u16string_view s) {
    return s.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace

// Derives kind, name and value from line.text alone. Whoever changes the text must call this
// again, or Find and Get go on answering from the old fields.
void Profile::Classify(Line& line) {
    line.name.clear();
    line.value.clear();
    std::u16string_view t = TrimBlanks(line.text);
    // Comments share the kind of empty lines. A ';' or '#' further along a line starts no comment
    // and stays part of the value.
    if (t.empty() || t.front() == u';' || t.front() == u'#') {
        line.kind = Line::Kind::Blank;
    } else if (t.front() == u'[') {
        line.kind = Line::Kind::Section;
        std::u16string_view name = t.substr(1);
        // Without a closing bracket find gives npos and the rest of the line is the name. Text
        // after the bracket is ignored, so "[Mail] x" names Mail.
        name = name.substr(0, name.find(u']'));
        line.name = TrimBlanks(name);
    } else if (size_t eq = t.find(u'='); eq != std::u16string_view::npos && eq > 0) {
        line.kind = Line::Kind::Key;
        line.name = TrimBlanks(t.substr(0, eq));
        line.value = ReadValue(t.substr(eq + 1));
    } else {
        line.kind = Line::Kind::Other;
    }
}

// Never fails: any bytes give a profile, and lines that make no sense are kept as Other so that
// Serialize can write them back.
Profile Profile::Parse(std::string_view bytes) {
    Profile p;
    std::u16string wide;  // the whole text when the file is UTF-16
    bool utf16 = false;
    if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) == 0xFF ||
                              static_cast<unsigned char>(bytes[0]) == 0xFE)) {
        bool little = static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
        bool big = static_cast<unsigned char>(bytes[0]) == 0xFE &&
                   static_cast<unsigned char>(bytes[1]) == 0xFF;
        if (little || big) {
            utf16 = true;
            // An odd size means the last UTF-16 unit lacks its second byte. The loop below leaves
            // that byte out and cut_ records it.
            p.cut_ = bytes.size() % 2 != 0;
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                // Big-endian text has the high byte first: 00 41 gives lo 0x41 and hi 0, the
                // letter A.
                auto lo = static_cast<unsigned char>(bytes[i + (big ? 1 : 0)]);
                auto hi = static_cast<unsigned char>(bytes[i + (big ? 0 : 1)]);
                wide.push_back(static_cast<char16_t>(lo | (hi << 8)));
            }
        }
    }
    // The mark is put aside so that it does not become part of the first line's text, where it
    // would hide a leading '['. Serialize puts it back.
    if (!utf16 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        p.bom_ = "\xEF\xBB\xBF";
        bytes.remove_prefix(3);
    }

    // Lines end in CR LF, LF or a lone CR.
    auto split = [](auto text, auto each) {
        size_t start = 0;
        while (start < text.size()) {
            size_t stop = start;
            while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') {
                ++stop;
            }
            // A last line without a break gets an empty end. A break at the very end of the text
            // starts no further empty line.
            size_t endLen = 0;
            if (stop < text.size()) {
                endLen = (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n')
                             ? 2
                             : 1;
            }
            each(text.substr(start, stop - start), text.substr(stop, endLen));
            start = stop + endLen;
        }
    };
    if (utf16) {
        // Written anew in UTF-8 by the first save.
        p.ansi_ = true;
        split(std::u16string_view(wide), [&](std::u16string_view text, std::u16string_view end) {
            Line line;
            line.text = text;
            line.raw = EncodeUtf8(text);
            line.end = EncodeUtf8(end);
            Classify(line);
            p.lines_.push_back(std::move(line));
        });
    } else {
        split(bytes, [&](std::string_view raw, std::string_view end) {
            Line line;
            line.raw = raw;
            line.end = end;
            // The encoding is judged line by line, so one line in the ANSI code page does not
            // spoil the UTF-8 lines around it. A single such line sets ansi_ for the whole file.
            if (IsUtf8(raw)) {
                line.text = Decode(kCpUtf8, raw);
            } else {
                line.text = Decode(kCpAcp, raw);
                p.ansi_ = true;
            }
            Classify(line);
            p.lines_.push_back(std::move(line));
        });
    }
    return p;
}

// Returns a number counted from 1, fit for LineBytes, or 0 when no line is strange.
size_t Profile::FirstStrangeLine() const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Other) {
            return i + 1;
        }
        for (char16_t c : line.text) {
            if (IsControl(c) && c != u'\t') {
                return i + 1;
            }
        }
    }
    return 0;
}

// Number 0 or one past the end gives an empty view. The view points into the profile's own line
// and must not outlive a change to it.
std::string_view Profile::LineBytes(size_t number) const {
    return number >= 1 && number <= lines_.size() ? std::string_view(lines_[number - 1].raw)
                                                  : std::string_view();
}

std::string Profile::Serialize() const {
    // A file that was partly in the ANSI code page is written wholly in UTF-8, so that it
    // stays one encoding for whoever opens it next.
    std::string out = bom_;
    for (const Line& line : lines_) {
        // Without ansi_ the raw bytes go out as they came, so untouched lines are saved byte for
        // byte. Any edit must therefore update raw as well as text.
        out += ansi_ ? EncodeUtf8(line.text) : line.raw;
        out += line.end;
    }
    return out;
}

// Finds the first matching key of the first matching section, and also where a new key would go.
// Keys before any section header are never found.
Profile::Place Profile::Find(std::u16string_view section, std::u16string_view key) const {
    Place place;
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section) {
            if (place.sectionFound) {
                break;  // only the first section of the name counts
            }
            inside = SameName(line.name, section);
            if (inside) {
                place.sectionFound = true;
                place.sectionLine = place.lastLine = i;
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        // Empty lines and comments do not move lastLine, so a new key lands before those that
        // trail the section. With the header at 0, a key at 1, an empty line at 2 and the next
        // header at 3, lastLine is 1.
        if (line.kind != Line::Kind::Blank) {
            place.lastLine = i;
        }
        if (line.kind == Line::Kind::Key && !place.keyFound && SameName(line.name, key)) {
            place.keyFound = true;
            place.keyLine = i;
        }
    }
    return place;
}

// Leaves value untouched when the key is missing.
bool Profile::Get(std::u16string_view section, std::u16string_view key,
                  std::u16string& value) const {
    Place place = Find(section, key);
    if (!place.keyFound) {
        return false;
    }
    value = lines_[place.keyLine].value;
    return true;
}

std::u16string Profile::GetString(std::u16string_view section, std::u16string_view key,
                                  std::u16string_view defaultValue) const {
    std::u16string value;
    // The default stands in only for a missing key; a key present with nothing after '=' gives an
    // empty string.
    if (!Get(section, key, value)) {
        return std::u16string(defaultValue);
    }
    return value;
}

int Profile::GetInt(std::u16string_view section, std::u16string_view key, int defaultValue) const {
    std::u16string value;
    // Unlike GetString, an empty value also gives the default. Text without leading digits, such
    // as "abc", gives 0 instead.
    if (!Get(section, key, value) || value.empty()) {
        return defaultValue;
    }
    size_t i = 0;
    // Blanks can still lead the value here if they stood inside quotes.
    while (i < value.size() && IsBlank(value[i])) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    // Digits up to the first other character; a number too large for an int is held at
    // the nearest limit rather than wrapped into some unrelated value.
    std::int64_t n = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        n = n * 10 + (value[i] - u'0');
        // Holding n at 2147483648 after each digit keeps the 64-bit product from overflowing
        // however long the number is. That is one more than INT_MAX because, negated, it is
        // exactly INT_MIN; the positive case is lowered to INT_MAX below.
        if (n > static_cast<std::int64_t>(INT_MAX) + 1) {
            n = static_cast<std::int64_t>(INT_MAX) + 1;
        }
    }
    if (negative) {
        n = -n;
    }
    if (n > INT_MAX) {
        n = INT_MAX;
    }
    return static_cast<int>(n);
}

// New lines follow the first line ending found in the file, so a CR LF file stays one; a file with
// none gets LF.
std::string Profile::NewLineEnd() const {
    for (const Line& line : lines_) {
        if (!line.end.empty()) {
            return line.end;
        }
    }
    return "\n";
}

// Without this, a header appended after an unterminated last line would be joined to it.
void Profile::EndLastLine() {
    if (!lines_.empty() && lines_.back().end.empty()) {
        lines_.back().end = NewLineEnd();
    }
}

bool Profile::SetString(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
    // Refuses names that would not read back as given: "a=b" would be split at its '=', and a key
    // starting with ';' would become a comment. Nothing is changed then. The value has no such
    // limits, since StoredValue can quote line breaks.
    if (TrimBlanks(section).size() != section.size() || TrimBlanks(key).size() != key.size() ||
        section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        section.find(u']') != std::u16string_view::npos ||
        key.find(u'=') != std::u16string_view::npos || key.front() == u'[' || key.front() == u';' ||
        key.front() == u'#') {
        return false;
    }
    std::u16string stored = StoredValue(value);
    Place place = Find(section, key);
    if (place.keyFound) {
        // The key keeps its line and its spelling; only what follows "=" changes.
        Line& line = lines_[place.keyLine];
        size_t eq = line.text.find(u'=');
        size_t start = eq + 1;
        // Blanks after '=' are kept, so "key = old" becomes "key = new". For an empty value they
        // are dropped and the text ends at '='.
        while (start < line.text.size() && IsBlank(line.text[start]) && !stored.empty()) {
            ++start;
        }
        line.text = line.text.substr(0, start) + stored;
        line.raw = EncodeUtf8(line.text);
        Classify(line);
        return true;
    }
    // Taken before any line is added, and shared by the header and key lines made below.
    std::string end = NewLineEnd();
    auto make = [&](std::u16string text) {
        Line line;
        line.text = std::move(text);
        line.raw = EncodeUtf8(line.text);
        line.end = end;
        Classify(line);
        return line;
    };
    Line keyLine = make(std::u16string(key) + u"=" + stored);
    if (place.sectionFound) {
        // In a section without keys this is the header itself, so the key goes directly beneath
        // it.
        size_t at = place.lastLine;
        // The section may end the file without a line break; the new key would otherwise run on
        // from that line.
        if (lines_[at].end.empty()) {
            lines_[at].end = end;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(keyLine));
        return true;
    }
    EndLastLine();
    lines_.push_back(make(u"[" + std::u16string(section) + u"]"));
    lines_.push_back(std::move(keyLine));
    return true;
}

bool Profile::SetInt(std::u16string_view section, std::u16string_view key, int value) {
    std::string digits = std::to_string(value);
    // std::to_string gives only ASCII digits and perhaps a minus sign, so widening char by char is
    // enough.
    return SetString(section, key, std::u16string(digits.begin(), digits.end()));
}

}  // namespace plat
