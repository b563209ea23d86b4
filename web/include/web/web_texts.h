// The web page's fixed texts: the page's own words, and its log lines.
#pragma once

namespace web {

// Log lines.
inline constexpr const char16_t* kStarted = u"网页已启动: ";
// This text and the other log lines that end in a colon or space expect a value after them and
// then kLineEnd.
inline constexpr const char16_t* kNotLoopback =
    u"网页未启动: 监听地址不是本机回环地址, 需先设置网页密码 (zembra config web-password): ";
inline constexpr const char16_t* kCannotListen = u"网页未启动, 无法监听 ";
inline constexpr const char16_t* kBadListen = u"网页未启动, 监听地址无效 (应为 [地址:]端口): ";
inline constexpr const char16_t* kLoginFailed = u"网页登录失败, 来自 ";
// The minute is written out here and in kTooManyLogins, while LoginLimit counts with kWindow, so a
// change to one needs the others.
inline constexpr const char16_t* kLoginBlocked = u"网页登录失败次数过多, 一分钟内不再接受来自 ";
inline constexpr const char16_t* kLineEnd = u"\r\n";

// The page.
inline constexpr const char* kTitle = "Zembra";
// From here on the texts are narrow strings that the pages send as UTF-8, so they must be compiled
// as UTF-8.
inline constexpr const char* kNavState = "状态";
inline constexpr const char* kNavLog = "日志";
inline constexpr const char* kNavSettings = "设置";
inline constexpr const char* kNavTests = "测试";
inline constexpr const char* kLogout = "退出登录";
inline constexpr const char* kLoginHeading = "登录";
inline constexpr const char* kPasswordLabel = "网页密码";
inline constexpr const char* kLoginButton = "登录";
inline constexpr const char* kWrongPassword = "密码错误.";
inline constexpr const char* kTooManyLogins = "登录失败次数过多, 请一分钟后再试.";
inline constexpr const char* kRunning = "运行中";
inline constexpr const char* kStopped = "已停止";
inline constexpr const char* kRun = "运行";
inline constexpr const char* kStop = "停止";
inline constexpr const char* kClearRecorded = "清除记录的IP地址";
inline constexpr const char* kSave = "保存";
// A blank field has to mean "unchanged", because FieldHtml sends every password field out empty.
inline constexpr const char* kPasswordSet = "(已设置, 留空则不变)";
inline constexpr const char* kPasswordUnset = "(未设置)";
// The 500 is part of the text; LogRing's kLines sets how many lines are really kept.
inline constexpr const char* kLogHeading = "日志 (最近 500 行)";
inline constexpr const char* kTestsNote = "测试使用此处填写的值, 不保存.";
inline constexpr const char* kSavedTestsNote = "测试使用已保存的设置; 在设置页可用未保存的值测试.";
inline constexpr const char* kBadToken = "请求已失效, 请重新打开页面再试.";
inline constexpr const char* kBadHost = "Host 不是本程序的地址.";
inline constexpr const char* kNotFound = "没有这个页面.";
// Site sends this with status 503, both when a WebProgram call returns false and when no session
// could be made.
inline constexpr const char* kBusy = "程序忙, 请稍后再试.";

}  // namespace web
