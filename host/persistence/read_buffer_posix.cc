#include <sys/mman.h>

#include <cstdint>
#include <memory>

#include "host/persistence/read_buffer.h"

namespace velmaris {

namespace {

// Below this a buffer is a few pages, which the heap hands out cheaply and
// often already faulted in.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;
// The large page of the processors the line runs on. Only the aligned
// stretches of a mapping can get one, so the mapping is made one larger
// and the buffer starts at its first boundary.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

ReadBuffer::ReadBuffer(std::size_t size) {
#if defined(MADV_HUGEPAGE)
  if (size >= kMappedFrom && size <= SIZE_MAX - 2 * kLargePage) {
    const std::size_t bytes =
        (size + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
    void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED) {
      const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
      const std::uintptr_t aligned =
          (start + kLargePage - 1) / kLargePage * kLargePage;
      unsigned char* data = reinterpret_cast<unsigned char*>(aligned);
      m_Bytes = std::unique_ptr<unsigned char, ReadBufferRelease>(data, ReadBufferRelease{mapping, bytes});
      // Advice only: where large pages are off or used up the buffer is
      // made of small ones, as the heap's would be.
      (void)::madvise(data, bytes - (aligned - start), MADV_HUGEPAGE);
      return;
    }
  }
#endif
  m_Bytes = std::unique_ptr<unsigned char, ReadBufferRelease>(new unsigned char[size], ReadBufferRelease{});
}

void ReadBufferRelease::operator()(unsigned char* bytes) const noexcept {
  if (m_Mapping != nullptr) {
    (void)::munmap(m_Mapping, m_MappingBytes);
  } else {
    delete[] bytes;
  }
}

}  // namespace velmaris
