// Writes the seed corpora and dictionaries of the fuzz targets:
//   make_seeds <folder>
// gives <folder>/<target>/ seeds and <folder>/<target>.dict for each target.
// Method seeds are real saved methods (default, edited, long timetable, odd
// texts); configuration seeds are real configuration files; the method
// dictionary holds every field name found in the saved files, so it follows
// the schema without being kept by hand.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_node.h"
#include "host/configuration/file_registry.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "tests/support/file_bytes.h"
#include "tests/support/reseal.h"
#include "tests/support/sample_methods.h"

namespace fs = std::filesystem;

namespace {

// Reads four bytes with the lowest first, the inverse of Le32: FE FF FF FF gives 0xFFFFFFFE, which
// callers cast to -2. The casts through unsigned char keep a byte such as 0xB5 from being
// sign-extended over the higher ones. There is no range check, so the caller must know that at + 4
// lies within b.
std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The two-byte counterpart of U32, used for name lengths; the same precondition holds for at + 2.
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(
      static_cast<unsigned char>(b[at]) |
      static_cast<unsigned char>(b[at + 1]) << 8);
}

// The end of the object stored at b[at, end) when every field frame fits,
// else 0. Collects the field names of it and of what it nests.
std::size_t Walk(const std::string& b, std::size_t at, std::size_t end,
                 std::set<std::string>* names) {
  // The offsets are unsigned, so at must not exceed end, or the difference would wrap round and
  // pass the test. Each later check relies on p or payload having been kept at or below end by the
  // one before it.
  if (end - at < 4) return 0;
  const std::uint32_t count = U32(b, at);
  // A field frame is a 2-byte name length, the name, a 4-byte type code, a 4-byte payload length
  // and the payload. With at = 0, a first field named "Name" with 3 payload bytes has its payload
  // at 4 + 2 + 4 + 8 = 18, and the next frame starts at 21.
  std::size_t p = at + 4;
  std::set<std::string> found;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Ten bytes are the smallest frame, with an empty name and an empty payload. Having them makes
    // the U16 read valid and keeps the subtraction of 2 in the next check from wrapping.
    if (end - p < 10) return 0;
    const std::size_t name_length = U16(b, p);
    if (end - p - 2 < name_length + 8) return 0;
    found.insert(b.substr(p + 2, name_length));
    const std::int32_t code = static_cast<std::int32_t>(U32(b, p + 2 + name_length));
    const std::size_t length = U32(b, p + 2 + name_length + 4);
    const std::size_t payload = p + 2 + name_length + 8;
    if (length > end - payload) return 0;
    if (code == -1) {
      // The result is not needed: the next frame is found from the stored length, so a nested
      // object that does not walk only contributes no names.
      Walk(b, payload, payload + length, &found);
    } else if (code == -2) {
      // Routine items are raw 4-byte values or objects, in any order.
      std::size_t q = payload;
      while (q < payload + length) {
        const std::size_t next = Walk(b, q, payload + length, &found);
        // Nothing marks which kind an item is, so each offset is first tried as an object. A
        // leading item count whose supposed frames do not fit gives 0 and is stepped over as 4 raw
        // bytes. The step is at least 4, so the loop ends; it may overshoot the payload, which is
        // harmless because p is set from the length and not from q.
        q = next != 0 && next > q + 4 ? next : q + 4;
      }
    }
    p = payload + length;
  }
  // Names are handed over only once the whole object has fitted. Raw values misread as an object
  // that breaks off halfway therefore leave no stray names in the caller's set.
  names->insert(found.begin(), found.end());
  return p;
}

// Writes bytes in the quoted form a libFuzzer dictionary takes: backslash and quote get a
// backslash, and bytes outside printable ASCII become hex, so a tab turns into \x09.
std::string Escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      // Room for the backslash, the x, two hex digits and the terminating zero.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Ends the program with status 1 when the file cannot be written, so callers need not check and a
// run that returns 0 has written every file passed here.
void WriteFile(const fs::path& path, const std::string& bytes) {
  if (!test_support::WriteBytes(path.u8string(), bytes)) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

// Each word becomes a line such as w0="Value". Empty words are skipped without using up a number,
// since an empty entry gives the fuzzer nothing to insert.
void WriteDict(const fs::path& path, const std::vector<std::string>& words) {
  std::string text;
  int n = 0;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    text += "w" + std::to_string(n++) + "=\"" + Escape(word) + "\"\n";
  }
  WriteFile(path, text);
}

