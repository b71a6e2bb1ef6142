/*
 * Lets the rest of the tool work in UTF-8 on Windows. Arguments are rebuilt from the wide command
 * line, the standard streams are switched to binary with the console set to UTF-8 output, and file
 * names are converted to the system code page. The conversions call the system twice, first for
 * the size and then for the text, and a file name that would lose characters is refused with
 * ToolError.
 */
#include "tools/lcmethod/console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "tools/lcmethod/tool_error.h"

namespace {

std::string WideToUtf8(const wchar_t* wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating zero, so 1 means an empty text and 0 a failed conversion; both
  // give an empty string.
  if (size <= 1) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

}  // namespace

void PrepareStandardStreams() {
  // Text mode would turn "\n" into "\r\n" and stop reading at a 0x1A byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // The narrow arguments are in the ANSI code page and may have lost
  // characters on the way; the wide command line has them all.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the wide list is missing or its count disagrees with argc, the narrow arguments are used as
  // they came. The list is one block owned by this function, so both paths release it with
  // LocalFree.
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string NativePath(const std::string& utf8_path) {
  // The host's file calls take names in the ANSI code page.
  if (utf8_path.empty()) return utf8_path;
  // A length of zero makes this call fail, which is why an empty name returns early instead of
  // being reported as invalid UTF-8.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(),
                                   static_cast<int>(utf8_path.size()), nullptr, 0);
  if (length <= 0) {
    throw ToolError(ToolError::kFile, utf8_path + ": the name is not valid UTF-8");
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(),
                      static_cast<int>(utf8_path.size()), &wide[0], length);
  BOOL lossy = FALSE;
  // Best-fit mapping is off, so a character the code page lacks sets lossy instead of becoming a
  // lookalike that would name a different file.
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                 nullptr, 0, nullptr, &lossy);
  std::string native(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, &native[0],
                        size, nullptr, &lossy);
  }
  if (size <= 0 || lossy) {
    throw ToolError(ToolError::kFile,
                    utf8_path + ": the name has characters outside the system "
                                "code page, which the method library cannot open");
  }
  return native;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, so a stream redirected to a file or pipe
  // gives false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
