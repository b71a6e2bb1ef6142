/*
 * Turns the text into a list of Line records and back. Parse classifies each line and hands keys
 * to ParseKey and values to ParseValue, which reads the name and passes the rest to ParseData.
 * Each record holds both the raw bytes and the parsed meaning: Find and Entries use the meaning,
 * Text joins the bytes. Set must therefore change both together, building the new bytes with
 * ValueLine. The parsing helpers report only a message, and Parse adds the line number.
 */
#include "host/configuration/reg_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace velmaris {

namespace {

constexpr char kHeader[] = "REGEDIT4";
constexpr char kRoot[] = "HKEY_LOCAL_MACHINE";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(const std::string& s, std::size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// True at the very end of the string too, so a line that simply stops passes as having nothing
// after its last token.
bool OnlyBlanksFrom(const std::string& s, std::size_t i) {
  return SkipBlanks(s, i) == s.size();
}

// Returns 0 to 15, or -1 for any other character; callers test the sign before using the result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives the low eight bits as two lower-case digits, high half first: 27 is 0x1b and gives "1b".
// Higher bits are dropped.
std::string Hex2(unsigned value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
  return out;
}

// Reads a quoted string starting at s[*i] (a '"'); on success *i is one past
// the closing quote.
bool ReadQuoted(const std::string& s, std::size_t* i, std::string* out,
                std::string* error) {
  // The text is gathered in a local and `*i` and `*out` change only at the closing quote, so a
  // failure leaves both as they were.
  std::size_t j = *i + 1;
  std::string text;
  while (j < s.size()) {
    const char c = s[j];
    if (c == '"') {
      *out = std::move(text);
      *i = j + 1;
      return true;
    }
    if (c == '\\') {
      // A backslash as the last character has nothing to escape, so it is reported as an
      // unterminated string.
      if (j + 1 >= s.size()) break;
      const char next = s[j + 1];
      if (next != '\\' && next != '"') {
        *error = "unknown escape \"\\" + std::string(1, next) +
                 "\" (only \\\\ and \\\" are known)";
        return false;
      }
      text += next;
      j += 2;
      continue;
    }
    text += c;
    ++j;
  }
  *error = "unterminated string";
  return false;
}

// The inverse of ReadQuoted: it escapes just the two characters that function accepts after a
// backslash, so a"b becomes "a\"b" and reads back unchanged.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A line break would split the value over two lines and a NUL byte makes Parse fail, and the
// format has no escape for either. Set checks this before it touches any line.
bool Writable(const std::string& text) {
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

// Produces text that ParseValue reads back. An empty name is written as @, which ParseValue turns
// into an empty name again.
std::string ValueLine(const std::string& name, const RegistryValue& value) {
  std::string line = name.empty() ? "@" : Quote(name);
  line += '=';
  switch (value.m_Type) {
    case RegistryValue::Type::kString:
      line += Quote(value.m_Text);
      break;
    case RegistryValue::Type::kDword: {
      line += "dword:";
      // Highest byte first, always eight digits: 26 gives 00, 00, 00, 1a, so "dword:0000001a".
      for (int shift = 24; shift >= 0; shift -= 8) {
        line += Hex2((value.m_Dword >> shift) & 0xFF);
      }
      break;
    }
    case RegistryValue::Type::kBinary: {
      line += "hex:";
      // Commas go between bytes only, since ParseData refuses a trailing one. Bytes 10 and 27 give
      // "hex:0a,1b", and no bytes give a bare "hex:", which parses as empty binary data.
      for (std::size_t k = 0; k < value.m_Text.size(); ++k) {
        if (k > 0) line += ',';
        line += Hex2(static_cast<unsigned char>(value.m_Text[k]));
      }
      break;
    }
  }
  return line;
}

// Parses "[...]" in `line` into the key below the root.
bool ParseKey(const std::string& line, std::size_t start, std::string* key,
              std::string* error) {
  // The last ']' on the line closes the key, so an earlier one counts as part of the key's name.
  const std::size_t close = line.rfind(']');
  if (close == std::string::npos || close < start) {
    *error = "unterminated key (no ']')";
    return false;
  }
  if (!OnlyBlanksFrom(line, close + 1)) {
    *error = "text after the key's ']'";
    return false;
  }
  const std::string path = line.substr(start + 1, close - start - 1);
  if (!path.empty() && path[0] == '-') {
    *error = "key deletion is not supported";
    return false;
  }
  // Splits at the first backslash: HKEY_LOCAL_MACHINE\A\B gives the root and the key A\B. Without
  // a backslash the whole path is the root and the key is empty. Backslashes are plain separators
  // here, not escapes.
  const std::size_t slash = path.find('\\');
  const std::string root = path.substr(0, slash);
  if (!RegistryBackend::SameName(root, kRoot)) {
    *error = "unknown root key \"" + root + "\" (only " + kRoot + ")";
    return false;
  }
  *key = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  return true;
}

// Parses the data after '=' that starts at line[i].
bool ParseData(const std::string& line, std::size_t i, RegistryValue* value,
               std::string* error) {
  if (i < line.size() && line[i] == '"') {
    std::string text;
    if (!ReadQuoted(line, &i, &text, error)) return false;
    if (!OnlyBlanksFrom(line, i)) {
      *error = "text after the string's closing quote";
      return false;
    }
    *value = RegistryValue::String(std::move(text));
    return true;
  }
  // `i` may equal the line's length when nothing follows '='; compare then finds no match and the
  // call ends at the last error below. The prefixes must be in lower case.
  if (line.compare(i, 6, "dword:") == 0) {
    std::size_t j = i + 6;
    std::uint32_t dword = 0;
    int digits = 0;
    while (j < line.size() && HexDigit(line[j]) >= 0) {
      // Stops at a ninth digit before it is shifted in, so `dword` cannot overflow; the count of 9
      // then fails the check below. "dword:1f" goes 1, then 1 * 16 + 15 = 31.
      if (++digits > 8) break;
      dword = (dword << 4) | static_cast<std::uint32_t>(HexDigit(line[j]));
      ++j;
    }
    if (digits < 1 || digits > 8 || !OnlyBlanksFrom(line, j)) {
      *error = "bad dword (1 to 8 hex digits after \"dword:\")";
      return false;
    }
    *value = RegistryValue::Dword(dword);
    return true;
  }
  if (line.compare(i, 4, "hex:") == 0) {
    // Continuation lines were joined by the caller with "\\\n" kept; skip
    // them here along with blanks.
    std::size_t j = i + 4;
    std::string bytes;
    // Bytes and commas must alternate, and this flag says which comes next. "0a,1b" adds 10, takes
    // the comma, then adds 1 * 16 + 11 = 27.
    bool expect_byte = true;
    while (true) {
      while (j < line.size() &&
             (IsBlank(line[j]) || line[j] == '\r' || line[j] == '\n' ||
              line[j] == '\\')) {
        if (line[j] == '\\') {
          // Only a continuation: a '\' followed by blanks and a line end.
          std::size_t k = SkipBlanks(line, j + 1);
          if (k < line.size() && line[k] == '\r') ++k;
          // A backslash with no line end after it is an error, which also covers one on the last
          // line of a text that ends there.
          if (k >= line.size() || line[k] != '\n') {
            *error = "bad hex data";
            return false;
          }
        }
        ++j;
      }
      if (j >= line.size()) break;
      if (expect_byte) {
        if (j + 1 >= line.size() || HexDigit(line[j]) < 0 ||
            HexDigit(line[j + 1]) < 0) {
          *error = "bad hex data (two hex digits a byte, commas between)";
          return false;
        }
        bytes += static_cast<char>(HexDigit(line[j]) * 16 +
                                   HexDigit(line[j + 1]));
        j += 2;
        expect_byte = false;
      } else {
        if (line[j] != ',') {
          *error = "bad hex data (two hex digits a byte, commas between)";
          return false;
        }
        ++j;
        expect_byte = true;
      }
    }
    // Still waiting for a byte after at least one was read means the list ended in a comma. With
    // no bytes read, the list is just empty and is accepted.
    if (expect_byte && !bytes.empty()) {
      *error = "bad hex data (a comma ends it)";
      return false;
    }
    *value = RegistryValue::Binary(std::move(bytes));
    return true;
  }
  if (line.compare(i, 4, "hex(") == 0) {
    *error = "unsupported value type \"hex(...)\"";
    return false;
  }
  if (i < line.size() && line[i] == '-') {
    *error = "value deletion is not supported";
    return false;
  }
  *error = "unrecognised value data";
  return false;
}

// Parses a value line (name, '=', data).
bool ParseValue(const std::string& line, std::size_t i, std::string* name,
                RegistryValue* value, std::string* error) {
  // Parse calls this only with `i` on a '"' or '@', so the index is valid and ReadQuoted starts on
  // its opening quote.
  if (line[i] == '@') {
    name->clear();
    ++i;
  } else if (!ReadQuoted(line, &i, name, error)) {
    return false;
  }
  i = SkipBlanks(line, i);
  if (i >= line.size() || line[i] != '=') {
    *error = "expected '=' after the value name";
    return false;
  }
  i = SkipBlanks(line, i + 1);
  return ParseData(line, i, value, error);
}

bool EndsWithContinuation(const std::string& raw) {
  std::size_t end = raw.size();
  while (end > 0 && IsBlank(raw[end - 1])) --end;
  return end > 0 && raw[end - 1] == '\\';
}

}  // namespace

bool RegFile::Parse(const std::string& text, RegFile* file,
                    RegFileError* error) {
  // Cleared at once and filled only at the end from the local `lines`, so a failure part way
  // leaves no partial result.
  file->m_Lines.clear();
  std::vector<Line> lines;
  bool header_seen = false;
  bool in_key = false;
  std::string current_key;
  std::size_t pos = 0;
  int line_number = 0;

  auto fail = [&](int at, std::string message) {
    error->m_Line = at;
    error->m_Message = std::move(message);
    return false;
  };
  // Takes the next physical line: its bytes without the end, and the end.
  auto next_line = [&](std::string* raw, std::string* end) {
    const std::size_t nl = text.find('\n', pos);
    std::size_t stop = nl == std::string::npos ? text.size() : nl;
    std::size_t content_end = stop;
    // Only a '\r' directly before a '\n' belongs to the line end: "a\r\n" splits into "a" and
    // "\r\n". The `stop > pos` test keeps an empty line from looking at the character before it.
    if (nl != std::string::npos && stop > pos && text[stop - 1] == '\r') {
      --content_end;
    }
    *raw = text.substr(pos, content_end - pos);
    *end = text.substr(content_end, (nl == std::string::npos ? stop : nl + 1) -
                                        content_end);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    ++line_number;
  };

  while (pos < text.size()) {
    Line line;
    next_line(&line.m_Raw, &line.m_End);
    // Joining continuation lines advances `line_number`, so the starting number is kept for errors
    // in the value as a whole.
    const int first_line = line_number;
    if (line.m_Raw.find('\0') != std::string::npos) {
      return fail(first_line, "NUL byte in the line");
    }
    const std::size_t i = SkipBlanks(line.m_Raw, 0);
    if (i == line.m_Raw.size()) {
      line.m_Kind = LineKind::kBlank;
    } else if (!header_seen) {
      // The second test admits blanks after the header word; blanks before it were already
      // skipped. Comments are tested later, so one above the header is an error.
      if (line.m_Raw.substr(i) != kHeader &&
          !(line.m_Raw.compare(i, 8, kHeader) == 0 &&
            OnlyBlanksFrom(line.m_Raw, i + 8))) {
        return fail(first_line, "missing \"REGEDIT4\" header");
      }
      line.m_Kind = LineKind::kHeader;
      header_seen = true;
    } else if (line.m_Raw[i] == ';') {
      line.m_Kind = LineKind::kComment;
    } else if (line.m_Raw[i] == '[') {
      std::string message;
      if (!ParseKey(line.m_Raw, i, &line.m_Key, &message)) {
        return fail(first_line, message);
      }
      line.m_Kind = LineKind::kKey;
      current_key = line.m_Key;
      in_key = true;
    } else if (line.m_Raw[i] == '"' || line.m_Raw[i] == '@') {
      if (!in_key) return fail(first_line, "value outside any key");
      // A hex list may go on over several lines, each ending in '\'.
      std::string joined = line.m_Raw;
      // Only a line with "hex:" in it is joined; another line ending in a backslash goes to
      // ParseValue as it is. Each pass moves the previous line end into `joined` before taking the
      // next one, so m_Raw plus m_End still equals the original bytes.
      while (EndsWithContinuation(joined) && pos < text.size() &&
             joined.find("hex:") != std::string::npos) {
        std::string raw;
        std::string end;
        joined += line.m_End;
        next_line(&raw, &end);
        if (raw.find('\0') != std::string::npos) {
          return fail(line_number, "NUL byte in the line");
        }
        joined += raw;
        line.m_End = end;
      }
      line.m_Raw = joined;
      std::string message;
      if (!ParseValue(line.m_Raw, i, &line.m_Name, &line.m_Value, &message)) {
        return fail(first_line, message);
      }
      line.m_Kind = LineKind::kValue;
      line.m_Key = current_key;
    } else {
      return fail(first_line, "unrecognised line");
    }
    lines.push_back(std::move(line));
  }
  file->m_Lines = std::move(lines);
  return true;
}

bool RegFile::Find(const std::string& key, const std::string& name,
                   RegistryValue* value) const {
  // Searching from the end makes the last duplicate win, in agreement with Entries and with the
  // value that Set changes.
  for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it) {
    if (it->m_Kind == LineKind::kValue &&
        RegistryBackend::SameName(it->m_Key, key) &&
        RegistryBackend::SameName(it->m_Name, name)) {
      if (value != nullptr) *value = it->m_Value;
      return true;
    }
  }
  return false;
}

// Names compare without regard to ASCII letter case; a folded copy of key and
// name finds an earlier entry in one lookup, so a file of many values lists
// in time linear in its size. A NUL byte never parses, so it can part them.
std::vector<RegistryEntry> RegFile::Entries() const {
  std::vector<RegistryEntry> entries;
  std::unordered_map<std::string, std::size_t> index;
  std::string folded;
  for (const Line& line : m_Lines) {
    if (line.m_Kind != LineKind::kValue) continue;
    folded.assign(line.m_Key);
    folded.push_back('\0');
    folded.append(line.m_Name);
    for (char& c : folded) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const auto found = index.find(folded);
    if (found != index.end()) {
      // Only the value is replaced; the entry keeps its first position and spelling. `index` maps
      // each folded name to its place in `entries`.
      entries[found->second].m_Value = line.m_Value;
      continue;
    }
    index.emplace(folded, entries.size());
    entries.push_back(RegistryEntry{line.m_Key, line.m_Name, line.m_Value});
  }
  return entries;
}

// Takes the first line end present, so added lines match a file that uses "\r\n". The fallback
// serves an empty text or a single line without an end.
std::string RegFile::LineEnd() const {
  for (const Line& line : m_Lines) {
    if (!line.m_End.empty()) return line.m_End;
  }
  return "\n";
}

bool RegFile::Set(const std::string& key, const std::string& name,
                  const RegistryValue& value, std::string* error) {
  // All refusals happen here, before the first change, so a false return leaves the lines
  // untouched. Binary data needs no check because it is written as hex digits.
  if (!Writable(key) || key.find(']') != std::string::npos ||
      !Writable(name) ||
      (value.m_Type == RegistryValue::Type::kString &&
       !Writable(value.m_Text))) {
    *error = "a line break, NUL byte or ']' in the key, or a line break or "
             "NUL byte in the name or text, cannot be stored in the file";
    return false;
  }
  const std::string text = ValueLine(name, value);
  for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it) {
    if (it->m_Kind == LineKind::kValue &&
        RegistryBackend::SameName(it->m_Key, key) &&
        RegistryBackend::SameName(it->m_Name, name)) {
      // The new text replaces the whole raw line, including any continuation lines, while m_End
      // stays, so the next line still starts on its own.
      it->m_Raw = text;
      it->m_Value = value;
      return true;
    }
  }
  const std::string end = LineEnd();
  Line added;
  added.m_Kind = LineKind::kValue;
  added.m_Raw = text;
  added.m_End = end;
  added.m_Key = key;
  added.m_Name = name;
  added.m_Value = value;

