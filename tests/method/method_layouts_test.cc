// The components' kept layouts against the general road, on the shapes a
// lab's method has: texts of every length, a timetable, damage anywhere in
// the stored bytes, and several threads saving and loading at once.
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/persistence/archive_run.h"
#include "method/velmaris_method.h"
#include "tests/support/sample_methods.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes SaveWith(CVelMarisMethod& method, bool layouts) {
  Bytes out;
  velmaris::ArchiveRun run(&out, 0, nullptr);
  run.UseTemplates(layouts);
  EXPECT_TRUE(run.Run(method)) << run.Error().ToString();
  return out;
}

struct Outcome {
  bool m_Ok;
  std::string m_Error;
  std::size_t m_Position;
  Bytes m_State;  // what the method holds afterwards, as the general road saves it
};

// Loads over a method of other values, so that what a load leaves alone
// shows in the state.
Outcome LoadWith(const Bytes& bytes, std::size_t size, bool layouts,
                 bool whole) {
  CVelMarisMethod method = sample_methods::OddStrings();
  velmaris::ArchiveRun run(bytes.data(), size, 0, 0, nullptr);
  run.UseTemplates(layouts);
  if (whole) run.RequireWholeInput();
  const bool ok = run.Run(method);
  return {ok, ok ? std::string() : run.Error().ToString(), run.Position(),
          SaveWith(method, false)};
}

void ExpectSame(const Outcome& fast, const Outcome& general) {
  EXPECT_EQ(fast.m_Ok, general.m_Ok);
  EXPECT_EQ(fast.m_Error, general.m_Error);
  EXPECT_EQ(fast.m_Position, general.m_Position);
  EXPECT_TRUE(fast.m_State == general.m_State);
}

// Two loads and saves of other objects build and confirm every layout.
void ConfirmLayouts() {
  CVelMarisMethod first = sample_methods::Edited(3);
  CVelMarisMethod second = sample_methods::Edited(3);
  const Bytes bytes = SaveWith(first, true);
  SaveWith(second, true);
  LoadWith(bytes, bytes.size(), true, true);
  LoadWith(bytes, bytes.size(), true, true);
}

TEST(MethodLayouts, SaveAndLoadAsTheGeneralRoadDoes) {
  ConfirmLayouts();
  std::vector<CVelMarisMethod> methods = {
      sample_methods::Default(), sample_methods::Edited(0),
      sample_methods::Edited(10), sample_methods::Edited(18),
      sample_methods::OddStrings()};
  for (CVelMarisMethod& method : methods) {
    const Bytes general = SaveWith(method, false);
    EXPECT_EQ(SaveWith(method, true), general);
    EXPECT_EQ(sample_methods::StoredBytes(method), general);
    ExpectSame(LoadWith(general, general.size(), true, true),
               LoadWith(general, general.size(), false, true));
    EXPECT_TRUE(LoadWith(general, general.size(), true, true).m_State ==
                general);
  }
}

// Every bit flip and every cut of a typical method's stored bytes, which
// cover each component's stored form: the kept layouts refuse what they
// must, and what they take loads as the general road loads it.
TEST(MethodLayouts, DamagedMethodsLoadAsTheGeneralRoadLoadsThem) {
  ConfirmLayouts();
  CVelMarisMethod method = sample_methods::OddStrings();
  const Bytes stored = SaveWith(method, false);
  for (std::size_t at = 0; at < stored.size(); ++at) {
    for (unsigned char bit : {0x01, 0x80}) {
      Bytes damaged = stored;
      damaged[at] ^= bit;
      SCOPED_TRACE("bit " + std::to_string(bit) + " of byte " +
                   std::to_string(at));
      ExpectSame(LoadWith(damaged, damaged.size(), true, true),
                 LoadWith(damaged, damaged.size(), false, true));
      if (HasFailure()) return;
    }
  }
  for (std::size_t cut = 0; cut < stored.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    ExpectSame(LoadWith(stored, cut, true, false),
               LoadWith(stored, cut, false, false));
    if (HasFailure()) return;
  }
}

TEST(MethodLayouts, ServeSeveralThreadsAtOnce) {
  CVelMarisMethod source = sample_methods::Edited(10);
  const Bytes expected = SaveWith(source, false);
  constexpr int kThreads = 8;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread meets the classes first on its own, so that building,
      // confirming and using the layouts overlap between threads.
      CVelMarisMethod mine = sample_methods::Edited(10);
      for (int i = 0; i < 200; ++i) {
        Bytes out;
        velmaris::ArchiveRun save(&out, 0, nullptr);
        if (!save.Run(mine) || out != expected) ++faults[t];
        CVelMarisMethod loaded;
        velmaris::ArchiveRun load(expected.data(), expected.size(), 0, 0,
                                  nullptr);
        load.RequireWholeInput();
        if (!load.Run(loaded) || !(loaded == mine)) ++faults[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

}  // namespace
