// The clipboard, held in the process: one CF_TEXT block, owned by the clipboard once set.

#include "win/detail/current_driver.h"
#include "win/detail/reset.h"
#include "win/kernel.h"

#include <cstring>
#include <string>

namespace win::detail {
namespace {

// A new one is what a fresh process starts with.
struct Clipboard {
    bool open = false;
    HGLOBAL text = nullptr; // the clipboard's own block
} clipboard;

} // namespace

void resetClipboard() {
    if (clipboard.text)
        GlobalFree(clipboard.text);
    clipboard = Clipboard{};
}

} // namespace win::detail

using namespace win::detail;

BOOL OpenClipboard(HWND) {
    if (clipboard.open)
        return FALSE;
    clipboard.open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!clipboard.open)
        return FALSE;
    clipboard.open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!clipboard.open)
        return FALSE;
    if (clipboard.text)
        GlobalFree(clipboard.text);
    clipboard.text = nullptr;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!clipboard.open || format != CF_TEXT || !data)
        return nullptr;
    if (clipboard.text && clipboard.text != data)
        GlobalFree(clipboard.text);
    clipboard.text = data;
    if (hasDriver()) {
        const char* bytes = static_cast<const char*>(GlobalLock(data));
        std::string copy = bytes ? std::string(bytes, strnlen(bytes, GlobalSize(data))) : "";
        GlobalUnlock(data);
        driver().clipboardChanged(copy);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    return clipboard.open && format == CF_TEXT ? clipboard.text : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return format == CF_TEXT && clipboard.text != nullptr;
}