  // After the last value (or the key line) of the last section of the key.
  std::size_t insert_at = m_Lines.size();
  bool found_section = false;
  // Finds the last section of the key, then the last value in it. With the key line at 3, a value
  // at 4 and a comment at 5, `insert_at` is 5 and the comment stays below the new value. A section
  // without values gets it right after the key line.
  for (std::size_t k = m_Lines.size(); k-- > 0;) {
    if (m_Lines[k].m_Kind == LineKind::kKey &&
        RegistryBackend::SameName(m_Lines[k].m_Key, key)) {
      found_section = true;
      insert_at = k + 1;
      for (std::size_t m = k + 1; m < m_Lines.size(); ++m) {
        if (m_Lines[m].m_Kind == LineKind::kKey) break;
        if (m_Lines[m].m_Kind == LineKind::kValue) insert_at = m + 1;
      }
      break;
    }
  }
  if (found_section) {
    // `insert_at` is at least 1 here, as it follows a key line. If the line before it ended the
    // file without a line end, it needs one now, or the new value would run on from it.
    if (m_Lines[insert_at - 1].m_End.empty()) {
      m_Lines[insert_at - 1].m_End = end;
    }
    m_Lines.insert(m_Lines.begin() + static_cast<std::ptrdiff_t>(insert_at),
                   std::move(added));
    return true;
  }

