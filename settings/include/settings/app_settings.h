// The settings record and its schema: one row per key of settings.ini, which the store,
// the setting page and the configuration functions walk. One instance of the record,
// theSettings, for the whole run, touched on the UI thread only; workers get copies of the
// part they need (IP source, mail, command).
//
// A new setting is a field in its part, a row below and, when the page shows it, a
// control id here and the control in the page's template.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.h"
#include "settings/build_config.h"

// The designed defaults that other modules also name.
inline constexpr const char16_t* kDefaultIPSource = ZEMBRA_DEFAULT_IP_SOURCE;
// The recorded address before any report.
inline constexpr const char16_t* kNoAddress = u"0.0.0.0";
// The IPv6 source: a page that answers with the bare address and has only IPv6 addresses,
// so the query reaches it over IPv6 whatever the machine prefers. It is run by one of the
// largest network operators, and has answered at this name for well over a decade.
inline constexpr const char16_t* kDefaultIPSource6 = u"https://ipv6.icanhazip.com/";
// The recorded IPv6 address before any report.
inline constexpr const char16_t* kNoAddress6 = u"::";

// The mail connection's security, EMAIL/nSecurity: none, STARTTLS required, or TLS from
// the first byte.
inline constexpr int kSecurityNone = 0;
inline constexpr int kSecurityStartTls = 1;
inline constexpr int kSecurityTls = 2;
// Without the key (every settings.ini from before it), or with a value that is none of
// these, the security follows the port: 465 speaks TLS, 587 STARTTLS, any other none.
inline constexpr int kSecurityFollowsPort = -1;
constexpr int SecurityForPort(int port) {
    return port == 465 ? kSecurityTls : port == 587 ? kSecurityStartTls : kSecurityNone;
}
constexpr bool IsSecurity(int value) {
    return value >= kSecurityNone && value <= kSecurityTls;
}

// What an IP source query needs.
struct IpSourceSettings {
    std::u16string strIPSource;
    std::u16string strFmt;
    // Take the text found only when it is a public IPv4 address (for IPv6: a global
    // unicast one).
    bool bCheckIP = false;
};

// The IPv6 watch: whether each check also asks for the IPv6 address, and where.
struct Ipv6Settings {
    bool bIPv6 = false;
    std::u16string strIPSource6;
    std::u16string strFmt6;
};

// What a mail needs: the server, the login, the recipients and the templates.
struct MailSettings {
    std::u16string strSmtp;
    int Port = 0;
    int nSecurity = kSecurityNone;  // how the connection is secured
    std::u16string strUserName;
    std::u16string strPwd;  // in clear in memory; in the file only enciphered
    std::u16string strRecvName;
    std::u16string strContent;
    std::u16string strSubject;
};

// What the report's command step needs.
struct CommandSettings {
    bool bExec = false;
    std::u16string strExec;
};

// Every setting. The parts are bases, so a job takes its part by reference and the fields
// keep their names (theSettings.strSmtp).
struct AppSettings : IpSourceSettings, MailSettings, CommandSettings, Ipv6Settings {
    // The defaults of the rows below.
    AppSettings();

    bool bRunAtBoot = false;  // kept by the autostart entry, never in settings.ini
    bool bAutoRun = false;
    bool bAlwaysReport = false;
    bool bPop = false;
    int nMinute = 0;
    bool bSendEmail = false;
    // Failed checks in a row that give the outage notice; 0: none.
    int nFailAlert = 0;
    std::u16string LastIP;
    std::u16string LastIP6;
};

extern AppSettings theSettings;

