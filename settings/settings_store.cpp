#include "settings/settings_store.h"

#include <string>

#include "log/logger.h"
#include "settings/password.h"
#include "settings/run_at_boot.h"
#include "textcodec/ascii_case.h"

namespace {

constexpr std::u16string_view kSetting = u"SETTING";
constexpr std::u16string_view kEmail = u"EMAIL";
constexpr std::u16string_view kIp = u"IP";

constexpr const char16_t* kRunning = u"配置保存失败,先停止后再保存配置.\r\n";
constexpr const char16_t* kEmptySource = u"配置保存失败,IP源或格式字符串不能为空.\r\n";
constexpr const char16_t* kNoHttp = u"配置保存失败,IP源要包含\"http://\" .\r\n";
constexpr const char16_t* kNoStar = u"配置保存失败,格式字符串中至少应该包含一个 \"*\" 字符.\r\n";
constexpr const char16_t* kMailIncomplete = u"配置保存失败, email设置都是必填项.\r\n";
constexpr const char16_t* kNoContent =
    u"配置保存失败, 邮件内容不能为空,可用 @OLDIP/@NEWIP 代表新旧IP地址,用 @HOSTNAME "
    u"代表主机名.\r\n";
constexpr const char16_t* kWriteFailed = u"配置保存失败,无法写入配置文件: ";
constexpr const char16_t* kSaved = u"配置保存成功.\r\n";

void Log(std::u16string_view text) {
    theLogger.begin(3) << text;
    theLogger.end();
}

bool ReadBool(const plat::Profile& p, std::u16string_view section, std::u16string_view key,
              bool defaultValue) {
    return p.GetInt(section, key, defaultValue ? 1 : 0) != 0;
}

// The page's values as settings; LastIP is not the page's.
AppSettings FromPage(const CSettingPage& page, const AppSettings& current) {
    AppSettings s = current;
    s.bRunAtBoot = page.bRunAtBoot != 0;
    s.bAutoRun = page.bAutoRun != 0;
    s.bAlwaysReport = page.bAlwaysReport != 0;
    s.bPop = page.bPop != 0;
    s.strIPSource = page.strIPSource;
    s.strFmt = page.strFmt;
    s.nMinute = page.nMinute;
    s.bSendEmail = page.bSendEmail != 0;
    s.strSmtp = page.strSmtp;
    s.Port = page.Port;
    s.strUserName = page.strUserName;
    s.strPwd = page.strPwd;
    s.strRecvName = page.strRecvName;
    s.strContent = page.strContent;
    s.strSubject = page.strSubject;
    s.bExec = page.bExec != 0;
    s.strExec = page.strExec;
    return s;
}

void ToPage(const AppSettings& s, CSettingPage& page) {
    page.bRunAtBoot = s.bRunAtBoot;
    page.bAutoRun = s.bAutoRun;
    page.bAlwaysReport = s.bAlwaysReport;
    page.bPop = s.bPop;
    page.strIPSource = s.strIPSource;
    page.strFmt = s.strFmt;
    page.nMinute = s.nMinute;
    page.bSendEmail = s.bSendEmail;
    page.strSmtp = s.strSmtp;
    page.Port = s.Port;
    page.strUserName = s.strUserName;
    page.strPwd = s.strPwd;
    page.strRecvName = s.strRecvName;
    page.strContent = s.strContent;
    page.strSubject = s.strSubject;
    page.bExec = s.bExec;
    page.strExec = s.strExec;
}

// The first check the page's values fail, or null.
const char16_t* Refusal(const CSettingPage& page) {
    if (page.strIPSource.empty() || page.strFmt.empty()) {
        return kEmptySource;
    }
    if (LowerAscii(page.strIPSource).find(u"http://") == std::u16string::npos) {
        return kNoHttp;
    }
    if (page.strFmt.find(u'*') == std::u16string::npos) {
        return kNoStar;
    }
    if (page.bSendEmail) {
        if (page.strSmtp.empty() || page.strUserName.empty() || page.strPwd.empty() ||
            page.strRecvName.empty()) {
            return kMailIncomplete;
        }
        if (page.strContent.empty()) {
            return kNoContent;
        }
    }
    return nullptr;
}

bool Store(plat::Profile& p, const AppSettings& s) {
    return p.SetInt(kSetting, u"bAutoRun", s.bAutoRun) &&
           p.SetInt(kSetting, u"bAlwaysReport", s.bAlwaysReport) &&
           p.SetInt(kSetting, u"bPop", s.bPop) &&
           p.SetString(kSetting, u"strIPSource", s.strIPSource) &&
           p.SetString(kSetting, u"strFmt", s.strFmt) &&
           p.SetInt(kSetting, u"nMinute", s.nMinute) &&
           p.SetInt(kEmail, u"bSendEmail", s.bSendEmail) &&
           p.SetString(kEmail, u"strSmtp", s.strSmtp) && p.SetInt(kEmail, u"Port", s.Port) &&
           p.SetString(kEmail, u"strUserName", s.strUserName) &&
           p.SetString(kEmail, u"strPwd", EncryptPassword(s.strPwd)) &&
           p.SetString(kEmail, u"strRecvName", s.strRecvName) &&
           p.SetString(kEmail, u"strContent", s.strContent) &&
           p.SetString(kEmail, u"strSubject", s.strSubject) &&
           p.SetInt(kSetting, u"bExec", s.bExec) && p.SetString(kSetting, u"strExec", s.strExec);
}

}  // namespace

