// The text of a REGEDIT4-style configuration file, parsed into its lines so
// that one value can be changed and the text written back with every other
// byte as it was (comments, blank lines, spacing, line ends, other values).
//
// Grammar, line by line (a line ends at "\n"; a "\r" before it is part of
// the line end; blanks are spaces and tabs):
//   header   the first line that is not blank is exactly "REGEDIT4"
//   blank    only blanks
//   comment  blanks, then ';' and anything
//   key      [HKEY_LOCAL_MACHINE] or [HKEY_LOCAL_MACHINE\<key path>]
//            (the root's letter case is free; no other root is known)
//   value    <name>=<data>, name "quoted" or @ (the key's default value),
//            data one of
//              "text"          \\ and \" are the only escapes
//              dword:XXXXXXXX  1 to 8 hex digits
//              hex:0a,1b,...   bytes; a trailing '\' continues on the next
//                              line
//            with blanks allowed around '=' and at the line's end.
// A text containing only blanks (or nothing) is an empty store. Any other
// line, a value before the first key, an unknown root, a deletion ("[-..."
// or =-), a typed hex(n): value, a NUL byte, or a file whose first line is
// not the header is an error naming the line. Later values override earlier
// ones of the same key and name, as an import would.
// A RegFile is a plain value: not thread-safe, but separate objects share
// nothing.
#ifndef VELMARIS_HOST_REG_FILE_H_
#define VELMARIS_HOST_REG_FILE_H_

#include <string>
#include <vector>

#include "host/configuration/registry_backend.h"

namespace velmaris {

struct RegFileError {
  int m_Line = 0;  // from 1; 0 when the error is not tied to a line
  std::string m_Message;
};

class RegFile {
 public:
  enum class LineKind { kHeader, kBlank, kComment, kKey, kValue };

  struct Line {
    LineKind m_Kind = LineKind::kBlank;
    std::string m_Raw;  // the line's bytes, line ends inside continuations
    std::string m_End;  // "\n", "\r\n" or "" for a last line without one
    std::string m_Key;  // kKey: the key named; kValue: the enclosing key
    std::string m_Name;            // kValue
    RegistryValue m_Value;         // kValue
  };

  // Parses `text`. On failure returns false, fills *error and leaves *file
  // empty. Never reads beyond the text; memory stays proportional to it.
  static bool Parse(const std::string& text, RegFile* file,
                    RegFileError* error);

  // The last value stored as `name` under `key`; false when there is none.
  bool Find(const std::string& key, const std::string& name,
            RegistryValue* value) const;
  // Every value in file order, later duplicates replacing earlier ones in
  // place.
  std::vector<RegistryEntry> Entries() const;
  // Changes the last value stored as `name` under `key`, or adds it at the
  // end of the last section of `key`, or adds that section at the end of
  // the file. False, with *error set, when the names or the text cannot be
  // written in this form (a line break or NUL byte, a ']' in a key).
  bool Set(const std::string& key, const std::string& name,
           const RegistryValue& value, std::string* error);
  // The file's text: every line as read, changed lines as set.
  std::string Text() const;

  const std::vector<Line>& Lines() const { return m_Lines; }

 private:
  std::string LineEnd() const;

  std::vector<Line> m_Lines;
};

// The fuzzing entry point: parses `text` and, when it parses, checks that
// writing it back gives the same bytes and that a value set is found again.
// Returns 0 for a text that does not parse, 1 for one that does, -1 when a
// check fails (a fault in this code, never in the text).
int ParseRegFileText(const std::string& text);

}  // namespace velmaris

#endif  // VELMARIS_HOST_REG_FILE_H_
