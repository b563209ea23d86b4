// The program's fixed texts: log messages of the check cycle, the tests and the mail job,
// and the names the window shows. Pieces given one after another form one log line.
#pragma once

#include "zembra_version.h"

// The program's name as title, tip, balloon title and mail signature show it.
inline constexpr char16_t kAppCaption[] = u"Zembra V" ZEMBRA_VERSION u" - by Tavo";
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

// The cycle.
inline constexpr char16_t kTimerFailed[] = u"设置定时器失败.\r\n";
inline constexpr char16_t kTimerStarted[] = u"定时器[";
inline constexpr char16_t kTimerStartedEnd[] = u"分钟]设置成功,开始运行 ... \r\n";
inline constexpr char16_t kTimerStopped[] = u"定时器关闭,停止运行.\r\n\n";
inline constexpr char16_t kTimerStopFailed[] = u"无法关闭定时器,停止失败.\r\n";
inline constexpr char16_t kCheckSkipped[] = u"上次检测尚未结束,跳过本次检测.\r\n";
inline constexpr char16_t kNoQueryThread[] = u"无法启动查询线程.\r\n";
inline constexpr char16_t kNewAddress[] = u"最新IP: [";
inline constexpr char16_t kNewAddressMid[] = u"], 已报告的IP: [";
inline constexpr char16_t kNewAddressEnd[] = u"].\r\n";
inline constexpr char16_t kMailStarting[] = u"IP地址已改变,开始发送邮件...\r\n";
inline constexpr char16_t kClearWhileRunning[] = u"先停止运行,再清除已经记录的IP地址.\n";
inline constexpr char16_t kClearing[] = u"清除已经记录的IP ";
inline constexpr char16_t kClearingEnd[] = u".\n";

// The command step of a report, and the command test.
inline constexpr char16_t kCommandTrying[] = u"尝试运行指定命令:";
inline constexpr char16_t kCommandTryingEnd[] = u"\n";
inline constexpr char16_t kNoModulePath[] = u"无法获取当前路径,太长了,超过了512个字符.\r\n";
inline constexpr char16_t kNoSeparator[] = u"诡异的路径,没有\\,无法处理.\r\n";
inline constexpr char16_t kCannotCreate[] = u"无法创建文件: ";
inline constexpr char16_t kFileSaved[] = u"保存成功.\r\n";
inline constexpr char16_t kRunOk[] = u"运行成功.\r\n";
inline constexpr char16_t kRunFailed[] = u"运行失败.\r\n";
inline constexpr char16_t kTestNoCommand[] =
    u"测试命令行结束,空白命令,在运行时将只保存文件IP.TXT.\r\n";
inline constexpr char16_t kTestNoModulePath[] = u"测试结束:无法获取当前路径.\r\n";
inline constexpr char16_t kTestNoSeparator[] = u"测试结束:诡异的路径,没有\\,无法处理.\r\n";
inline constexpr char16_t kTestCannotCreate[] = u"测试结束:无法创建文件: ";
inline constexpr char16_t kTestRunOk[] = u"测试结束:运行成功.\r\n";
inline constexpr char16_t kTestRunFailed[] = u"测试结束:运行失败.\r\n";

// The IP source test.
inline constexpr char16_t kIpTestStart[] = u"开始测试IP源...\r\n";
inline constexpr char16_t kIpTestEmpty[] = u"测试结束: IP源或格式字符串不能为空.\r\n";
inline constexpr char16_t kIpTestNoHttp[] = u"测试结束: IP源要包含\"http://\" .\r\n";
inline constexpr char16_t kIpTestNoStar[] =
    u"测试结束: 格式字符串中至少应该包含一个 \"*\" 字符.\r\n";
inline constexpr char16_t kIpTestOk[] = u"测试结束:成功.\r\n";
inline constexpr char16_t kIpTestFailed[] = u"测试结束:失败.\r\n";

// The mail job and the mail test.
inline constexpr char16_t kNoMailThread[] = u"无法启动邮件线程.\r\n";
inline constexpr char16_t kMailTestStart[] = u"开始测试邮件...\r\n";
inline constexpr char16_t kMailTestEmpty[] =
    u"测试邮件结束: SMTP服务器地址/发件人/收件人/密码/内容 不能为空.\r\n";
