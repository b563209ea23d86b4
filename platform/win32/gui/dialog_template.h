// Turns one of the program's template tables into the in-memory dialog template that the
// system's dialog manager builds a window from (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX
// records), so the tables stay the one description of every window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace plat::win32 {

// How a table is shown: as a page inside another window, as the program's top-level
// window, or as a modal box over its owner.
enum class DialogRole { Page, TopLevel, Modal };

// The bytes of the template, DWORD-aligned as the dialog manager wants them.
std::vector<std::uint16_t> BuildDialogTemplate(const DialogTemplate& tmpl, DialogRole role);

// The window style and extended style a table's control gets (WS_CHILD and WS_VISIBLE
// included); exposed for the tests.
struct ControlStyles {
    std::uint32_t style;
    std::uint32_t exStyle;
};
ControlStyles StylesOf(const ControlTemplate& ctl);

}  // namespace plat::win32
