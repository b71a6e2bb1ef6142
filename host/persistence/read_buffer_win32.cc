#include <memory>

#include "host/persistence/read_buffer.h"

namespace velmaris {

// Large pages on Windows need a privilege that a lab account does not hold;
// every buffer comes from the heap.
ReadBuffer::ReadBuffer(std::size_t size)
    : m_Bytes(new unsigned char[size], ReadBufferRelease{}) {}

void ReadBufferRelease::operator()(unsigned char* bytes) const noexcept {
  delete[] bytes;
}

}  // namespace velmaris
