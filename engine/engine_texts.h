// The check cycle's fixed texts: the log lines of the cycle, the tests and the mail job,
// and what the mail and the command are given. A log line is one whole text with numbered
// placeholders (%1, %2, ...) and, beside it, the ending it was designed with.
#pragma once

#include "log_text.h"
#include "zembra_version.h"

// The program's name as title, tip, balloon title and mail signature show it.
inline constexpr char16_t kAppCaption[] = u"Zembra V" ZEMBRA_VERSION u" - by Tavo";

// The cycle.
inline constexpr LogText kTimerFailed{u"设置定时器失败.", u"\r\n"};
inline constexpr LogText kTimerStarted{u"定时器[%1分钟]设置成功,开始运行 ... ", u"\r\n"};
inline constexpr LogText kTimerStopped{u"定时器关闭,停止运行.", u"\r\n\n"};
inline constexpr LogText kTimerStopFailed{u"无法关闭定时器,停止失败.", u"\r\n"};
inline constexpr LogText kCheckSkipped{u"上次检测尚未结束,跳过本次检测.", u"\r\n"};
inline constexpr LogText kNoQueryThread{u"无法启动查询线程.", u"\r\n"};
inline constexpr LogText kNewAddress{u"最新IP: [%1], 已报告的IP: [%2].", u"\r\n"};
inline constexpr LogText kNewAddress6{u"最新IPv6: [%1], 已报告的IPv6: [%2].", u"\r\n"};
inline constexpr LogText kMailStarting{u"IP地址已改变,开始发送邮件...", u"\r\n"};
inline constexpr LogText kMailWaiting{u"邮件正在发送中,等待其结束.", u"\r\n"};
inline constexpr LogText kClearWhileRunning{u"先停止运行,再清除已经记录的IP地址.", u"\n"};
inline constexpr LogText kClearing{u"清除已经记录的IP %1.", u"\n"};
inline constexpr LogText kClearing6{u"清除已经记录的IPv6 %1.", u"\n"};
// With the IPv6 watch on: the title and tip show both addresses, the balloon the one that
// changed, after its family.
inline constexpr char16_t kAddressJoin[] = u" | ";
inline constexpr char16_t kBalloonIPv4[] = u"IPv4: ";
inline constexpr char16_t kBalloonIPv6[] = u"IPv6: ";
// The balloon of a reported address: the new and the old one.
inline constexpr char16_t kChangedText[] = u"新IP: %1\n原IP: %2";

// The command step of a report, and the command test.
inline constexpr LogText kCommandTrying{u"尝试运行指定命令:%1", u"\n"};
inline constexpr LogText kNoModulePath{u"无法获取当前路径,太长了,超过了512个字符.", u"\r\n"};
inline constexpr LogText kNoSeparator{u"诡异的路径,没有\\,无法处理.", u"\r\n"};
inline constexpr LogText kCannotCreate{u"无法创建文件: %1.", u"\r\n"};
inline constexpr LogText kFileSaved{u"%1保存成功.", u"\r\n"};
inline constexpr LogText kRunOk{u"运行成功.", u"\r\n"};
inline constexpr LogText kRunFailed{u"运行失败.", u"\r\n"};
inline constexpr LogText kTestNoCommand{u"测试命令行结束,空白命令,在运行时将只保存文件IP.TXT.",
                                        u"\r\n"};
inline constexpr LogText kTestNoModulePath{u"测试结束:无法获取当前路径.", u"\r\n"};
inline constexpr LogText kTestNoSeparator{u"测试结束:诡异的路径,没有\\,无法处理.", u"\r\n"};
inline constexpr LogText kTestCannotCreate{u"测试结束:无法创建文件: %1.", u"\r\n"};
inline constexpr LogText kTestRunOk{u"测试结束:运行成功.", u"\r\n"};
inline constexpr LogText kTestRunFailed{u"测试结束:运行失败.", u"\r\n"};

