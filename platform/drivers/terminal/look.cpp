#include "drivers/terminal/look.h"

namespace drv::term {
namespace {

Look monochrome(Attr attr) {
    Look look;
    switch (attr) {
    case Attr::Highlight:
    case Attr::MenuHighlight:
        look.reverse = true;
        break;
    case Attr::Caption:
        look.reverse = look.bold = true;
        break;
    case Attr::Grayed:
        look.dim = true;
        break;
    case Attr::DefaultButton:
        look.bold = true;
        break;
    case Attr::Normal:
    case Attr::MenuBar:
    case Attr::Button:
    case Attr::Frame:
    case Attr::ScrollBar:
    case Attr::Field:
    case Attr::Desktop:
        break;
    }
    return look;
}

Look coloured(Attr attr, bool sixteen) {
    // With sixteen colours, "white" is the light gray of buttons and scroll bars and the
    // bright white is the client area; with eight, light gray has to serve for both, and
    // buttons and scroll bars take cyan to stand out.
    Look look;
    look.brightBackground = sixteen;
    Colour gray = sixteen ? Colour::White : Colour::Cyan;
    switch (attr) {
    case Attr::Normal:
    case Attr::MenuBar:
    case Attr::Frame:
    case Attr::Field:
        break;
    case Attr::Highlight:
    case Attr::MenuHighlight:
        look = {Colour::White, Colour::Blue, true, false};
        break;
    case Attr::Caption:
        look = {Colour::White, Colour::Blue, true, false};
        look.bold = true;
        break;
    case Attr::Grayed:
        if (sixteen)
            look = {Colour::Black, Colour::White, true, true};
        else
            look.dim = true;
        break;
    case Attr::Button:
    case Attr::ScrollBar:
        look = {Colour::Black, gray, false, false};
        break;
    case Attr::DefaultButton:
        look = {Colour::Black, gray, false, false};
        look.bold = true;
        break;
    case Attr::Desktop:
        look = {Colour::Black, Colour::Cyan, false, false};
        break;
    }
    return look;
}

} // namespace

Look lookOf(Attr attr, bool mnemonic, int colourCount, bool noColour) {
    Look look = noColour || colourCount < 8 ? monochrome(attr) : coloured(attr, colourCount >= 16);
    look.underline = mnemonic;
    return look;
}

} // namespace drv::term
