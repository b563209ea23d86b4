// The platform headers first, <windows.h> after them (see headers_test.cpp).
#include "platform/autostart.h"
#include "platform/blanks.h"
#include "platform/codepage.h"
#include "platform/end_signals.h"
#include "platform/local_time.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/socket.h"
#include "platform/start.h"
#include "platform/thread.h"
#include "platform/tls.h"
#include "platform/types.h"
#include "platform/window.h"

#include <winsock2.h>  // before <windows.h>, which would bring the old winsock.h

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

TEST(PlatformHeaders, CompileBeforeWindowsHeaders) {
    // Code after <windows.h> names the platform's functions and constants as before.
    EXPECT_EQ(plat::ToCodePage(plat::kCpUtf8, u"\u4e2d"), "\xE4\xB8\xAD");
    EXPECT_EQ(plat::kWmUser + 1, WM_USER + 1);
}
