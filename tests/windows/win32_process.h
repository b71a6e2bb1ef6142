// Test helpers of the Windows suite: running another program (Wine's
// reg.exe, a second instance of a probe) and collecting what it printed.
//
// Header-only so that each Windows test program takes what it needs; the
// Windows suite and the tool tests' Windows launcher include it.
#ifndef VELMARIS_TESTS_WINDOWS_WIN32_PROCESS_H_
#define VELMARIS_TESTS_WINDOWS_WIN32_PROCESS_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace win32_test {

struct ProcessResult {
  bool m_Started = false;
  DWORD m_ExitCode = 0;
  std::string m_Output;  // stdout and stderr together
  std::string m_Error;   // why it did not start or did not finish
};

// Quotes one argument for the command line that CreateProcess splits again.
inline std::string Quote(const std::string& argument) {
  if (!argument.empty() &&
      argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

// Runs `program` with `arguments`, waits at most `timeout_ms` for it, and
// returns its exit code and output.
inline ProcessResult Run(const std::string& program,
                         const std::vector<std::string>& arguments,
                         DWORD timeout_ms = 60000) {
  ProcessResult result;
  std::string command_line = Quote(program);
  for (const std::string& argument : arguments) {
    command_line += ' ';
    command_line += Quote(argument);
  }

  SECURITY_ATTRIBUTES inherit = {};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    result.m_Error = "CreatePipe failed: " + std::to_string(GetLastError());
    return result;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process = {};
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');
  // No creation flags: CREATE_NO_WINDOW, or a console of its own, would
  // make Wine start one more process, which outlives the child and holds
  // its output pipe open.
  // Under Wine a start now and then fails before the child runs at all;
  // it did nothing then, so a second start is the same test.
  BOOL started = FALSE;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(50 * attempt));
    started = CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE,
                             0, nullptr, nullptr, &startup, &process);
    if (!started) start_error = GetLastError();
  }
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    result.m_Error = "cannot start " + command_line + ": error " +
                     std::to_string(start_error);
    return result;
  }
  result.m_Started = true;
  CloseHandle(process.hThread);

  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    result.m_Output.append(buffer, got);
  }
  CloseHandle(read_end);
  if (WaitForSingleObject(process.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    result.m_Error = command_line + " did not finish";
  }
  GetExitCodeProcess(process.hProcess, &result.m_ExitCode);
  CloseHandle(process.hProcess);
  return result;
}

// The registry tool of the system (Wine ships one).
inline std::string RegExe() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, length) + "\\reg.exe";
}

// The full path of the running program.
inline std::string ThisProgram() {
  std::vector<char> path(32768, '\0');
  const DWORD length =
      GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return std::string(path.data(), length);
}

}  // namespace win32_test

#endif  // VELMARIS_TESTS_WINDOWS_WIN32_PROCESS_H_