// The shifts are done on the unsigned value, so negative codes split into bytes cleanly: -2 gives
// FE FF FF FF and 4 gives 04 00 00 00. The result is four bytes long even when some are zero.
std::string Le32(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                     static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Type codes as they are stored, for the dictionaries of the targets that read framed fields. Walk
// descends into -1 (a nested object) and -2 (a routine) and steps over the payload of the others
// by its length.
const std::vector<std::string>& TypeCodes() {
  static const std::vector<std::string> codes = {Le32(-3), Le32(-2), Le32(-1),
                                                 Le32(4)};
  return codes;
}

void MethodSeeds(const fs::path& folder) {
  struct Sample {
    const char* name;
    CVelMarisMethod method;
  };
  std::vector<Sample> samples;
  samples.push_back({"default", sample_methods::Default()});
  samples.push_back({"empty_timetable", sample_methods::Edited(0)});
  samples.push_back({"edited", sample_methods::Edited(4)});
  samples.push_back({"full_gradient", sample_methods::Edited(40)});
  samples.push_back({"odd_strings", sample_methods::OddStrings()});

  std::set<std::string> names;
  // Both targets read the same kind of file, so each gets its own copy of every sample. The names
  // gathered on the second pass are the same ones, and the set absorbs them.
  for (const char* target : {"method_file", "method_roundtrip"}) {
    fs::create_directories(folder / target);
    for (Sample& sample : samples) {
      const fs::path path = folder / target / (std::string(sample.name) + ".vmm");
      if (sample.method.PutMethodToDiskFile(path.string()) != 1) {
        std::fprintf(stderr, "make_seeds: cannot save %s\n", path.string().c_str());
        std::exit(1);
      }
      const std::string bytes = test_support::ReadBytes(path.u8string());
      // The walk covers only the stored object, between the file header and the trailing checksum.
      Walk(bytes, test_support::kHeaderBytes,
           bytes.size() - test_support::kChecksumBytes, &names);
    }
  }
  std::vector<std::string> words(names.begin(), names.end());
  words.push_back("VMLCMETH");
  // The explicit length is needed because a plain literal would end at its first zero byte.
  words.push_back(std::string("\x01\x00\x00\x00", 4));
  words.insert(words.end(), TypeCodes().begin(), TypeCodes().end());
  WriteDict(folder / "method_file.dict", words);
  WriteDict(folder / "method_roundtrip.dict", words);
}

// Where the routine field `name` sits in the object at b[at, end), also
// inside the items of other routines: its payload and the offsets of the
// length fields around it, outermost first.
struct RoutineAt {
  // Offset of the first payload byte, just after the field's own length.
  std::size_t m_Payload = 0;
  // One past the last payload byte.
  std::size_t m_End = 0;
  // The last entry is the length field of the routine itself. All of these offsets lie before
  // m_Payload, so a change of size inside the payload does not move them.
  std::vector<std::size_t> m_Lengths;
};

// Searches depth first in stored order and stops at the first routine field with that name. It
// reads frames with the same checks as Walk and gives up on an object whose frame does not fit.
// found is written only when the result is true.
bool FindRoutine(const std::string& b, std::size_t at, std::size_t end,
                 const std::string& name, std::vector<std::size_t> lengths,
                 RoutineAt* found) {
  if (end - at < 4) return false;
  const std::uint32_t count = U32(b, at);
  std::size_t p = at + 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - p < 10) return false;
    const std::size_t name_length = U16(b, p);
    if (end - p - 2 < name_length + 8) return false;
    const std::string field = b.substr(p + 2, name_length);
    const std::int32_t code = static_cast<std::int32_t>(U32(b, p + 2 + name_length));
    const std::size_t length_at = p + 2 + name_length + 4;
    const std::size_t length = U32(b, length_at);
    const std::size_t payload = length_at + 4;
    if (length > end - payload) return false;
    // A fresh copy for each field, so the lengths of fields already passed do not end up in the
    // path of a later one.
    std::vector<std::size_t> inner = lengths;
    inner.push_back(length_at);
    if (code == -2 && field == name) {
      *found = {payload, payload + length, inner};
      return true;
    }
    if (code == -1 &&
        FindRoutine(b, payload, payload + length, name, inner, found)) {
      return true;
    }
    if (code == -2) {
      // Routine items are raw 4-byte values or objects, in any order.
      std::set<std::string> unused;
      std::size_t q = payload;
      while (q < payload + length) {
        // The items of a routine carry no length of their own, so the path handed down ends with
        // the routine's length field.
        if (FindRoutine(b, q, payload + length, name, inner, found)) return true;
        const std::size_t next = Walk(b, q, payload + length, &unused);
        q = next != 0 && next > q + 4 ? next : q + 4;
      }
    }
    p = payload + length;
  }
  return false;
}

