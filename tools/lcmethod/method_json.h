// A method tree (method_tree.h) as JSON and back, for `show --json` and
// `import`.
//
// The JSON mirrors the tree: an object of the six components, each an
// object of its stored fields under their stored names; the timetable is
// {"Gradient Table": {"Gradient Array": [row, ...]}}. Names and texts are
// the stored code-page bytes as UTF-8; ints are JSON integers; floats are
// JSON numbers in the shortest form that reads back to the same float
// ("0.3", "1.0", "-0.0"), and the non-finite ones the strings "NaN",
// "Infinity", "-Infinity" or "NaN:0x7FC00001" (value_text.h). Reading what
// was written therefore gives back every value bit for bit.
//
// Reading is strict: a malformed document, an unknown name, a name given
// twice, a value of the wrong type or a number outside its field's type is
// an error that names the JSON path (as a JSON pointer). A field the
// document leaves out keeps the value it had in the tree. The document is
// read as a stream and applied as it is read (method_json_reader.cc): what
// it costs in memory is the method it describes, not its text. Not
// thread-safe.
//
// The form lives here, in the tool, and not in the libraries: it needs a
// JSON parser and the tool's code-page conversion, and the libraries depend
// on the standard library alone. Its structure has one source, the walk
// over stored values: another face that writes the same document walks the
// same values in the same order and formats each by the rules above.
#ifndef LCMETHOD_METHOD_JSON_H_
#define LCMETHOD_METHOD_JSON_H_

#include <functional>
#include <istream>
#include <string>

#include "tools/lcmethod/method_tree.h"

// Writes the JSON of `method` in pieces through `write`, as the walk over
// its stored values meets them. False, with `*error`, when the walk fails
// (MethodTree::RequireShowable rules that out beforehand).
bool WriteMethodJson(const CVelMarisMethod& method,
                     const std::function<void(const std::string&)>& write,
                     std::string* error);
// Applies the JSON document read from `input` to `tree`, and so to its
// method. Throws ToolError (status 3) "source: /json/path: reason". On a
// throw the tree may hold part of the document: the caller discards the
// method.
void ApplyMethodJson(std::istream& input, const std::string& source,
                     MethodTree* tree);

#endif  // LCMETHOD_METHOD_JSON_H_
