// The settings module's fixed texts: the page's note, the messages of a refused value, and
// the log lines of loading and saving.
#pragma once

// The note under the settings, and what replaces it for a second after a save.
inline constexpr const char16_t* kSettingNote =
    u"注: *代表IP地址,可以用\\r\\n代表回车换行,用\\t代表TAB键.";
inline constexpr const char16_t* kSettingSaved = u"保存成功.";
inline constexpr const char16_t* kSettingSaveFailed = u"保存失败,详情请查看日志.";

// The platform's own messages for a refused value.
inline constexpr const char16_t* kNotAnInteger = u"请输入一个整数.";
inline constexpr const char16_t* kOutOfRange = u"请输入一个介于 %1 和 %2 之间的整数.";
inline constexpr const char16_t* kValueTooLong = u"请输入不超过 %1 个字符.";

// Loading and saving settings.ini.
inline constexpr const char16_t* kRunning = u"配置保存失败,先停止后再保存配置.\r\n";
inline constexpr const char16_t* kEmptySource = u"配置保存失败,IP源或格式字符串不能为空.\r\n";
inline constexpr const char16_t* kNoHttp = u"配置保存失败,IP源要包含\"http://\" .\r\n";
inline constexpr const char16_t* kNoStar =
    u"配置保存失败,格式字符串中至少应该包含一个 \"*\" 字符.\r\n";
inline constexpr const char16_t* kMailIncomplete = u"配置保存失败, email设置都是必填项.\r\n";
inline constexpr const char16_t* kNoContent =
    u"配置保存失败, 邮件内容不能为空,可用 @OLDIP/@NEWIP 代表新旧IP地址,用 @HOSTNAME "
    u"代表主机名.\r\n";
inline constexpr const char16_t* kReadFailed = u"配置读取失败,无法读取配置文件: ";
inline constexpr const char16_t* kWriteFailed = u"配置保存失败,无法写入配置文件: ";
inline constexpr const char16_t* kPathEnd = u"\r\n";
// A file that holds what is no setting (%1 its path, %2 what was found in it), and what
// can be found: a UTF-16 text cut inside a character, or a line (%1 its number, %2 its
// first bytes in hex) that is no section, key or comment.
inline constexpr const char16_t* kNotSettings =
    u"配置读取失败,配置文件 %1 中有无法识别的内容: %2, 其余的设置照常读取.\r\n";
inline constexpr const char16_t* kCutUtf16 = u"UTF-16 文本在一个字符的中间被截断";
inline constexpr const char16_t* kStrangeLine = u"第 %1 行既不是节、键也不是注释 (%2)";
// A value the page would refuse (%1 SECTION.key, %2 the value, %3 the page's refusal,
// %4 the default used instead); a password is never shown.
inline constexpr const char16_t* kValueRefused =
    u"配置读取失败,%1 的值 \"%2\" 无效: %3 已改用默认值 \"%4\".\r\n";
inline constexpr const char16_t* kHiddenValue = u"******";
inline constexpr const char16_t* kSaved = u"配置保存成功.\r\n";