struct StoredField {
  std::string m_Name;
  std::int32_t m_Code;
  std::string m_Payload;
};

// Cuts an object into its fields without checking any bounds, so it may be given only an object
// that Walk has accepted. Payloads are kept as raw bytes, nested objects included.
std::vector<StoredField> Split(const std::string& b, std::size_t at) {
  std::vector<StoredField> fields;
  const std::uint32_t count = U32(b, at);
  std::size_t p = at + 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t name_length = U16(b, p);
    const std::size_t length = U32(b, p + 2 + name_length + 4);
    fields.push_back({b.substr(p + 2, name_length),
                      static_cast<std::int32_t>(U32(b, p + 2 + name_length)),
                      b.substr(p + 2 + name_length + 8, length)});
    p += 2 + name_length + 8 + length;
  }
  return fields;
}

// The inverse of Split: joining unchanged fields gives back the same bytes. The field count and
// every length are computed from the contents, so an edited list still comes out as a well-framed
// object.
std::string Joined(const std::vector<StoredField>& fields) {
  std::string b = Le32(static_cast<std::int32_t>(fields.size()));
  for (const StoredField& field : fields) {
    const auto n = static_cast<std::uint16_t>(field.m_Name.size());
    b += static_cast<char>(n);
    b += static_cast<char>(n >> 8);
    b += field.m_Name;
    b += Le32(field.m_Code);
    b += Le32(static_cast<std::int32_t>(field.m_Payload.size()));
    b += field.m_Payload;
  }
  return b;
}

