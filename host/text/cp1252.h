// Windows-1252, the host code page of every stored text, to and from UTF-8.
//
// The mapping is a bijection between the 256 bytes and 256 code points: the
// five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 controls of the same value, so any stored byte string turns
// into UTF-8 and back unchanged. Code points outside the 256 have no byte.
#ifndef VELMARIS_HOST_TEXT_CP1252_H_
#define VELMARIS_HOST_TEXT_CP1252_H_

#include <cstddef>
#include <string>

#include "host/runtime/export.h"

namespace velmaris {

// The code point of one code-page byte.
VELMARIS_HOST_API char32_t Cp1252CodePoint(unsigned char byte);
// The byte of a code point, or -1 when the code page has none.
VELMARIS_HOST_API int Cp1252Byte(char32_t code_point);

// Appends the UTF-8 form of `code_point`.
VELMARIS_HOST_API void AppendUtf8(char32_t code_point, std::string* out);
// Decodes one UTF-8 sequence at `*pos` and advances past it; false (and
// `*pos` unchanged) for a malformed, overlong or surrogate sequence.
VELMARIS_HOST_API bool DecodeUtf8(const std::string& text, std::size_t* pos, char32_t* out);

VELMARIS_HOST_API std::string Cp1252ToUtf8(const std::string& bytes);
// False, with `*error` saying which character, when `utf8` is malformed or
// holds a character the code page cannot store.
VELMARIS_HOST_API bool Utf8ToCp1252(const std::string& utf8, std::string* bytes,
                  std::string* error);

}  // namespace velmaris

#endif  // VELMARIS_HOST_TEXT_CP1252_H_
