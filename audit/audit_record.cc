/*
 * Turns an audit record into its canonical JSON line and back, and computes the hash that ties it
 * to the record before. RecordContent writes the text that is hashed, and RecordLine reopens that
 * text to put the hash last. ParseRecordLine goes the other way: it cuts the hash off, parses the
 * rest and accepts it if RecordContent gives the same bytes again. Writer and reader share one
 * serializer, so a change to its member order or escaping makes lines already on disk unreadable.
 */
#include "audit/audit_record.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "audit/fingerprint.h"
#include "audit/sha256.h"
#include "host/text/cp1252.h"

namespace velmaris {

namespace {

// Bytes from 0x20 up go out as they are, so the text must be UTF-8 already for the line to parse
// as JSON again; AuditText sees to that.
void AppendJsonText(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  *out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\b': *out += "\\b"; break;
      case '\f': *out += "\\f"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (c < 0x20) {
          *out += "\\u00";
          *out += kHex[c >> 4];
          *out += kHex[c & 0xF];
        } else {
          *out += static_cast<char>(c);
        }
    }
  }
  *out += '"';
}

// Starts with a comma, so a member must already stand in the object; the name goes out unescaped.
void Member(const char* name, const std::string& text, std::string* out) {
  *out += ",\"";
  *out += name;
  *out += "\":";
  AppendJsonText(text, out);
}

void AppendValue(const std::optional<std::string>& value, std::string* out) {
  if (value.has_value()) {
    AppendJsonText(*value, out);
  } else {
    *out += "null";
  }
}

// The loop has no step of its own: DecodeUtf8 moves `pos` past what it decoded. Empty text counts
// as valid.
bool IsValidUtf8(const std::string& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code_point = 0;
    if (!DecodeUtf8(text, &pos, &code_point)) return false;
  }
  return true;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, int* year, unsigned* month, unsigned* day) {
  // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Day 0 becomes
  // 719468: era 4, year of era 369, day of year 306, month index 10, which gives 1970-01-01.
  days += 719468;
  // Division truncates toward zero; the shift for negative days makes it round down, so `doe`
  // stays within 0 to 146096.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so 10 and 11 are January and February, which belong to the next
  // civil year.
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (*month <= 2));
}

}  // namespace

std::string AuditText(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

std::string AuditTimeNow() {
  using namespace std::chrono;
  const long long ms =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  long long days = ms / 86400000;
  long long in_day = ms % 86400000;
  // A clock before 1970 leaves a negative remainder: -1 ms becomes day -1 with 86399999 ms in it.
  if (in_day < 0) {
    in_day += 86400000;
    --days;
  }
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, &year, &month, &day);
  char text[40];
  // Fixed widths with leading zeros let the trail code compare two times as plain text.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year,
                month, day, static_cast<int>(in_day / 3600000),
                static_cast<int>(in_day / 60000 % 60),
                static_cast<int>(in_day / 1000 % 60),
                static_cast<int>(in_day % 1000));
  return text;
}

// Leaves m_Hash out, so it can be called before the hash is known. The order of the calls below is
// the order on disk.
std::string RecordContent(const AuditRecord& record) {
  std::string out = "{\"seq\":" + std::to_string(record.m_Seq);
  Member("time", record.m_Time, &out);
  Member("user", record.m_User, &out);
  Member("host", record.m_Host, &out);
  Member("program", record.m_Program, &out);
  Member("command", record.m_Command, &out);
  Member("event", record.m_Event, &out);
  Member("reason", record.m_Reason, &out);
  out += ",\"changes\":[";
  for (std::size_t i = 0; i < record.m_Changes.size(); ++i) {
    const AuditChange& change = record.m_Changes[i];
    out += i == 0 ? "{\"path\":" : ",{\"path\":";
    AppendJsonText(change.m_Path, &out);
    if (change.m_At.has_value()) {
      out += ",\"at\":";
      AppendJsonText(*change.m_At, &out);
    }
    out += ",\"old\":";
    AppendValue(change.m_Old, &out);
    out += ",\"new\":";
    AppendValue(change.m_New, &out);
    out += '}';
  }
  out += ']';
  // Zero is expressed by absence; a line that spells out "omitted":0 fails the reader's byte
  // comparison.
  if (record.m_Omitted != 0) {
    out += ",\"omitted\":" + std::to_string(record.m_Omitted);
  }
  if (!record.m_Recorded.empty()) Member("recorded", record.m_Recorded, &out);
  Member("before", record.m_Before, &out);
  Member("after", record.m_After, &out);
  out += '}';
  return out;
}

