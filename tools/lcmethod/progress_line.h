// A progress line on standard error for work that runs longer than about a
// second (an import of a large method, a check of thousands of files): one
// line, redrawn in place, removed when the work ends. It shows only when
// standard error is a terminal and --quiet was not given, so pipes, files
// and tests never see it. A thread of its own draws it, so that a long call
// into the library (a load, a save) still shows that the tool is at work.
//
// Not copyable; the methods may be called from the command's thread while
// the line is drawn.
#ifndef LCMETHOD_PROGRESS_LINE_H_
#define LCMETHOD_PROGRESS_LINE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ProgressLine {
 public:
  // `what`: the command and its file ("import m.json"). `quiet`: --quiet.
  ProgressLine(std::string what, bool quiet);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // What the work is doing now ("loading", "saving"); clears the count.
  void Phase(const std::string& phase);
  // How far it is: `done` of `total` (0: unknown) `unit`s ("files", "MB").
  void Count(std::uint64_t done, std::uint64_t total, const std::string& unit);
  // Removes the line now (before the command's own output on standard
  // error); nothing is drawn afterwards.
  void Stop();
  // Erases the line of the progress line now running, if any, so that what
  // the command writes to the same terminal is not drawn over it; it is
  // drawn again at its next turn. WriteStandardOutput calls it.
  static void HideCurrent();

 private:
  void Run();
  void Draw();  // with m_Mutex held
  std::string Text() const;

  const std::string m_What;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_Stopping = false;
  std::string m_Phase;
  std::uint64_t m_Done = 0;
  std::uint64_t m_Total = 0;
  std::string m_Unit;
  std::size_t m_Drawn = 0;  // width of the line on the terminal
  void Erase();  // with m_Mutex held
  std::chrono::milliseconds m_Delay;
  std::thread m_Thread;
};

#endif  // LCMETHOD_PROGRESS_LINE_H_
