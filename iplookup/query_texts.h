// The IP source query's fixed texts, all in one place.
#pragma once

#include "platform/tls_texts.h"

inline constexpr char16_t kNoSocket[] = u"创建套接字失败,无法获取IP地址.\r\n";
inline constexpr char16_t kConnecting[] = u"正在连接到IP源: ";
inline constexpr char16_t kConnectingEnd[] = u" ...\r\n";
inline constexpr char16_t kNoConnect[] = u"无法连接到 [";
inline constexpr char16_t kNoConnectEnd[] = u"].\r\n";
// After kNoConnect (or a failed receive): why, as the connection's end told it.
inline constexpr char16_t kWhyNameNotFound[] = u"原因: 找不到该主机名 (域名解析失败).\r\n";
inline constexpr char16_t kWhyRefused[] = u"原因: 连接被拒绝 (该端口无服务).\r\n";
inline constexpr char16_t kWhyUnreachable[] = u"原因: 网络或主机不可达.\r\n";
inline constexpr char16_t kWhyTimedOut[] = u"原因: 超时, 已等待 ";
inline constexpr char16_t kWhyTimedOutEnd[] = u" 秒.\r\n";
// After kConnected, for a status of 400 or more; and, when such a page holds no address,
// instead of blaming the format.
inline constexpr char16_t kSourceError[] = u"IP源返回错误 [HTTP ";
inline constexpr char16_t kSourceErrorEnd[] = u"], 请检查IP源地址.\r\n";
inline constexpr char16_t kNotOnErrorPage[] = u"错误页面中没有IP地址.\r\n";
// After kNoConnect, for a source whose name has addresses, but no IPv4 one.
inline constexpr char16_t kNoIPv4Address[] = u"] 没有IPv4地址.\r\n";
inline constexpr char16_t kNoIPv6Address[] = u"] 没有IPv6地址.\r\n";
// An interface source (iface:NAME), after the name: how reading its address went.
inline constexpr char16_t kInterfaceRead[] = u"读取网络接口 [";
inline constexpr char16_t kInterfaceMissing[] = u"] 失败: 没有这个网络接口.\r\n";
inline constexpr char16_t kInterfaceNoIPv4[] = u"] 失败: 该网络接口没有可用的IPv4地址.\r\n";
inline constexpr char16_t kInterfaceNoIPv6[] = u"] 失败: 该网络接口没有可用的IPv6地址.\r\n";
inline constexpr char16_t kInterfaceUnlisted[] = u"] 失败: 系统无法列出其地址.\r\n";
inline constexpr char16_t kInterfaceFound[] = u"] 成功: ";
inline constexpr char16_t kInterfaceFoundEnd[] = u".\r\n";
// An https source: why no encrypted connection was made, after the server and port.
inline constexpr char16_t kTlsFailed[] = u"与 [";
inline constexpr char16_t kTlsFailedMid[] = u"] 建立加密连接失败: ";
// The reason itself: platform/tls_texts.h, shared with the mail library.
inline constexpr char16_t kSendFailed[] = u"发送HTTP请求头失败.\r\n";
inline constexpr char16_t kReceiveFailed[] = u"接收IP源数据失败.\r\n";
inline constexpr char16_t kConnected[] = u"连接成功, IP源返回 [HTTP ";
inline constexpr char16_t kConnectedEnd[] = u"],正在接收数据 ...\r\n";
inline constexpr char16_t kOverflow[] = u"IP源返回长度溢出,最大长度为 ";
inline constexpr char16_t kOverflowEnd[] = u"KB.\r\n";
// Redirects: the hop (after kConnected and the status), or why it is not made.
inline constexpr char16_t kRedirectTo[] = u"],重定向到: ";
inline constexpr char16_t kRedirectToEnd[] = u"\r\n";
inline constexpr char16_t kRedirectLimit[] = u"重定向已达 ";
inline constexpr char16_t kRedirectLimitEnd[] = u" 次,不再跟随.\r\n";
inline constexpr char16_t kRedirectToPlain[] = u"拒绝从HTTPS重定向到HTTP: ";
inline constexpr char16_t kRedirectToPlainEnd[] = u".\r\n";
inline constexpr char16_t kRedirectUnusable[] = u"无法使用的重定向地址: ";
inline constexpr char16_t kRedirectUnusableEnd[] = u".\r\n";
inline constexpr char16_t kReceived[] = u"接收到IP源数据 ";
inline constexpr char16_t kReceivedEnd[] = u" 字节.\r\n";
inline constexpr char16_t kHeadDump[] = u"服务器响应头:\r\n";
inline constexpr char16_t kEmptyPage[] = u"IP源数据长度为0,无法读取.\r\n";
inline constexpr char16_t kEmptyText[] = u"IP源数据进行字符编码转换后长度为0,无法读取.\r\n";
inline constexpr char16_t kNotFound[] = u"读取IP失败,请检查读取格式: ";
inline constexpr char16_t kNotFoundEnd[] = u".\r\n";
inline constexpr char16_t kTooLong[] = u"按照格式 [";
inline constexpr char16_t kTooLongMid[] = u"] 读取成功,但是读取到的内容超过";
inline constexpr char16_t kTooLongEnd[] = u"个字符,请修改读取格式.\r\n";
inline constexpr char16_t kFound[] = u"读取成功: ";
inline constexpr char16_t kFoundMid[] = u". 格式: ";
inline constexpr char16_t kFoundEnd[] = u".\r\n";