// The controls of the setting page's template 129.
enum SettingPageControl : int {
    IDC_IP_SOURCE = 1000,
    IDC_IP_FORMAT = 1001,
    IDC_MINUTE = 1002,
    IDC_SMTP = 1003,
    IDC_SEND_EMAIL = 1004,
    IDC_USER_NAME = 1005,
    IDC_PASSWORD = 1006,
    IDC_SAVE = 1007,
    IDC_PORT = 1008,
    IDC_RECV_NAME = 1009,
    IDC_TEST_IP_SOURCE = 1010,
    IDC_TEST_MAIL = 1011,
    IDC_RUN_AT_BOOT = 1012,
    IDC_AUTO_RUN = 1013,
    IDC_EXEC = 1014,
    IDC_EXEC_COMMAND = 1015,
    IDC_TEST_COMMAND = 1016,
    IDC_NOTE = 1017,
    IDC_ALWAYS_REPORT = 1018,
    IDC_POP = 1019,
    IDC_CONTENT = 1020,
    IDC_SUBJECT = 1021,
    // The mail connection's security: one radio button for each value of nSecurity.
    IDC_SECURITY_NONE = 1022,
    IDC_SECURITY_STARTTLS = 1023,
    IDC_SECURITY_TLS = 1024,
    IDC_CHECK_IP = 1025,
    // The IPv6 watch.
    IDC_IPV6 = 1026,
    IDC_IP_SOURCE6 = 1027,
    IDC_IP_FORMAT6 = 1028,
    IDC_TEST_IP_SOURCE6 = 1029,
};

// How a row's value is held, written and checked.
enum class SettingKind {
    Flag,      // 0 or 1; any integer but 0 reads as 1; a check box
    Number,    // a decimal integer within min..max; an edit
    Choice,    // an integer min..max; radio buttons from control on, one per value
    Text,      // at most maxChars characters (0: no limit); an edit
    Password,  // a text in clear in memory, enciphered in the file, never shown
};

struct SettingRow {
    std::u16string_view section;
    std::u16string_view key;
    SettingKind kind;
    // The field that holds the value: flag for Flag, number for Number and Choice, text
    // for Text and Password.
    bool AppSettings::*flag = nullptr;
    int AppSettings::*number = nullptr;
    std::u16string AppSettings::*text = nullptr;
    // The value an absent key (or one the check refuses) reads as.
    int defaultNumber = 0;
    const char16_t* defaultText = u"";
    int min = 0;
    int max = 0;
    int maxChars = 0;
    // The page's control that shows it; 0: not on the page (written by the check cycle).
    int control = 0;
    // Written only once it differs from its default (or the file has it): a settings.ini
    // that never had the IPv6 watch on stays as it was.
    bool writtenWhenSet = false;
};

inline constexpr std::u16string_view kSectionSetting = u"SETTING";
inline constexpr std::u16string_view kSectionEmail = u"EMAIL";
inline constexpr std::u16string_view kSectionIp = u"IP";
inline constexpr std::u16string_view kLastIpKey = u"LastIP";
inline constexpr std::u16string_view kLastIp6Key = u"LastIP6";