// The gradient rows at the edge of the loader's row template: a method
// whose rows all have the saved shape (every row after the second is
// loaded through the template), and the same method with its third row one
// change away from that shape in each way the template refuses: a renamed
// field, a dropped one, an extra one, a reordered pair, a changed type
// code, a changed length. The lengths around the row follow its new size
// and the checksum is made to match, so each seed reaches the row.
void TemplateSeeds(const fs::path& folder) {
  const fs::path scratch = folder / "template_rows.vmm";
  CVelMarisMethod method = sample_methods::Edited(6);
  if (method.PutMethodToDiskFile(scratch.string()) != 1) {
    std::fprintf(stderr, "make_seeds: cannot save %s\n", scratch.string().c_str());
    std::exit(1);
  }
  const std::string file = test_support::ReadBytes(scratch.u8string());
  // The scratch file lies directly in the output folder, and only its bytes are needed from here
  // on.
  fs::remove(scratch);
  RoutineAt rows;
  if (!FindRoutine(file, test_support::kHeaderBytes,
                   file.size() - test_support::kChecksumBytes, "Gradient Array",
                   {}, &rows)) {
    std::fprintf(stderr, "make_seeds: no gradient rows in the saved method\n");
    std::exit(1);
  }
  // The count, then the rows one after the other.
  std::set<std::string> unused;
  // Steps over the 4-byte row count, then over two rows, which leaves row at the start of the
  // third. A row that does not walk sets row to 0, which ends the loop and is reported below.
  std::size_t row = rows.m_Payload + 4;
  for (int i = 0; i < 2 && row != 0; ++i) row = Walk(file, row, rows.m_End, &unused);
  const std::size_t row_end = row != 0 ? Walk(file, row, rows.m_End, &unused) : 0;
  if (row_end == 0) {
    std::fprintf(stderr, "make_seeds: gradient rows do not walk\n");
    std::exit(1);
  }
  const std::vector<StoredField> fields = Split(file, row);

  struct Change {
    const char* m_Name;
    std::vector<StoredField> m_Fields;
  };
  std::vector<Change> changes;
  changes.push_back({"renamed_field", fields});
  // One byte is overwritten in place, so the name keeps its length and the row its size. The name
  // must have at least ten characters.
  changes.back().m_Fields[1].m_Name[9] = 'a';
  changes.push_back({"dropped_field", fields});
  changes.back().m_Fields.erase(changes.back().m_Fields.begin() + 5);
  changes.push_back({"extra_field", fields});
  // The name has 15 bytes and the payload 4, so the row grows by 2 + 15 + 8 + 4 = 29 bytes, and
  // Joined raises the field count by one.
  changes.back().m_Fields.push_back({"Gradient\tEvent9", 4, Le32(1)});
  changes.push_back({"reordered_pair", fields});
  std::swap(changes.back().m_Fields[1], changes.back().m_Fields[2]);
  changes.push_back({"changed_type_code", fields});
  changes.back().m_Fields[0].m_Code = -3;
  changes.push_back({"changed_length", fields});
  // Four zero bytes more in the payload; Joined stores the matching length, so the frame stays
  // whole and only differs from the saved shape.
  changes.back().m_Fields[0].m_Payload += std::string(4, '\0');

  for (const char* target : {"method_file", "method_roundtrip"}) {
    fs::create_directories(folder / target);
    WriteFile(folder / target / "template_rows.vmm", file);
    for (const Change& change : changes) {
      const std::string stored = Joined(change.m_Fields);
      std::string seed = file.substr(0, row) + stored + file.substr(row_end);
      // Signed, because the dropped field makes the row shorter. The row count before the rows
      // stays valid, since one row replaces another.
      const std::int64_t grown = static_cast<std::int64_t>(stored.size()) -
                                 static_cast<std::int64_t>(row_end - row);
      // Every length around the row must change by the same amount, or the enclosing frames would
      // no longer end where their contents do. The offsets were taken from the unchanged file and
      // still hold, as they all come before the row.
      for (std::size_t length_at : rows.m_Lengths) {
        const std::int64_t length = U32(seed, length_at) + grown;
        seed.replace(length_at, 4, Le32(static_cast<std::int32_t>(length)));
      }
      WriteFile(folder / target / ("template_" + std::string(change.m_Name) + ".vmm"),
                test_support::Resealed(seed));
    }
  }
}

std::string SaveNode(FuzzNode& node) {
  std::vector<unsigned char> bytes;
  SecureArchive out(bytes, kModeSave);
  node.Archive(out);
  return std::string(bytes.begin(), bytes.end());
}

