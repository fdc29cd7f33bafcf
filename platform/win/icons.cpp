// Icons: small pictures in text, registered as resources and drawn by SS_ICON statics.

#include "win/detail/icons.h"

#include "win/detail/reset.h"
#include "win/detail/resources.h"
#include "win/gdi.h"

namespace win::detail {
namespace {

// All icons; a new one is what a fresh process starts with.
struct Icons {
    ResourceTable<std::vector<std::string>> resources;
    std::vector<std::vector<std::string>> loaded = std::vector<std::vector<std::string>>(1);
} icons;

} // namespace

int iconRows(HICON icon, std::vector<std::string>& rows) {
    auto index = reinterpret_cast<std::uintptr_t>(icon);
    if (index == 0 || index >= icons.loaded.size())
        return 0;
    rows = icons.loaded[index];
    return int(rows.size());
}

void resetIcons() {
    icons = Icons{};
}

} // namespace win::detail

using namespace win::detail;

void RegisterIconResource(LPCSTR name, std::vector<std::string> rows) {
    icons.resources.add(name, std::move(rows));
}

HICON LoadIcon(HINSTANCE, LPCSTR name) {
    const std::vector<std::string>* rows = icons.resources.find(name);
    icons.loaded.push_back(rows ? *rows : std::vector<std::string>{});
    return reinterpret_cast<HICON>(icons.loaded.size() - 1);
}
