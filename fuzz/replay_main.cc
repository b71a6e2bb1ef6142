// A main() for the fuzz targets outside libFuzzer: runs the target once on
// every file named, and on every file inside every folder named. Lets the
// ordinary (and the sanitizer) test builds replay the minimised corpora and
// every past crash input without clang's fuzzing runtime. Every target
// defines LLVMFuzzerInitialize, so no weak symbol is needed. Exits 0 when
// all ran; a target that finds a fault aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.string().c_str());
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  int failed = 0;
  int ran = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
          files.push_back(entry.path());
        }
      }
      for (const auto& file : files) {
        failed += RunFile(file);
        ++ran;
      }
    } else if (std::filesystem::exists(path, error)) {
      failed += RunFile(path);
      ++ran;
    }
    // A folder that does not exist (no crash inputs yet) has nothing to run.
  }
  std::printf("replay: %d inputs\n", ran);
  return failed == 0 ? 0 : 1;
}
