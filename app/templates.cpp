#include "resources.h"
#include "zembra_version.h"

using plat::ControlKind;
using plat::ControlTemplate;
using plat::DialogTemplate;

namespace {

constexpr unsigned kButton = plat::kWsTabStop;

const ControlTemplate kMainControls[] = {
    {IDC_LIST_PAGES, ControlKind::ListView, nullptr, 7, 7, 43, 270,
     plat::kWsBorder | plat::kWsTabStop},
    {IDC_CLEAR_LOG, ControlKind::PushButton, u"清空日志", 7, 291, 50, 14, kButton},
    {IDC_CLEAR_IP, ControlKind::PushButton, u"清除已记录的IP", 62, 291, 60, 14, kButton},
    {plat::kIdOk, ControlKind::DefPushButton, kRunText, 223, 291, 50, 14, kButton},
    {plat::kIdCancel, ControlKind::PushButton, kExitText, 278, 291, 50, 14, kButton},
    {-1, ControlKind::Label,
     u"________________________________________________________________________________"
     u"________________",
     7, 279, 325, 8, plat::kWsDisabled},
};

// Read-only bars typing by the user; the program itself changes the text through ReplaceSel.
const ControlTemplate kLogControls[] = {
    {IDC_LOG_EDIT, ControlKind::Edit, u"", 0, 2, 319, 258,
     plat::kWsTabStop | plat::kWsBorder | plat::kWsVScroll | plat::kEsMultiLine |
         plat::kEsReadOnly},
};

// ZEMBRA_VERSION must be a plain string literal, since it is joined at compile time with the u""
// pieces around it.
const ControlTemplate kAboutControls[] = {
    {-1, ControlKind::Icon, nullptr, 14, 14, 21, 20, 0, IDR_MAINFRAME},
    {-1, ControlKind::Label, u"Zembra V" ZEMBRA_VERSION u" - 公网IP地址变化监视与通知", 42, 14, 153,
     8, 0},
    {-1, ControlKind::Label, u"版权所有 (C) 2026 Zembra 开发者", 42, 25, 114, 8, 0},
    {-1, ControlKind::Label, u"本程序按原样提供,不附带任何担保.", 42, 36, 148, 10, 0},
    {plat::kIdOk, ControlKind::DefPushButton, u"确定", 76, 54, 50, 14, kButton},
};

}  // namespace

const DialogTemplate kMainDialogTemplate{
    IDD_ZEMBRA_DIALOG,    u"IP - by Tavo", 339, 312, u"MS Shell Dlg", 9,
    /*child=*/false,
    /*appWindow=*/true,
    /*minimizeBox=*/true, kMainControls};

// A child template without a title, as the page sits inside the main window.
const DialogTemplate kLogPageTemplate{IDD_LOG_PAGE,          nullptr,     319, 261,
                                      u"MS Shell Dlg",       8,
                                      /*child=*/true,
                                      /*appWindow=*/false,
                                      /*minimizeBox=*/false, kLogControls};

const DialogTemplate kAboutTemplate{
    IDD_ABOUTBOX,          u"关于 Zembra", 202, 75, u"MS Shell Dlg", 9,
    /*child=*/false,
    /*appWindow=*/false,
    /*minimizeBox=*/false, kAboutControls};
