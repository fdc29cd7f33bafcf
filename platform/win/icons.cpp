// Icons: small pictures in text, registered as resources and drawn by SS_ICON statics.

#include "win/detail/icons.h"

#include "win/detail/reset.h"
#include "win/detail/resources.h"
#include "win/gdi.h"

namespace win::detail {
namespace {

ResourceTable<std::vector<std::string>> iconResources;
std::vector<std::vector<std::string>> icons(1);

} // namespace

int iconRows(HICON icon, std::vector<std::string>& rows) {
    auto index = reinterpret_cast<std::uintptr_t>(icon);
    if (index == 0 || index >= icons.size())
        return 0;
    rows = icons[index];
    return int(rows.size());
}

void resetIcons() {
    iconResources.clear();
    icons.assign(1, {});
}

} // namespace win::detail

using namespace win::detail;

void RegisterIconResource(LPCSTR name, std::vector<std::string> rows) {
    iconResources.add(name, std::move(rows));
}

HICON LoadIcon(HINSTANCE, LPCSTR name) {
    const std::vector<std::string>* rows = iconResources.find(name);
    icons.push_back(rows ? *rows : std::vector<std::string>{});
    return reinterpret_cast<HICON>(icons.size() - 1);
}