// In the order in which settings.ini is read and written, so that a new file keeps the
// designed order of its keys; keys added since go at the end.
inline constexpr SettingRow kSettingRows[] = {
    {.section = kSectionSetting,
     .key = u"bAutoRun",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bAutoRun,
     .control = IDC_AUTO_RUN},
    {.section = kSectionSetting,
     .key = u"bAlwaysReport",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bAlwaysReport,
     .control = IDC_ALWAYS_REPORT},
    {.section = kSectionSetting,
     .key = u"bPop",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bPop,
     .defaultNumber = 1,
     .control = IDC_POP},
    {.section = kSectionSetting,
     .key = u"strIPSource",
     .kind = SettingKind::Text,
     .text = &AppSettings::strIPSource,
     .defaultText = kDefaultIPSource,
     .maxChars = 512,
     .control = IDC_IP_SOURCE},
    {.section = kSectionSetting,
     .key = u"strFmt",
     .kind = SettingKind::Text,
     .text = &AppSettings::strFmt,
     .defaultText = u"您的IP地址是：[*]",
     .maxChars = 512,
     .control = IDC_IP_FORMAT},
    {.section = kSectionSetting,
     .key = u"nMinute",
     .kind = SettingKind::Number,
     .number = &AppSettings::nMinute,
     .defaultNumber = 10,
     .min = 1,
     .max = 1000000,
     .control = IDC_MINUTE},
    {.section = kSectionEmail,
     .key = u"bSendEmail",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bSendEmail,
     .control = IDC_SEND_EMAIL},
    {.section = kSectionEmail,
     .key = u"strSmtp",
     .kind = SettingKind::Text,
     .text = &AppSettings::strSmtp,
     .maxChars = 512,
     .control = IDC_SMTP},
    {.section = kSectionEmail,
     .key = u"Port",
     .kind = SettingKind::Number,
     .number = &AppSettings::Port,
     .defaultNumber = 25,
     .min = 1,
     .max = 65535,
     .control = IDC_PORT},
    {.section = kSectionEmail,
     .key = u"strUserName",
     .kind = SettingKind::Text,
     .text = &AppSettings::strUserName,
     .maxChars = 256,
     .control = IDC_USER_NAME},
    {.section = kSectionEmail,
     .key = u"strPwd",
     .kind = SettingKind::Password,
     .text = &AppSettings::strPwd,
     .maxChars = 256,
     .control = IDC_PASSWORD},
    {.section = kSectionEmail,
     .key = u"strRecvName",
     .kind = SettingKind::Text,
     .text = &AppSettings::strRecvName,
     .maxChars = 256,
     .control = IDC_RECV_NAME},
    {.section = kSectionEmail,
     .key = u"strContent",
     .kind = SettingKind::Text,
     .text = &AppSettings::strContent,
     .defaultText = u"Hey, 我(@HOSTNAME)的IP地址已经从 @OLDIP 变为 @NEWIP.",
     .maxChars = 500,
     .control = IDC_CONTENT},
    {.section = kSectionEmail,
     .key = u"strSubject",
     .kind = SettingKind::Text,
     .text = &AppSettings::strSubject,
     .defaultText = u"@HOSTNAME:IP地址已改变 - by Zembra",
     .maxChars = 500,
     .control = IDC_SUBJECT},
    {.section = kSectionSetting,
     .key = u"bExec",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bExec,
     .control = IDC_EXEC},
    // The default command opens IP.TXT with the system's program for text files.
    {.section = kSectionSetting,
     .key = u"strExec",
     .kind = SettingKind::Text,
     .text = &AppSettings::strExec,
     .defaultText = plat::kDefaultOpener,
     .maxChars = 512,
     .control = IDC_EXEC_COMMAND},
    {.section = kSectionSetting,
     .key = u"bCheckIP",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bCheckIP,
     .control = IDC_CHECK_IP},
    {.section = kSectionEmail,
     .key = u"nSecurity",
     .kind = SettingKind::Choice,
     .number = &AppSettings::nSecurity,
     .defaultNumber = kSecurityFollowsPort,
     .min = kSecurityNone,
     .max = kSecurityTls,
     .control = IDC_SECURITY_NONE},
    {.section = kSectionSetting,
     .key = u"nFailAlert",
     .kind = SettingKind::Number,
     .number = &AppSettings::nFailAlert,
     .defaultNumber = 6,
     .min = 0,
     .max = 1000000},
    {.section = kSectionIp,
     .key = kLastIpKey,
     .kind = SettingKind::Text,
     .text = &AppSettings::LastIP,
     .defaultText = kNoAddress},
    {.section = kSectionSetting,
     .key = u"bIPv6",
     .kind = SettingKind::Flag,
     .flag = &AppSettings::bIPv6,
     .control = IDC_IPV6,
     .writtenWhenSet = true},
    {.section = kSectionSetting,
     .key = u"strIPSource6",
     .kind = SettingKind::Text,
     .text = &AppSettings::strIPSource6,
     .defaultText = kDefaultIPSource6,
     .maxChars = 512,
     .control = IDC_IP_SOURCE6,
     .writtenWhenSet = true},
    {.section = kSectionSetting,
     .key = u"strFmt6",
     .kind = SettingKind::Text,
     .text = &AppSettings::strFmt6,
     .defaultText = u"*",
     .maxChars = 512,
     .control = IDC_IP_FORMAT6,
     .writtenWhenSet = true},
    {.section = kSectionIp,
     .key = kLastIp6Key,
     .kind = SettingKind::Text,
     .text = &AppSettings::LastIP6,
     .defaultText = kNoAddress6},
};