void ArchiveSeeds(const fs::path& folder) {
  fs::create_directories(folder / "secure_archive");
  FuzzNode empty;
  WriteFile(folder / "secure_archive" / "empty_node", SaveNode(empty));

  // Seven nodes in three levels: the root, three children and one default node under each. The
  // children's names are 0, 5 and 10 bytes of 0xB5, which covers an empty text and bytes outside
  // ASCII.
  FuzzNode tree;
  tree.m_Value = 3;
  tree.m_Name = "root\t%s";
  for (int i = 0; i < 3; ++i) {
    auto child = std::make_unique<FuzzNode>();
    child->m_Value = i;
    child->m_Name = std::string(static_cast<std::size_t>(i) * 5, '\xB5');
    child->m_Leaf.m_Value = -i;
    child->m_Children.push_back(std::make_unique<FuzzNode>());
    tree.m_Children.push_back(std::move(child));
  }
  WriteFile(folder / "secure_archive" / "tree", SaveNode(tree));

  FuzzNode chain;
  // The nodes are held by unique_ptr, so tip stays valid while children are added. The result is
  // 21 nodes, each nested in the one before, to exercise depth where the tree exercises breadth.
  FuzzNode* tip = &chain;
  for (int depth = 0; depth < 20; ++depth) {
    tip->m_Children.push_back(std::make_unique<FuzzNode>());
    tip = tip->m_Children.back().get();
  }
  WriteFile(folder / "secure_archive" / "chain", SaveNode(chain));

  // These names are written by hand and must match those in fuzz_node.h byte for byte, including
  // the tab and the trailing space; a field added there needs its word here.
  std::vector<std::string> words = {"Value", "Name", "Leaf", "Children",
                                    "Leaf Value", "Leaf\tText "};
  words.insert(words.end(), TypeCodes().begin(), TypeCodes().end());
  WriteDict(folder / "secure_archive.dict", words);
}

void RegSeeds(const fs::path& folder) {
  const fs::path dir = folder / "reg_file";
  fs::create_directories(dir);
  // key carries its closing bracket while instruments leaves it off, so that subkeys can be
  // appended; for the Column section the bracket is cut off key again.
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\Configuration]";
  const std::string instruments = "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\Instruments";
  WriteFile(dir / "configuration.reg",
            "REGEDIT4\n\n" + key + "\n\"Gradient\"=dword:00000004\n"
            "\"Sampler Type\"=\"TAVIK Carousel\"\n\n" +
            key.substr(0, key.size() - 1) + "\\Column]\n\"CRP\"=\"1.25\"\n");
  // The same syntax with CRLF line ends and a comment line, where the file above uses bare LF.
  WriteFile(dir / "whole_line.reg",
            "REGEDIT4\r\n\r\n; the line as a lab configures it\r\n" +
            instruments + "]\r\n\"Detectors\"=dword:1\r\n" + instruments +
            "\\PUMP]\r\n\"Make\"=\"VelMaris\"\r\n" + instruments +
            "\\AUTOSAMPLER]\r\n\"Make\"=\"Tavik\"\r\n" + instruments +
            "\\DETECTOR1]\r\n\"Make\"=\"VelMaris\"\r\n\"Type\"=\"UV\"\r\n");
  // Collects the rarer forms: a default value, blanks around names and values, escaped quotes and
  // backslashes, hex bytes continued on a second line, and a last line with no line end. The
  // literal is split before the C because C is a hex digit and would otherwise be read as part of
  // the \xB0 escape.
  WriteFile(dir / "odd_values.reg",
            "REGEDIT4\n" + key + "\n@=\"default\"\n  \"Esc \\\\ \\\"\" = \"a\\\\b\\\"c\"  \n"
            "\"Bytes\"=hex:00,01,fe,\\\n  ff\n\"Empty\"=\"\"\n\t; indented comment\n"
            "\"CRP\"=\"1,25\"\n\"\xB5" "V\"=\"40 \xB0" "C\"");
  WriteFile(dir / "empty.reg", "");
  {
    // A file as the configuration store itself writes it.
    const fs::path written = dir / "written.reg";
    // Set changes a file that already exists, so one left by an earlier run would carry its old
    // values into this seed.
    fs::remove(written);
    velmaris::FileRegistry registry(written.string());
    const std::string config = velmaris::kConfigurationKey;
    const std::string inst = velmaris::kInstrumentsKey;
    registry.Set(config, "Gradient", velmaris::RegistryValue::Dword(4));
    registry.Set(config, "Sampler Type",
                 velmaris::RegistryValue::String("TAVIK Carousel"));
    registry.Set(config + "\\Column", "CRP",
                 velmaris::RegistryValue::String("1.25"));
    registry.Set(inst, "Detectors", velmaris::RegistryValue::Dword(2));
    registry.Set(inst + "\\PUMP", "Make",
                 velmaris::RegistryValue::String("VelMaris"));
    registry.Set(inst + "\\DETECTOR2", "Type",
                 velmaris::RegistryValue::String("UV"));
    // The length is given because the first byte is zero.
    registry.Set(
        inst + "\\DETECTOR2", "Raw",
        velmaris::RegistryValue::Binary(std::string("\x00\xB5\xFF", 3)));
    // The lock file is no seed, and ConfigSeeds would copy it along with the rest of the folder.
    fs::remove(dir / "written.reg.lock");
  }
  // Besides pieces found in the seeds, this holds forms that none of the texts spelled out above
  // contains, such as the key and value deletions "[-" and "=-" and the type "hex(2):".
  WriteDict(folder / "reg_file.dict",
            {"REGEDIT4", "[HKEY_LOCAL_MACHINE", "\\Inlets\\InletKernel",
             "VelMarisControl\\Configuration]", "\"=\"", "\"=dword:",
             "\"=hex:", ",\\\n", "\r\n", "\\\\", "\\\"", "@=", "[-", "=-",
             "hex(2):", "\"Gradient\"", "\"Sampler Type\"", "\"CRP\""});
}

