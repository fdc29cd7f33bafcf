#pragma once

// Texts given back to programs in their buffers.

#include <cstddef>
#include <string_view>

namespace win::detail {

// Copies text into a buffer of `size` bytes with its NUL, never cutting a character in
// two; gives the bytes copied.
int copyText(std::string_view text, char* buffer, size_t size);

} // namespace win::detail
