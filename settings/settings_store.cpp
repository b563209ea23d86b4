#include "settings/settings_store.h"

#include <string>
#include <type_traits>
#include <variant>

#include "iplookup/url_split.h"
#include "log/logger.h"
#include "settings/password.h"
#include "settings/run_at_boot.h"
#include "settings/settings_texts.h"

namespace {

constexpr std::u16string_view kSetting = u"SETTING";
constexpr std::u16string_view kEmail = u"EMAIL";
constexpr std::u16string_view kIp = u"IP";
constexpr std::u16string_view kPasswordKey = u"strPwd";
constexpr std::u16string_view kLastIpKey = u"LastIP";
constexpr std::u16string_view kSecurityKey = u"nSecurity";
// nSecurity's default: whatever the port says (see SecurityForPort).
constexpr int kSecurityFollowsPort = -1;

// One key of settings.ini: where it lives, the field of the record it holds, the page's
// member that shows it (none for LastIP, which only the check cycle writes) and the value
// an absent key reads as. Flags are 0 or 1 on the page and in the file.
template <class Field, class Member, class Default>
struct Binding {
    Field AppSettings::*field;
    Member CSettingPage::*member;
    Default defaultValue;
};
using FlagBinding = Binding<bool, int, bool>;
using NumberBinding = Binding<int, int, int>;
using TextBinding = Binding<std::u16string, std::u16string, const char16_t*>;

struct SettingKey {
    std::u16string_view section;
    std::u16string_view key;
    std::variant<FlagBinding, NumberBinding, TextBinding> binding;
};

// In the order in which they are read and written. bRunAtBoot has no key: the autostart
// entry keeps it.
const SettingKey kKeys[] = {
    {kSetting, u"bAutoRun", FlagBinding{&AppSettings::bAutoRun, &CSettingPage::bAutoRun, false}},
    {kSetting, u"bAlwaysReport",
     FlagBinding{&AppSettings::bAlwaysReport, &CSettingPage::bAlwaysReport, false}},
    {kSetting, u"bPop", FlagBinding{&AppSettings::bPop, &CSettingPage::bPop, true}},
    {kSetting, u"strIPSource",
     TextBinding{&AppSettings::strIPSource, &CSettingPage::strIPSource, kDefaultIPSource}},
    {kSetting, u"strFmt", TextBinding{&AppSettings::strFmt, &CSettingPage::strFmt, kDefaultFmt}},
    {kSetting, u"nMinute",
     NumberBinding{&AppSettings::nMinute, &CSettingPage::nMinute, kDefaultMinute}},
    {kEmail, u"bSendEmail",
     FlagBinding{&AppSettings::bSendEmail, &CSettingPage::bSendEmail, false}},
    {kEmail, u"strSmtp", TextBinding{&AppSettings::strSmtp, &CSettingPage::strSmtp, u""}},
    {kEmail, u"Port", NumberBinding{&AppSettings::Port, &CSettingPage::Port, kDefaultPort}},
    {kEmail, u"strUserName",
     TextBinding{&AppSettings::strUserName, &CSettingPage::strUserName, u""}},
    {kEmail, kPasswordKey, TextBinding{&AppSettings::strPwd, &CSettingPage::strPwd, u""}},
    {kEmail, u"strRecvName",
     TextBinding{&AppSettings::strRecvName, &CSettingPage::strRecvName, u""}},
    {kEmail, u"strContent",
     TextBinding{&AppSettings::strContent, &CSettingPage::strContent, kDefaultContent}},
    {kEmail, u"strSubject",
     TextBinding{&AppSettings::strSubject, &CSettingPage::strSubject, kDefaultSubject}},
    {kSetting, u"bExec", FlagBinding{&AppSettings::bExec, &CSettingPage::bExec, false}},
    {kSetting, u"strExec",
     TextBinding{&AppSettings::strExec, &CSettingPage::strExec, kDefaultExec}},
    // Keys added since: at the end, so the designed keys keep their order in a new file.
    {kSetting, u"bCheckIP", FlagBinding{&AppSettings::bCheckIP, &CSettingPage::bCheckIP, false}},
    {kEmail, kSecurityKey,
     NumberBinding{&AppSettings::nSecurity, &CSettingPage::nSecurity, kSecurityFollowsPort}},
    {kIp, kLastIpKey, TextBinding{&AppSettings::LastIP, nullptr, kNoAddress}},
};

// Reads the key into its field; the password as stored.
void ReadKey(const plat::Profile& p, const SettingKey& k, AppSettings& s) {
    std::visit(
        [&](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, FlagBinding>) {
                s.*b.field = p.GetInt(k.section, k.key, b.defaultValue ? 1 : 0) != 0;
            } else if constexpr (std::is_same_v<B, NumberBinding>) {
                s.*b.field = p.GetInt(k.section, k.key, b.defaultValue);
            } else {
                s.*b.field = p.GetString(k.section, k.key, b.defaultValue);
            }
        },
        k.binding);
}

