// Global memory blocks behind handles. In test builds (QUILLMAR_MOVING_BLOCKS) a movable
// block moves to a new address whenever its last lock is undone, as Windows was free to
// move it then, so a pointer kept past GlobalUnlock reads freed memory and the address
// sanitizer says so.

#include "win/detail/reset.h"
#include "win/kernel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace win::detail {
namespace {

struct Block {
    bool used = false;
    char* bytes = nullptr;
    DWORD size = 0;
    UINT flags = 0;
    int locks = 0;
};

std::vector<Block> blocks(1);
int failAfter = 0; // the allocation that fails, counted down; 0 when none will

Block* blockOf(HGLOBAL handle) {
    auto index = reinterpret_cast<std::uintptr_t>(handle);
    if (index == 0 || index >= blocks.size() || !blocks[index].used)
        return nullptr;
    return &blocks[index];
}

bool injectedFailure() {
    if (failAfter <= 0)
        return false;
    return --failAfter == 0;
}

char* allocateBytes(DWORD size, bool zero) {
    // One byte more than asked for, so a block of size 0 still has an address of its own.
    char* bytes =
        static_cast<char*>(zero ? std::calloc(size_t(size) + 1, 1) : std::malloc(size_t(size) + 1));
    return bytes;
}

void move(Block& block) {
#ifdef QUILLMAR_MOVING_BLOCKS
    if (!(block.flags & GMEM_MOVEABLE))
        return;
    char* moved = allocateBytes(block.size, false);
    if (!moved)
        return;
    std::memcpy(moved, block.bytes, block.size);
    std::free(block.bytes);
    block.bytes = moved;
#else
    (void)block;
#endif
}

} // namespace

void resetMemory() {
    failAfter = 0;
}

} // namespace win::detail

using namespace win::detail;

HGLOBAL GlobalAlloc(UINT flags, DWORD size) {
    if (injectedFailure())
        return nullptr;
    char* bytes = allocateBytes(size, flags & GMEM_ZEROINIT);
    if (!bytes)
        return nullptr;
    size_t index = 1;
    while (index < blocks.size() && blocks[index].used)
        ++index;
    if (index == blocks.size())
        blocks.emplace_back();
    blocks[index] = Block{true, bytes, size, flags, 0};
    return reinterpret_cast<HGLOBAL>(index);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD size, UINT flags) {
    Block* block = blockOf(handle);
    if (!block || injectedFailure())
        return nullptr;
    // realloc grows a large block where it lies, or moves its pages without a copy: a block
    // as large as the memory left can still grow, never held twice on the way.
    auto* bytes = static_cast<char*>(std::realloc(block->bytes, size_t(size) + 1));
    if (!bytes)
        return nullptr;
    if (size > block->size && (flags & GMEM_ZEROINIT))
        std::memset(bytes + block->size, 0, size - block->size);
    block->bytes = bytes;
    block->size = size;
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
    Block* block = blockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = blockOf(handle);
    if (!block || block->locks == 0)
        return FALSE;
    if (--block->locks == 0)
        move(*block);
    return block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    Block* block = blockOf(handle);
    if (!block)
        return handle;
    std::free(block->bytes);
    *block = Block{};
    return nullptr;
}

DWORD GlobalSize(HGLOBAL handle) {
    Block* block = blockOf(handle);
    return block ? block->size : 0;
}

void SetAllocationFailure(int nth) {
    failAfter = nth > 0 ? nth : 0;
}