// The IP source test.
inline constexpr LogText kIpTestStart{u"开始测试IP源...", u"\r\n"};
inline constexpr LogText kIpTestEmpty{u"测试结束: IP源或格式字符串不能为空.", u"\r\n"};
inline constexpr LogText kIpTestNoHttp{u"测试结束: IP源要包含\"http://\" .", u"\r\n"};
inline constexpr LogText kIpTestNoStar{u"测试结束: 格式字符串中至少应该包含一个 \"*\" 字符.",
                                       u"\r\n"};
inline constexpr LogText kIpTestOk{u"测试结束:成功.", u"\r\n"};
inline constexpr LogText kIpTestFailed{u"测试结束:失败.", u"\r\n"};

// The address check (bCheckIP): the text refused and why.
inline constexpr LogText kCheckFailed{u"IP地址检查失败: [%1] %2, 不予采用.", u"\r\n"};
inline constexpr char16_t kNotIPv4[] = u"不是格式正确的IPv4地址";
inline constexpr char16_t kThisNetworkAddress[] = u"属于本网络(0.0.0.0/8)";
inline constexpr char16_t kPrivateAddress[] = u"是私有地址";
inline constexpr char16_t kLoopbackAddress[] = u"是环回地址";
inline constexpr char16_t kLinkLocalAddress[] = u"是链路本地地址";
inline constexpr char16_t kSharedNatAddress[] = u"是运营商级NAT地址(100.64.0.0/10)";
inline constexpr char16_t kMulticastAddress[] = u"是组播地址";
inline constexpr char16_t kReservedAddress[] = u"是保留的特殊用途地址";
inline constexpr LogText kCheckFailed6{u"IPv6地址检查失败: [%1] %2, 不予采用.", u"\r\n"};
inline constexpr char16_t kNotIPv6[] = u"不是格式正确的IPv6地址";
inline constexpr char16_t kNotGlobalIPv6[] = u"不是全球单播地址(2000::/3)";
inline constexpr char16_t kDocumentationIPv6[] = u"是文档用地址(2001:db8::/32)";
inline constexpr char16_t kTeredoIPv6[] = u"是Teredo隧道地址(2001::/32)";

// The mail job and the mail test.
inline constexpr LogText kNoMailThread{u"无法启动邮件线程.", u"\r\n"};
inline constexpr LogText kMailTestStart{u"开始测试邮件...", u"\r\n"};
inline constexpr LogText kMailTestEmpty{
    u"测试邮件结束: SMTP服务器地址/发件人/收件人/密码/内容 不能为空.", u"\r\n"};
inline constexpr LogText kMailTestOk{u"邮件测试结束: 成功.", u"\r\n"};
inline constexpr LogText kMailTestFailed{u"邮件测试结束: 失败.", u"\r\n"};
inline constexpr LogText kMailNoSession{u"邮件发送失败:无法初始化邮件模块.", u"\r\n"};
inline constexpr LogText kMailConnecting{u"连接到SMTP服务器:%1...", u"\r\n"};
inline constexpr LogText kMailNoConnect{u"邮件发送失败:无法连接到: %1.", u"\r\n"};
inline constexpr LogText kMailConnected{u"成功连接到 %1.", u"\r\n"};
inline constexpr LogText kMailLoginFailed{u"邮件发送失败:登录失败.", u"\r\n"};
inline constexpr LogText kMailLoggedIn{u"登录成功 %1 ...", u"\r\n"};
inline constexpr LogText kMailSendFailed{u"邮件发送失败:未知原因.", u"\r\n"};
// After a failure: why, as the mail library tells it.
inline constexpr LogText kMailReason{u"原因: %1", u"\r\n"};
// After a failed connection: the server and port it was made to, and why it failed.
inline constexpr LogText kMailConnectReason{u"原因: 连接 [%1:%2] 失败: %3", u"\r\n"};
// No password set: the mail goes out without a login.
inline constexpr LogText kMailNoLogin{u"未设置密码,不登录直接发送.", u"\r\n"};
inline constexpr LogText kMailSent{u"邮件发送成功,%1 -> %2.", u"\r\n"};