// Writes the field; the password in its stored form only.
bool WriteKey(plat::Profile& p, const SettingKey& k, const AppSettings& s) {
    return std::visit(
        [&](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, TextBinding>) {
                const std::u16string& value = s.*b.field;
                return p.SetString(k.section, k.key,
                                   k.key == kPasswordKey ? EncryptPassword(value) : value);
            } else {
                return p.SetInt(k.section, k.key, static_cast<int>(s.*b.field));
            }
        },
        k.binding);
}

bool OnPage(const SettingKey& k) {
    return std::visit([](const auto& b) { return b.member != nullptr; }, k.binding);
}

// The page's values as settings; LastIP is not the page's.
AppSettings FromPage(const CSettingPage& page, const AppSettings& current) {
    AppSettings s = current;
    s.bRunAtBoot = page.bRunAtBoot != 0;
    for (const SettingKey& k : kKeys) {
        std::visit(
            [&](const auto& b) {
                if (b.member) {
                    s.*b.field = static_cast<std::decay_t<decltype(s.*b.field)>>(page.*b.member);
                }
            },
            k.binding);
    }
    return s;
}

void ToPage(const AppSettings& s, CSettingPage& page) {
    page.bRunAtBoot = s.bRunAtBoot;
    for (const SettingKey& k : kKeys) {
        std::visit(
            [&](const auto& b) {
                if (b.member) {
                    page.*b.member = s.*b.field;
                }
            },
            k.binding);
    }
}

// The first check the page's values fail, or null.
const char16_t* Refusal(const CSettingPage& page) {
    if (page.strIPSource.empty() || page.strFmt.empty()) {
        return kEmptySource;
    }
    if (!NamesHttpScheme(page.strIPSource)) {
        return kNoHttp;
    }
    if (page.strFmt.find(u'*') == std::u16string::npos) {
        return kNoStar;
    }
    if (page.bSendEmail) {
        // No password is a server that takes mail without a login; the user name is still
        // the sender's address.
        if (page.strSmtp.empty() || page.strUserName.empty() || page.strRecvName.empty()) {
            return kMailIncomplete;
        }
        if (page.strContent.empty()) {
            return kNoContent;
        }
    }
    return nullptr;
}

bool Store(plat::Profile& p, const AppSettings& s) {
    for (const SettingKey& k : kKeys) {
        if (OnPage(k) && !WriteKey(p, k, s)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool LoadSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile) {
    settings.bRunAtBoot = IsRunAtBootRegistered();
    // A settings.ini that cannot be read (not a file, say) is neither waited for nor
    // replaced: the run goes on with the defaults, and saving refuses to write over it.
    plat::Profile p;
    if (!profile.Path().empty() && !plat::ReadProfile(profile.Path(), p)) {
        LogMessage(kReadFailed, profile.Path(), kPathEnd);
        p = plat::Profile();
    }
    for (const SettingKey& k : kKeys) {
        ReadKey(p, k, settings);
    }
    settings.strPwd = DecryptPassword(settings.strPwd);
    if (!IsSecurity(settings.nSecurity)) {
        settings.nSecurity = SecurityForPort(settings.Port);
    }
    ToPage(settings, page);
    page.UpdateData(false);
    return true;
}

bool SaveSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile,
                  bool running) {
    if (running) {
        LogMessage(kRunning);
        return false;
    }
    if (!page.UpdateData(true)) {
        return false;  // the page has told the user which value
    }
    if (const char16_t* refusal = Refusal(page)) {
        LogMessage(refusal);
        return false;
    }
    // The file is written before anything else changes, so a save that cannot be written
    // leaves the settings, the file and the autostart entry as they were.
    AppSettings saved = FromPage(page, settings);
    if (!profile.Update([&](plat::Profile& p) { return Store(p, saved); })) {
        LogMessage(kWriteFailed, profile.Path(), kPathEnd);
        return false;
    }
    settings = saved;
    ApplyRunAtBoot(settings.bRunAtBoot);  // a failure shows as unticked at the next start
    LogMessage(kSaved);
    return true;
}

bool WriteLastIP(const plat::ProfileFile& profile, std::u16string_view address) {
    if (profile.WriteProfileStringW(kIp, kLastIpKey, address)) {
        return true;
    }
    LogMessage(kWriteFailed, profile.Path(), kPathEnd);
    return false;
}