std::string RecordHash(const std::string& previous, const std::string& content) {
  Sha256 sha;
  sha.Update(previous);
  sha.Update(content);
  return kFingerprintPrefix + HexDigest(sha.Finish());
}

std::string RecordLine(const AuditRecord& record) {
  std::string line = RecordContent(record);
  // Drops the closing brace so that the hash can join as the last member.
  line.pop_back();
  Member("hash", record.m_Hash, &line);
  line += "}\n";
  return line;
}

bool ParseRecordLine(const std::string& line, AuditRecord* record,
                     std::string* why) {
  static const std::string kHashKey = ",\"hash\":\"";
  // "sha256:" is 7 characters and the digest 64 in hex, so 71; with the 9 of the key and the
  // closing `"}`, the tail is 82 bytes.
  const std::size_t hash_text = 7 + 2 * Sha256::kDigestBytes;
  const std::size_t tail = kHashKey.size() + hash_text + 2;
  // The length test must come first: it keeps the subtractions below from wrapping on a short
  // line.
  if (line.size() < tail + 2 ||
      line.compare(line.size() - tail, kHashKey.size(), kHashKey) != 0 ||
      line.compare(line.size() - 2, 2, "\"}") != 0) {
    *why = "not a record (no hash at its end)";
    return false;
  }
  AuditRecord read;
  read.m_Hash = line.substr(line.size() - tail + kHashKey.size(), hash_text);
  if (!IsFingerprintText(read.m_Hash)) {
    *why = "not a record (its hash is not a SHA-256 in lower-case hex)";
    return false;
  }
  const std::string content = line.substr(0, line.size() - tail) + "}";
  // With exceptions switched off, bad JSON comes back as a discarded value.
  const nlohmann::json json = nlohmann::json::parse(content, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    *why = "not a record (not a JSON object)";
    return false;
  }
  auto text = [&](const char* name, std::string* out, bool required) {
    const auto found = json.find(name);
    if (found == json.end()) return !required;
    if (!found->is_string()) return false;
    *out = found->get<std::string>();
    return true;
  };
  auto count = [&](const char* name, std::uint64_t* out, bool required) {
    const auto found = json.find(name);
    if (found == json.end()) return !required;
    // Turns down negative numbers and fractions, which a conversion would otherwise alter
    // silently.
    if (!found->is_number_unsigned()) return false;
    *out = found->get<std::uint64_t>();
    return true;
  };
  bool ok = count("seq", &read.m_Seq, true) && text("time", &read.m_Time, true) &&
            text("user", &read.m_User, true) && text("host", &read.m_Host, true) &&
            text("program", &read.m_Program, true) &&
            text("command", &read.m_Command, true) &&
            text("event", &read.m_Event, true) &&
            text("reason", &read.m_Reason, true) &&
            count("omitted", &read.m_Omitted, false) &&
            text("recorded", &read.m_Recorded, false) &&
            text("before", &read.m_Before, true) && text("after", &read.m_After, true);
  const auto changes = json.find("changes");
  ok = ok && changes != json.end() && changes->is_array();
  if (ok) {
    for (const nlohmann::json& item : *changes) {
      AuditChange change;
      // Presence is tested before each lookup, because operator[] on a const object must not be
      // given a key it lacks.
      if (!item.is_object() || !item.contains("path") || !item["path"].is_string() ||
          !item.contains("old") || !item.contains("new")) {
        ok = false;
        break;
      }
      change.m_Path = item["path"].get<std::string>();
      if (item.contains("at")) {
        if (!item["at"].is_string()) {
          ok = false;
          break;
        }
        change.m_At = item["at"].get<std::string>();
      }
      for (auto [key, value] : {std::make_pair("old", &change.m_Old),
                                std::make_pair("new", &change.m_New)}) {
        const nlohmann::json& member = item[key];
        if (member.is_string()) {
          *value = member.get<std::string>();
        } else if (!member.is_null()) {
          ok = false;
        }
      }
      read.m_Changes.push_back(std::move(change));
    }
  }
  if (!ok) {
    *why = "not a record (a member is missing or of the wrong kind)";
    return false;
  }
  if (RecordContent(read) != content) {
    *why = "not a record in its own canonical form (bytes were changed or added)";
    return false;
  }
  *record = std::move(read);
  return true;
}

}  // namespace velmaris
