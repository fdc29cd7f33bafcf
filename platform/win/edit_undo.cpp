#include "win/detail/edit_undo.h"

#include "common/text.h"

#include <algorithm>

namespace win::detail {

std::pair<std::size_t, std::size_t> changedPart(std::string_view before, std::string_view shown) {
    std::size_t most = std::min(before.size(), shown.size());
    std::size_t prefix = 0;
    while (prefix < most && before[prefix] == shown[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < most - prefix &&
           before[before.size() - 1 - suffix] == shown[shown.size() - 1 - suffix])
        ++suffix;
    // Bytes in common may be the first bytes of two different characters, or their last.
    std::size_t start = 0;
    while (nextCharStart(shown, start) <= prefix && start < shown.size())
        start = nextCharStart(shown, start);
    std::size_t end = start;
    while (end < shown.size() - suffix)
        end = nextCharStart(shown, end);
    return {start, end};
}

} // namespace win::detail
