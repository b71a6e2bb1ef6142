// A second process writing one configuration file beside others:
//
//   windows_registry_writer <path> <who> <count>
//
// Stores the dwords Writers\<who> v0 .. v<count-1> = 0 .. count-1 through a
// FileRegistry on <path>, one write at a time. Exit status 0 when every
// write succeeded, 1 (with the reason on standard error) otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/configuration/file_registry.h"
#include "host/configuration/registry_backend.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: windows_registry_writer <path> <who> <n>\n");
    return 2;
  }
  velmaris::FileRegistry registry(argv[1]);
  const std::string who = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    if (!registry.Set(
            "Writers\\" + who, "v" + std::to_string(i),
            velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(i)))) {
      std::fprintf(stderr, "%s\n", registry.LastError().c_str());
      return 1;
    }
  }
  return 0;
}
