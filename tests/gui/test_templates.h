// Templates shaped like the program's main window, its two pages and its About box, with
// Chinese texts, for the tests and the screenshots of the Qt backend.
#pragma once

#include "platform/window.h"

namespace guitest {

extern const plat::DialogTemplate kMainTemplate;   // top-level, list 1009, buttons 1, 2, 1010
extern const plat::DialogTemplate kPageTemplate;   // child page, every control kind
extern const plat::DialogTemplate kLogTemplate;    // child page, read-only log edit 1000
extern const plat::DialogTemplate kAboutTemplate;  // modal box with icon 128 and button 1

}  // namespace guitest
