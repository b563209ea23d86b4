// The program's fixed texts besides the check cycle's (engine_texts.h): the names the
// window shows and the lines to standard error at the start.
#pragma once

#include "engine_texts.h"

// What joins the address and the caption in the title.
inline constexpr char16_t kTitleJoin[] = u" - ";
// String 101: the About item of the system menu.
inline constexpr char16_t kAboutItemText[] = u"关于 Zembra (&A)...";
// The tray icon's menu (besides the run button's text and the exit button's).
inline constexpr char16_t kTrayShowText[] = u"显示主窗口";
inline constexpr char16_t kTrayAboutText[] = u"关于 Zembra...";
inline constexpr char16_t kExitText[] = u"退出";
// The items of the page list.
inline constexpr char16_t kPageSettingName[] = u"设置";
inline constexpr char16_t kPageLogName[] = u"日志";
// The run button while stopped and while running.
inline constexpr char16_t kRunText[] = u"运行";
inline constexpr char16_t kStopText[] = u"停止";

// The log's time stamp, and the one argument the program knows.
inline constexpr char16_t kLogTimeFormat[] = u"%m/%d/%Y-%H:%M:%S";
inline constexpr char16_t kHideArgument[] = u"hide";

// Lines to standard error at the start: printf formats, the folder and who holds it.
inline constexpr char kLockFailed[] =
    "zembra: warning: %s; another program on this folder would go unnoticed\n";
inline constexpr char kRunningBesideOnce[] =
    "zembra: already running on %s (%s); --once does not run beside it\n";
inline constexpr char kRunningHeadless[] = "zembra: already running on %s (%s)\n";
inline constexpr char kRunningWindowShown[] =
    "zembra: already running on %s (%s); its window is shown\n";
inline constexpr char kRunningNoAnswer[] =
    "zembra: already running on %s (%s), which did not answer\n";
// Who holds the folder: "process " and its id, or the other, then ", " and its mode.
inline constexpr char kHolderProcess[] = "process ";
inline constexpr char kHolderUnknown[] = "another process";
inline constexpr char kHolderModeJoin[] = ", ";
// The desktop module that cannot be loaded: the reason, or that the program's path is unknown.
inline constexpr char kDesktopNotLoaded[] =
    "zembra: the desktop cannot be loaded: %s\nrun zembra --headless\n";
inline constexpr char kNoProgramPath[] = "the program's own path is unknown";