// What the mail holds besides its template.
inline constexpr char16_t kMailTestNote[] =
    u"\r\n\r\n(注:实际运行时,会用真实的IP地址代替0.0.0.0.)\r\n";
inline constexpr char16_t kUnknownHost[] = u"Unknown PC Name";
inline constexpr char16_t kMailSignatureGap[] = u"\r\n\r\n";
// What the mail library's server text begins with for a secured connection.
inline constexpr char16_t kTlsScheme[] = u"smtps://";
inline constexpr char16_t kStartTlsScheme[] = u"starttls://";
// The placeholders of the mail templates.
inline constexpr char16_t kHostPlaceholder[] = u"@HOSTNAME";
inline constexpr char16_t kOldIpPlaceholder[] = u"@OLDIP";
inline constexpr char16_t kNewIpPlaceholder[] = u"@NEWIP";
// The files beside the program.
inline constexpr char16_t kAddressFileName[] = u"IP.TXT";
inline constexpr char16_t kAddressFile6Name[] = u"IP6.TXT";
inline constexpr char16_t kTestAddressFileName[] = u"TESTIP.TXT";
inline constexpr char16_t kSettingsFileName[] = u"settings.ini";
// The variables the command gets besides its argument: the new address, the one
// reported before, and the full path of IP.TXT.
inline constexpr char16_t kEnvNewIp[] = u"ZEMBRA_IP";
inline constexpr char16_t kEnvOldIp[] = u"ZEMBRA_OLD_IP";
inline constexpr char16_t kEnvAddressFile[] = u"ZEMBRA_IPTXT";
// With the IPv6 watch on: which family's report runs the command (4 or 6), and the new and
// the last reported IPv6 address (for an IPv4 report, both the last reported one).
inline constexpr char16_t kEnvFamily[] = u"ZEMBRA_FAMILY";
inline constexpr char16_t kEnvNewIp6[] = u"ZEMBRA_IP6";
inline constexpr char16_t kEnvOldIp6[] = u"ZEMBRA_OLD_IP6";

// A failed check, in a few words: the tip of the failed state and the outage notice say it.
inline constexpr char16_t kWhyNoQueryThread[] = u"无法启动查询线程";
inline constexpr char16_t kWhyNoPage[] = u"无法读取IP源";
inline constexpr char16_t kWhyEmptyPage[] = u"IP源返回空页面";
inline constexpr char16_t kWhyNotFound[] = u"页面中找不到IP地址";
inline constexpr char16_t kWhyTooLong[] = u"找到的IP文本太长";
inline constexpr char16_t kWhyCheckRefused[] = u"IP地址检查未通过";
inline constexpr char16_t kWhyReportFile[] = u"无法写入IP.TXT";
inline constexpr char16_t kWhyNoMailThread[] = u"无法启动邮件线程";
inline constexpr char16_t kWhyMailFailed[] = u"邮件发送失败";
inline constexpr char16_t kWhyNotStored[] = u"无法保存IP地址";

// The failed state: the mark the title adds after the address, and the tip (the address
// last reported, when the last check failed and why).
inline constexpr char16_t kFailedMark[] = u" [检测失败]";
inline constexpr char16_t kFailedTip[] = u"%1\n上次检测失败 (%2): %3";

// The outage notice (after nFailAlert failed checks in a row) and the one when checks
// succeed again: title and text, and the log line that says it was given.
inline constexpr char16_t kOutageTitle[] = u"IP检测失败";
inline constexpr char16_t kOutageText[] = u"自 %1 起没有一次检测成功, 最近的原因: %2.";
inline constexpr LogText kOutageNotice{u"连续%1次检测失败,发出通知.", u"\r\n"};
inline constexpr char16_t kRecoveredTitle[] = u"IP检测已恢复";
inline constexpr char16_t kRecoveredText[] = u"检测已恢复正常 (自 %1 起失败 %2 次).";
inline constexpr LogText kRecoveredNotice{u"检测已恢复正常,发出通知.", u"\r\n"};
