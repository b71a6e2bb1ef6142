// A folder of its own for whatever a test, benchmark or tool run writes to
// disk, removed with everything in it when the object goes.
//
// In a test, ScratchFolder() makes a new folder below the test's temporary
// folder (::testing::TempDir(): TEST_TMPDIR, else TMPDIR, else the
// system's), named after the running test with a random part, so that two
// runs of one test (two build trees, ctest -j) and two folders in one test
// never meet, and a folder left by a crashed run says whose it was. Outside
// a test, ScratchFolder(parent, prefix) makes it below `parent`.
//
// The folder is made with create_directory, never reused: a constructor
// that cannot make a new one throws std::runtime_error, which fails the
// test cleanly. Removal first gives the owner back every permission on the
// folders below, so that a test that made one read-only still leaves
// nothing behind.
//
//   ScratchFolder folder;
//   const std::string path = folder.File("method.vmm");
//   ...
//   EXPECT_EQ(folder.Names(), std::vector<std::string>{"method.vmm"});
//
// Paths are UTF-8 with '/' between names. Not thread-safe per object.
#ifndef VELMARIS_TESTS_SUPPORT_SCRATCH_FOLDER_H_
#define VELMARIS_TESTS_SUPPORT_SCRATCH_FOLDER_H_

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

class ScratchFolder {
 public:
  // Below ::testing::TempDir(), named after the running test (needs the
  // test support library and a running test program).
  ScratchFolder();
  // Below `parent` (made when missing), named `prefix` and a random part.
  ScratchFolder(const std::string& parent, const std::string& prefix) {
    Make(parent, prefix);
  }
  ~ScratchFolder() {
    namespace fs = std::filesystem;
    const fs::path root = fs::u8path(m_Path);
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add,
                    ignored);
    std::error_code error;
    // Each folder is given its permissions back when it is met, before the
    // walk goes into it.
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all,
                        fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(root, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, absolute.
  const std::string& Path() const { return m_Path; }
  // The folder with the platform's own separator ('\\' on Windows), for
  // tests that hand it to the platform's calls or compare it with paths the
  // platform layer builds.
  std::string NativePath() const {
    return std::filesystem::u8path(m_Path).make_preferred().u8string();
  }
  // `name` in the folder; `name` may hold further folders ("a/b.vmm").
  std::string File(const std::string& name) const {
    return m_Path + "/" + name;
  }
  // The names directly in the folder, sorted.
  std::vector<std::string> Names() const { return NamesIn(m_Path); }
  // The names directly in any folder, sorted; empty when it cannot be read.
  static std::vector<std::string> NamesIn(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(fs::u8path(path), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
      names.push_back(it->path().filename().u8string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  void Make(const std::string& parent, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::absolute(fs::u8path(parent), error);
    if (!error) fs::create_directories(base, error);
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^
                           seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          base / fs::u8path(prefix + std::to_string(random()));
      if (fs::create_directory(candidate, error)) {
        m_Path = candidate.generic_u8string();
        return;
      }
    }
    throw std::runtime_error("cannot make a scratch folder below " + parent +
                             ": " + error.message());
  }

  std::string m_Path;
};

}  // namespace test_support

#endif  // VELMARIS_TESTS_SUPPORT_SCRATCH_FOLDER_H_