// A method printed under a configuration takes the configuration seeds.
void ConfigSeeds(const fs::path& folder) {
  // Needs the folder and the dictionary that RegSeeds writes, so it has to run after it.
  // Overwriting lets the tool run again on the same folder, where copy_file would otherwise fail
  // on an existing file.
  fs::create_directories(folder / "method_config");
  for (const auto& entry : fs::directory_iterator(folder / "reg_file")) {
    fs::copy_file(entry.path(), folder / "method_config" / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
  fs::copy_file(folder / "reg_file.dict", folder / "method_config.dict",
                fs::copy_options::overwrite_existing);
}

// A seed is one kind byte, the format, a zero byte and then the value: a 4-byte integer for kind
// 0, the raw bytes of a double for kind 1, a text for kind 2. The format "%d" with kind 0 makes 1
// + 2 + 1 + 4 = 8 bytes.
void FormatSeeds(const fs::path& folder) {
  const fs::path dir = folder / "format";
  fs::create_directories(dir);
  const std::vector<std::string> formats = {
      "%d", "%3d", "%.1f", "%.01f", "%.2f", "%.03f", "%5.2f", "%s", "%%",
      "Flow\t%.3f ml/min", "Wavelength\t%d nm", "100 %% A %s",
      "%-8s|", "%08.3f", "%d %d", "no placeholder", "%"};
  int n = 0;
  const std::string value_int = Le32(-1234);
  const double number = -12.345;
  const std::string value_double(reinterpret_cast<const char*>(&number),
                                 sizeof number);
  for (const std::string& format : formats) {
    // Every format is paired with every kind, matching or not, so "%s" also meets an integer and
    // "%d" a text. The 17 formats give 51 files, seed0 to seed50.
    for (char kind : {'\0', '\1', '\2'}) {
      std::string seed(1, kind);
      seed += format;
      seed += '\0';
      seed += kind == '\0' ? value_int : kind == '\1' ? value_double : "Acetonitrile";
      WriteFile(dir / ("seed" + std::to_string(n++)), seed);
    }
  }
  // A directive built from bytes, checked against the C library.
  std::string differential = "\xF0";
  // The explicit length keeps the zero at the end of the four bytes; without it the value would
  // start one byte early.
  differential += std::string("\x04\x08\x02\x00", 4) + value_double;
  WriteFile(dir / "differential", differential);
  WriteDict(folder / "format.dict",
            {"%d", "%s", "%f", "%%", "%.", "%-", "%0", "%5.2f", "%.03f", "\t"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  // Must come before the first method is created: creating one reads the configuration and may
  // store a default gradient type. An empty registry in memory keeps the seeds independent of the
  // machine and its configuration untouched.
  velmaris::SetRegistryBackend(std::make_shared<velmaris::MemoryRegistry>());
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  MethodSeeds(folder);
  TemplateSeeds(folder);
  ArchiveSeeds(folder);
  RegSeeds(folder);
  ConfigSeeds(folder);
  FormatSeeds(folder);
  return 0;
}