inline constexpr char16_t kMailTestNote[] =
    u"\r\n\r\n(注:实际运行时,会用真实的IP地址代替0.0.0.0.)\r\n";
inline constexpr char16_t kMailTestOk[] = u"邮件测试结束: 成功.\r\n";
inline constexpr char16_t kMailTestFailed[] = u"邮件测试结束: 失败.\r\n";
inline constexpr char16_t kUnknownHost[] = u"Unknown PC Name";
inline constexpr char16_t kMailNoSession[] = u"邮件发送失败:无法初始化邮件模块.\r\n";
inline constexpr char16_t kMailConnecting[] = u"连接到SMTP服务器:";
inline constexpr char16_t kMailConnectingEnd[] = u"...\r\n";
inline constexpr char16_t kMailNoConnect[] = u"邮件发送失败:无法连接到: ";
inline constexpr char16_t kMailConnected[] = u"成功连接到 ";
inline constexpr char16_t kMailLoginFailed[] = u"邮件发送失败:登录失败.\r\n";
inline constexpr char16_t kMailLoggedIn[] = u"登录成功 ";
inline constexpr char16_t kMailLoggedInEnd[] = u" ...\r\n";
inline constexpr char16_t kMailSendFailed[] = u"邮件发送失败:未知原因.\r\n";
inline constexpr char16_t kMailSent[] = u"邮件发送成功,";
inline constexpr char16_t kMailSentArrow[] = u" -> ";
inline constexpr char16_t kMailSignatureGap[] = u"\r\n\r\n";
// Ends the lines that name a server or a file.
inline constexpr char16_t kDotEnd[] = u".\r\n";
// What the mail library's server text begins with for a secured connection.
inline constexpr char16_t kTlsScheme[] = u"smtps://";
inline constexpr char16_t kStartTlsScheme[] = u"starttls://";
// The placeholders of the mail templates.
inline constexpr char16_t kHostPlaceholder[] = u"@HOSTNAME";
inline constexpr char16_t kOldIpPlaceholder[] = u"@OLDIP";
inline constexpr char16_t kNewIpPlaceholder[] = u"@NEWIP";
// The files beside the program, and what joins the address and the caption in the title.
inline constexpr char16_t kAddressFileName[] = u"IP.TXT";
inline constexpr char16_t kTestAddressFileName[] = u"TESTIP.TXT";
inline constexpr char16_t kSettingsFileName[] = u"settings.ini";
inline constexpr char16_t kTitleJoin[] = u" - ";
// The variables the command gets besides its argument: the new address, the one
// reported before, and the full path of IP.TXT.
inline constexpr char16_t kEnvNewIp[] = u"ZEMBRA_IP";
inline constexpr char16_t kEnvOldIp[] = u"ZEMBRA_OLD_IP";
inline constexpr char16_t kEnvAddressFile[] = u"ZEMBRA_IPTXT";
// The log's time stamp, and the one argument the program knows.
inline constexpr char16_t kLogTimeFormat[] = u"%m/%d/%Y-%H:%M:%S";
inline constexpr char16_t kHideArgument[] = u"hide";

// A later start had the program read settings.ini anew (zembra config).
inline constexpr char16_t kSettingsReloaded[] = u"配置已重新读取.\r\n";

// The address check (bCheckIP): "IP地址检查失败: [", the text, "] ", the reason, then the end.
inline constexpr char16_t kCheckFailed[] = u"IP地址检查失败: [";
inline constexpr char16_t kCheckFailedMid[] = u"] ";
inline constexpr char16_t kCheckFailedEnd[] = u", 不予采用.\r\n";
inline constexpr char16_t kNotIPv4[] = u"不是格式正确的IPv4地址";
inline constexpr char16_t kThisNetworkAddress[] = u"属于本网络(0.0.0.0/8)";
inline constexpr char16_t kPrivateAddress[] = u"是私有地址";
inline constexpr char16_t kLoopbackAddress[] = u"是环回地址";
inline constexpr char16_t kLinkLocalAddress[] = u"是链路本地地址";
inline constexpr char16_t kSharedNatAddress[] = u"是运营商级NAT地址(100.64.0.0/10)";
inline constexpr char16_t kMulticastAddress[] = u"是组播地址";
inline constexpr char16_t kReservedAddress[] = u"是保留的特殊用途地址";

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
inline constexpr char kConfigNotWritten[] = "zembra config: nothing was written\n";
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
