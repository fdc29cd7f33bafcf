// The keys resources are found by.

#include "win/detail/resources.h"

#include "dosfs/names.h"

namespace win::detail {

std::string resourceKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(LOWORD(name));
    std::string key = name;
    for (char& c : key)
        c = dos::foldCase(c);
    return key;
}

} // namespace win::detail
