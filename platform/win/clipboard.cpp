// The clipboard, held in the process: one CF_TEXT block, owned by the clipboard once set.

#include "win/detail/current_driver.h"
#include "win/detail/reset.h"
#include "win/kernel.h"

#include <cstring>
#include <string>

namespace win::detail {
namespace {

bool open = false;
HGLOBAL text = nullptr;

} // namespace

void resetClipboard() {
    if (text)
        GlobalFree(text);
    text = nullptr;
    open = false;
}

} // namespace win::detail

using namespace win::detail;

BOOL OpenClipboard(HWND) {
    if (open)
        return FALSE;
    open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!open)
        return FALSE;
    open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!open)
        return FALSE;
    if (text)
        GlobalFree(text);
    text = nullptr;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!open || format != CF_TEXT || !data)
        return nullptr;
    if (text && text != data)
        GlobalFree(text);
    text = data;
    if (hasDriver()) {
        const char* bytes = static_cast<const char*>(GlobalLock(data));
        std::string copy = bytes ? std::string(bytes, strnlen(bytes, GlobalSize(data))) : "";
        GlobalUnlock(data);
        driver().clipboardChanged(copy);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    return open && format == CF_TEXT ? text : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return format == CF_TEXT && text != nullptr;
}