  bool has_header = false;
  for (const Line& line : m_Lines) {
    if (line.m_Kind == LineKind::kHeader) has_header = true;
  }
  // The same care for a last line without an end, before a header or section is appended after it.
  if (!m_Lines.empty() && m_Lines.back().m_End.empty()) {
    m_Lines.back().m_End = end;
  }
  // A parsed text lacks a header only when it is empty or all blanks, so the header can go after
  // those blank lines and still be the first that is not blank.
  if (!has_header) {
    Line header;
    header.m_Kind = LineKind::kHeader;
    header.m_Raw = kHeader;
    header.m_End = end;
    m_Lines.push_back(std::move(header));
  }
  if (!m_Lines.empty() && m_Lines.back().m_Kind != LineKind::kBlank) {
    Line blank;
    blank.m_End = end;
    m_Lines.push_back(std::move(blank));
  }
  Line section;
  section.m_Kind = LineKind::kKey;
  // An empty key gets no backslash, giving [HKEY_LOCAL_MACHINE], which ParseKey reads back as the
  // empty key.
  section.m_Raw = "[" + std::string(kRoot) + (key.empty() ? "" : "\\") + key +
                  "]";
  section.m_End = end;
  section.m_Key = key;
  m_Lines.push_back(std::move(section));
  m_Lines.push_back(std::move(added));
  return true;
}

std::string RegFile::Text() const {
  std::string text;
  for (const Line& line : m_Lines) {
    text += line.m_Raw;
    text += line.m_End;
  }
  return text;
}

int ParseRegFileText(const std::string& text) {
  RegFile file;
  RegFileError error;
  if (!RegFile::Parse(text, &file, &error)) {
    // A refused text must still come with a line number of 1 or more and a message; a failure
    // without them counts as a fault.
    if (error.m_Line < 1 || error.m_Message.empty()) return -1;
    return 0;
  }
  if (file.Text() != text) return -1;
  std::string message;
  // The probe text is x\"y, holding both characters that need an escape, so it exercises Quote and
  // ReadQuoted together. It is looked up below in another letter case to cover the name comparison
  // too.
  const RegistryValue probe = RegistryValue::String("x\\\"y");
  if (!file.Set("Probe\\Key", "Probe", probe, &message)) return -1;
  RegFile again;
  if (!RegFile::Parse(file.Text(), &again, &error)) return -1;
  RegistryValue found;
  if (!again.Find("probe\\key", "PROBE", &found) ||
      found.m_Type != probe.m_Type || found.m_Text != probe.m_Text) {
    return -1;
  }
  return 1;
}

}  // namespace velmaris
