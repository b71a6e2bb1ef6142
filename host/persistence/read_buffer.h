// The buffer a load reads a whole method file into: a member of SecureFile,
// made and released only inside velmaris_host.
//
// The read is the first to touch the buffer's pages. Handed out 4 KiB at a
// time, the pages of a large file cost the kernel several times what
// copying the file into them does (a fault, a zeroed page and its release
// afterwards for each), so where the system can back a large buffer with
// large pages it is asked to; a small buffer comes from the heap as any
// other. The bytes start unset.
#ifndef VELMARIS_HOST_READ_BUFFER_H_
#define VELMARIS_HOST_READ_BUFFER_H_

#include <cstddef>
#include <memory>

namespace velmaris {

// Gives a read buffer's bytes back as they were had: to the heap, or the
// mapping they lie in to the system.
struct ReadBufferRelease {
  void* m_Mapping = nullptr;
  std::size_t m_MappingBytes = 0;
  void operator()(unsigned char* bytes) const noexcept;
};

class ReadBuffer {
 public:
  ReadBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit ReadBuffer(std::size_t size);

  unsigned char* Data() const { return m_Bytes.get(); }

 private:
  std::unique_ptr<unsigned char, ReadBufferRelease> m_Bytes;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_READ_BUFFER_H_
