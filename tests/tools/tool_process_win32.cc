#include "tests/tools/tool_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/windows/win32_process.h"

namespace {

// CreateProcessW hands down only handles marked this way. The check lets callers pass the result
// of CreateFileA straight in.
HANDLE Inheritable(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("no handle");
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

HANDLE TempHandle() {
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof folder, folder) == 0 ||
      GetTempFileNameA(folder, "lcm", 0, name) == 0) {
    throw std::runtime_error("no temporary file");
  }
  // GetTempFileNameA has already created the file to reserve its name, so CREATE_ALWAYS opens it
  // again. It is deleted when its last handle closes.
  return Inheritable(CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
      nullptr));
}

// lcmethod and `arguments`, quoted, as the wide command line CreateProcessW
// takes. The arguments are UTF-8, as a user's characters reach the tool
// through the wide command line.
std::vector<wchar_t> CommandLine(const std::vector<std::string>& arguments) {
  std::string command_line = win32_test::Quote(LCMETHOD_BINARY);
  for (const std::string& argument : arguments) {
    command_line += " " + win32_test::Quote(argument);
  }
  int length = MultiByteToWideChar(CP_UTF8, 0, command_line.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> line(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, command_line.c_str(), -1, line.data(), length);
  return line;
}

// This process's environment without VELMARIS_REGISTRY, and `env` beside
// it, as the block CreateProcess takes.
std::string ToolEnvironment(const std::vector<std::pair<std::string, std::string>>& env) {
  std::string block;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
    if (_strnicmp(entry, "VELMARIS_REGISTRY=", 18) != 0) {
      block += entry;
      block += '\0';
    }
  }
  FreeEnvironmentStringsA(strings);
  for (const auto& variable : env) {
    block += variable.first + "=" + variable.second;
    block += '\0';
  }
  block += '\0';
  return block;
}

std::string ReadAll(HANDLE handle) {
  // The child's inherited handle shares this file pointer, which its writing has moved forward.
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::string& stdin_path,
                const std::vector<std::pair<std::string, std::string>>& env) {
  std::string block = ToolEnvironment(env);


  HANDLE out = TempHandle();
  HANDLE err = TempHandle();
  HANDLE in = Inheritable(CreateFileA(
      stdin_path.empty() ? "NUL" : stdin_path.c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));

  std::vector<wchar_t> line = CommandLine(arguments);

  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process;
  ToolRun run;
  // Under Wine a process start now and then fails before the child runs a
  // line of its own (its loader could not lay out its address space). The
  // tool never ran then, so starting it again tests the same thing; a
  // failure that stays is reported with its reason.
  DWORD start_error = 0;
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(50 * attempt));
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, &block[0],
                             nullptr, &startup, &process) != FALSE;
    if (!started) start_error = GetLastError();
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.m_Status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(in);
  run.m_Out = ReadAll(out);
  run.m_Err = ReadAll(err);
  if (!started) {
    run.m_Err += "the tool could not be started (CreateProcessW: error " +
                 std::to_string(start_error) + ")\n";
  }
  CloseHandle(out);
  CloseHandle(err);
  return run;
}

namespace {

// The exit code a kill gives: no run of the tool ends with it.
constexpr UINT kKilled = 0xDEAD;

}  // namespace

StartedTool::StartedTool(const std::vector<std::string>& arguments) {
  std::vector<wchar_t> line = CommandLine(arguments);
  HANDLE null = Inheritable(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = null;
  startup.hStdError = null;
  std::string block = ToolEnvironment({});
  PROCESS_INFORMATION process;
  // A start that fails before the child runs is made again, as RunTool does.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(50 * attempt));
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, &block[0], nullptr,
                       &startup, &process)) {
      CloseHandle(process.hThread);
      m_Process = reinterpret_cast<std::intptr_t>(process.hProcess);
      break;
    }
  }
  CloseHandle(null);
}

StartedTool::~StartedTool() {
  if (Started()) Kill();
}

bool StartedTool::Kill() {
  if (!Started()) return false;
  HANDLE process = reinterpret_cast<HANDLE>(m_Process);
  m_Process = kNone;
  TerminateProcess(process, kKilled);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code == kKilled;
}
