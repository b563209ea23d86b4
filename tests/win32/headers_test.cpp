// The platform headers beside <windows.h>, in both orders: this file includes them after
// it, windows_last.cpp before it. Their constants keep the values of the Windows ones, so a
// backend passes them on unchanged.
#include <winsock2.h>  // before <windows.h>, which would bring the old winsock.h

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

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

static_assert(plat::kWmClose == WM_CLOSE && plat::kWmNotify == WM_NOTIFY &&
              plat::kWmInitDialog == WM_INITDIALOG && plat::kWmCommand == WM_COMMAND &&
              plat::kWmSysCommand == WM_SYSCOMMAND && plat::kWmTimer == WM_TIMER &&
              plat::kWmLButtonUp == WM_LBUTTONUP && plat::kWmRButtonUp == WM_RBUTTONUP &&
              plat::kWmUser == WM_USER);
static_assert(plat::kIdOk == IDOK && plat::kIdCancel == IDCANCEL && plat::kBnClicked == BN_CLICKED);
static_assert(plat::kSwHide == SW_HIDE && plat::kSwShowNormal == SW_SHOWNORMAL &&
              plat::kSwShowMinimized == SW_SHOWMINIMIZED && plat::kSwShow == SW_SHOW &&
              plat::kSwMinimize == SW_MINIMIZE && plat::kSwRestore == SW_RESTORE);
static_assert(plat::kWsTabStop == WS_TABSTOP && plat::kWsGroup == WS_GROUP &&
              plat::kWsVScroll == WS_VSCROLL && plat::kWsBorder == WS_BORDER &&
              plat::kWsDisabled == WS_DISABLED);
static_assert(plat::kEsMultiLine == ES_MULTILINE && plat::kEsPassword == ES_PASSWORD &&
              plat::kEsAutoVScroll == ES_AUTOVSCROLL && plat::kEsAutoHScroll == ES_AUTOHSCROLL &&
              plat::kEsReadOnly == ES_READONLY);
static_assert(static_cast<UINT>(plat::kLvnItemChanging) == LVN_ITEMCHANGING &&
              plat::kLvifState == LVIF_STATE && plat::kLvisFocused == LVIS_FOCUSED &&
              plat::kLvisSelected == LVIS_SELECTED);
static_assert(plat::kNimAdd == NIM_ADD && plat::kNimModify == NIM_MODIFY &&
              plat::kNimDelete == NIM_DELETE && plat::kNifMessage == NIF_MESSAGE &&
              plat::kNifIcon == NIF_ICON && plat::kNifTip == NIF_TIP &&
              plat::kNifInfo == NIF_INFO && plat::kNiifInfo == NIIF_INFO);
static_assert(plat::kCpAcp == CP_ACP && plat::kCpUtf8 == CP_UTF8);
static_assert(plat::kSocketError == SOCKET_ERROR &&
              static_cast<::SOCKET>(plat::kInvalidSocket) == INVALID_SOCKET);

// The names that are A/W macros of <windows.h> still reach the platform's own functions.
TEST(PlatformHeaders, CompileAfterWindowsHeadersAndKeepTheirNames) {
    std::u16string (*module)() = &plat::GetModuleFileNameW;
    EXPECT_FALSE(module().empty());
    plat::ProfileFile file;
    EXPECT_EQ(file.GetProfileIntW(u"SETTING", u"nMinute", 10), 10) << "no file: the default";
}
