// Mnemonics in the texts of labels, buttons and menu items.

#include "win/detail/mnemonics.h"

#include "dosfs/names.h"

namespace win::detail {

char32_t mnemonicOf(const char* text) {
    for (const char* p = text; p && *p; ++p) {
        if (*p != '&')
            continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return p[1] ? char32_t(static_cast<unsigned char>(dos::lowerCase(p[1]))) : 0;
    }
    return 0;
}

} // namespace win::detail