bool LoadSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile) {
    settings.bRunAtBoot = IsRunAtBootRegistered();
    const plat::Profile p = profile.Read();
    settings.bAutoRun = ReadBool(p, kSetting, u"bAutoRun", false);
    settings.bAlwaysReport = ReadBool(p, kSetting, u"bAlwaysReport", false);
    settings.bPop = ReadBool(p, kSetting, u"bPop", true);
    settings.strIPSource = p.GetString(kSetting, u"strIPSource", kDefaultIPSource);
    settings.strFmt = p.GetString(kSetting, u"strFmt", kDefaultFmt);
    settings.nMinute = p.GetInt(kSetting, u"nMinute", kDefaultMinute);
    settings.bSendEmail = ReadBool(p, kEmail, u"bSendEmail", false);
    settings.strSmtp = p.GetString(kEmail, u"strSmtp", u"");
    settings.Port = p.GetInt(kEmail, u"Port", kDefaultPort);
    settings.strUserName = p.GetString(kEmail, u"strUserName", u"");
    settings.strPwd = p.GetString(kEmail, u"strPwd", u"");
    settings.strRecvName = p.GetString(kEmail, u"strRecvName", u"");
    settings.strContent = p.GetString(kEmail, u"strContent", kDefaultContent);
    settings.strSubject = p.GetString(kEmail, u"strSubject", kDefaultSubject);
    settings.bExec = ReadBool(p, kSetting, u"bExec", false);
    settings.strExec = p.GetString(kSetting, u"strExec", kDefaultExec);
    settings.LastIP = p.GetString(kIp, u"LastIP", kNoAddress);
    settings.strPwd = DecryptPassword(settings.strPwd);
    ToPage(settings, page);
    page.UpdateData(false);
    return true;
}

bool SaveSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile,
                  bool running) {
    if (running) {
        Log(kRunning);
        return false;
    }
    if (!page.UpdateData(true)) {
        return false;  // the page has told the user which value
    }
    if (const char16_t* refusal = Refusal(page)) {
        Log(refusal);
        return false;
    }
    // The file is written before anything else changes, so a save that cannot be written
    // leaves the settings, the file and the autostart entry as they were.
    AppSettings saved = FromPage(page, settings);
    if (!profile.Update([&](plat::Profile& p) { return Store(p, saved); })) {
        theLogger.begin(3) << kWriteFailed << profile.Path() << u"\r\n";
        theLogger.end();
        return false;
    }
    settings = saved;
    ApplyRunAtBoot(settings.bRunAtBoot);  // a failure shows as unticked at the next start
    Log(kSaved);
    return true;
}

bool WriteLastIP(const plat::ProfileFile& profile, std::u16string_view address) {
    return profile.WriteProfileStringW(kIp, u"LastIP", address);
}
