#include "tools/lcmethod/progress_line.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "tools/lcmethod/console.h"

namespace {

// Work done sooner than this never shows a line. LCMETHOD_PROGRESS_DELAY_MS
// sets another delay, so that a test on a terminal need not wait.
std::chrono::milliseconds Delay() {
  const char* text = std::getenv("LCMETHOD_PROGRESS_DELAY_MS");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != nullptr && *end == '\0' && value >= 0 && value < 60000) {
      return std::chrono::milliseconds(value);
    }
  }
  return std::chrono::milliseconds(1000);
}

constexpr std::chrono::milliseconds kRedraw(150);

// The one progress line drawing now; a command runs one at a time.
std::mutex g_CurrentMutex;
ProgressLine* g_Current = nullptr;

}  // namespace

void ProgressLine::HideCurrent() {
  std::lock_guard<std::mutex> current(g_CurrentMutex);
  if (g_Current == nullptr) return;
  std::lock_guard<std::mutex> lock(g_Current->m_Mutex);
  g_Current->Erase();
}

void ProgressLine::Erase() {
  if (m_Drawn == 0) return;
  const std::string blank = "\r" + std::string(m_Drawn, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), stderr);
  std::fflush(stderr);
  m_Drawn = 0;
}

ProgressLine::ProgressLine(std::string what, bool quiet)
    : m_What(std::move(what)), m_Delay(Delay()) {
  if (quiet || !StandardErrorIsTerminal()) return;
  {
    std::lock_guard<std::mutex> current(g_CurrentMutex);
    g_Current = this;
  }
  m_Thread = std::thread([this] { Run(); });
}

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::Phase(const std::string& phase) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Phase = phase;
  m_Done = 0;
  m_Total = 0;
  m_Unit.clear();
}

void ProgressLine::Count(std::uint64_t done, std::uint64_t total, const std::string& unit) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Done = done;
  m_Total = total;
  m_Unit = unit;
}

void ProgressLine::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopping = true;
  }
  m_Wake.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
  std::lock_guard<std::mutex> current(g_CurrentMutex);
  if (g_Current == this) g_Current = nullptr;
}

void ProgressLine::Draw() {
  const std::string text = Text();
  // Blanks over what a longer line left; the cursor stays at its start.
  std::string line = "\r" + text;
  if (m_Drawn > text.size()) line += std::string(m_Drawn - text.size(), ' ');
  line += "\r";
  m_Drawn = text.size();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string ProgressLine::Text() const {
  std::string text = "lcmethod: " + m_What;
  if (!m_Phase.empty()) text += ": " + m_Phase;
  if (!m_Unit.empty()) {
    text += (m_Phase.empty() ? ": " : " ") + std::to_string(m_Done);
    if (m_Total > 0) text += " of " + std::to_string(m_Total);
    text += " " + m_Unit;
  }
  return text;
}

void ProgressLine::Run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (m_Wake.wait_for(lock, m_Delay, [this] { return m_Stopping; }) &&
      std::chrono::steady_clock::now() - start < m_Delay) {
    return;
  }
  // Work that outlasted the delay shows at least once, however soon after
  // it ends.
  for (;;) {
    Draw();
    if (m_Stopping ||
        m_Wake.wait_for(lock, kRedraw, [this] { return m_Stopping; })) {
      break;
    }
  }
  // The last count given, however soon after the last turn the work ended.
  Draw();
  Erase();
}
