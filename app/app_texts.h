// The program's fixed texts besides the check cycle's (engine_texts.h): the names the
// window shows and the lines to standard error at the start.
#pragma once

#include "engine_texts.h"

// What joins the address and the caption in the title.
inline constexpr char16_t kTitleJoin[] = u" - ";
// The balloon of a reported address: its title, what happened (its text: kChangedText).
inline constexpr char16_t kChangedTitle[] = u"IP地址已改变";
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

// A later start had the program read settings.ini anew (zembra config).
inline constexpr char16_t kSettingsReloaded[] = u"配置已重新读取.\r\n";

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

// zembra config: its lines on standard output and standard error (printf formats).
inline constexpr char kConfigUsage[] =
    "zembra config: list | get KEY | set KEY VALUE | password [SECTION] | web-password\n";
inline constexpr char kConfigBadArguments[] = "zembra config: %s\n";
inline constexpr char kConfigUnknownKey[] =
    "zembra config: no setting %s (zembra config list shows them)\n";
inline constexpr char kConfigAmbiguousKey[] = "zembra config: %s is in more than one section:%s\n";
inline constexpr char kConfigNotUtf8[] = "zembra config: %s: the value is not UTF-8\n";
inline constexpr char kConfigRefused[] = "zembra config: %s: %s\n";
inline constexpr char kConfigNotSettable[] =
    "zembra config: %s is written by the check cycle, not set\n";
inline constexpr char kConfigSecretNotOnLine[] =
    "zembra config: %s is not given on the command line: zembra config password%s\n";
inline constexpr char kConfigNoPasswordIn[] = "zembra config: section %s has no password\n";
inline constexpr char kConfigNoPasswordGiven[] = "zembra config: no password was given\n";
inline constexpr char kConfigPasswordLost[] =
    "zembra config: the password has characters that its stored form cannot keep (code page "
    "CP936)\n";
inline constexpr char kConfigWarning[] = "zembra config: warning: %s\n";
inline constexpr char kConfigNoWebPage[] = "zembra config: this build has no web page\n";
inline constexpr char kConfigNoWebHash[] =
    "zembra config: the web password cannot be stored (no libcrypto, or the file cannot be "
    "written)\n";
inline constexpr char kConfigPrompt[] = "Password: ";
// A password's state, in place of its value: "EMAIL.strPwd (set)" in the list.
inline constexpr char kConfigSecretSet[] = "set";
inline constexpr char kConfigSecretNotSet[] = "not set";
// A program on the folder: the folder, then who holds it.
inline constexpr char kConfigTaken[] =
    "zembra config: the program running on %s (%s) took the new settings\n";
inline constexpr char kConfigNotTaken[] =
    "zembra config: the program running on %s (%s) did not answer; it takes the new settings "
    "when it starts again\n";
inline constexpr char kConfigOnceRuns[] =
    "zembra config: a check with --once runs on %s (%s); it goes on with the settings it read\n";
inline constexpr char kConfigWebPasswordLater[] =
    "zembra config: the program running on %s (%s) takes the new web password when it starts "
    "again\n";
