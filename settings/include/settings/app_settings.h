// The settings record: one instance, theSettings, for the whole run, touched on the UI
// thread only. Workers get copies in their job records.
#pragma once

#include <string>

#include "platform/shell.h"

// The designed defaults; also the values a missing key of settings.ini reads as.
extern const char16_t* const kDefaultIPSource;  // a build-time setting
inline constexpr const char16_t* kDefaultFmt = u"您的IP地址是：[*]";
inline constexpr const char16_t* kDefaultContent =
    u"Hey, 我(@HOSTNAME)的IP地址已经从 @OLDIP 变为 @NEWIP.";
inline constexpr const char16_t* kDefaultSubject = u"@HOSTNAME:IP地址已改变 - by Zembra";
// The default command opens IP.TXT with the system's program for text files.
inline constexpr const char16_t* kDefaultExec = plat::kDefaultOpener;
// The recorded address before any report.
inline constexpr const char16_t* kNoAddress = u"0.0.0.0";
inline constexpr int kDefaultMinute = 10;
inline constexpr int kDefaultPort = 25;

// The mail connection's security, EMAIL/nSecurity: none, STARTTLS required, or TLS from
// the first byte.
inline constexpr int kSecurityNone = 0;
inline constexpr int kSecurityStartTls = 1;
inline constexpr int kSecurityTls = 2;
// Without the key (every settings.ini from before it), or with a value that is none of
// these, the security follows the port: 465 speaks TLS, 587 STARTTLS, any other none.
constexpr int SecurityForPort(int port) {
    return port == 465 ? kSecurityTls : port == 587 ? kSecurityStartTls : kSecurityNone;
}
constexpr bool IsSecurity(int value) {
    return value >= kSecurityNone && value <= kSecurityTls;
}

struct AppSettings {
    bool bRunAtBoot = false;  // kept by the autostart entry, never in settings.ini
    bool bAutoRun = false;
    bool bAlwaysReport = false;
    bool bPop = true;
    std::u16string strIPSource = kDefaultIPSource;
    std::u16string strFmt = kDefaultFmt;
    int nMinute = kDefaultMinute;
    bool bSendEmail = false;
    std::u16string strSmtp;
    int Port = kDefaultPort;
    int nSecurity = SecurityForPort(kDefaultPort);
    std::u16string strUserName;
    std::u16string strPwd;  // in clear in memory; in the file only enciphered
    std::u16string strRecvName;
    std::u16string strContent = kDefaultContent;
    std::u16string strSubject = kDefaultSubject;
    bool bExec = false;
    std::u16string strExec;  // empty until the load gives it a value
    std::u16string LastIP = kNoAddress;
    // Take the text found only when it is a public IPv4 address.
    bool bCheckIP = false;
};

extern AppSettings theSettings;
