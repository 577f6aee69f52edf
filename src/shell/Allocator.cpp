// The system's global allocation operators: zero-filled blocks, null on failure or for zero bytes.
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Shared by the four operator new forms below, so every one of them hands out zeroed memory, and a
// zero-length array is null.
void* allocateCleared(std::size_t size) noexcept
{
    if (size == 0)
        return nullptr;
    void* block = std::malloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}
}

void* operator new(std::size_t size) { return allocateCleared(size); }
void* operator new[](std::size_t size) { return allocateCleared(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateCleared(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateCleared(size); }
// Each form releases with std::free to match the malloc above; free ignores null, so deleting a
// zero-byte allocation does nothing.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
