// Identifiers and fixed texts of the program's resources.
#pragma once

#include "app_texts.h"
#include "platform/window.h"

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ZEMBRA_DIALOG = 102;
inline constexpr int IDD_LOG_PAGE = 130;
inline constexpr int IDR_MAINFRAME = 128;  // the program icon
inline constexpr int IDI_SETTING = 131;    // the settings item of the page list
inline constexpr int IDI_LOG = 132;        // the log item of the page list
inline constexpr int IDI_FAILED = 133;     // the tray icon while the last check has failed

// Controls of the main window.
inline constexpr int IDC_LIST_PAGES = 1009;
inline constexpr int IDC_CLEAR_LOG = 1010;
inline constexpr int IDC_CLEAR_IP = 1011;
// Control of the log page.
inline constexpr int IDC_LOG_EDIT = 1000;

inline constexpr unsigned IDM_ABOUTBOX = 0x10;
// The tray menu's item that shows the window; its others are the buttons' and the About
// item's ids.
inline constexpr unsigned IDM_SHOWWINDOW = 0x20;

extern const plat::DialogTemplate kMainDialogTemplate;
extern const plat::DialogTemplate kLogPageTemplate;
extern const plat::DialogTemplate kAboutTemplate;
