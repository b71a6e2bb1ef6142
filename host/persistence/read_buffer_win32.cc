#include <utility>

#include "host/persistence/read_buffer.h"

namespace velmaris {

// Large pages on Windows need a privilege that a lab account does not hold;
// every buffer comes from the heap.
ReadBuffer::ReadBuffer(std::size_t size) {
  m_Heap.reset(new unsigned char[size]);
  m_Data = m_Heap.get();
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr)),
      m_Heap(std::move(other.m_Heap)) {}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
  if (this != &other) {
    m_Data = std::exchange(other.m_Data, nullptr);
    m_Heap = std::move(other.m_Heap);
  }
  return *this;
}

ReadBuffer::~ReadBuffer() { Release(); }

void ReadBuffer::Release() noexcept {
  m_Heap.reset();
  m_Data = nullptr;
}

}  // namespace velmaris
