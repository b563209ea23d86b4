#include "iplookup/ip_query.h"

#include <cstring>
#include <memory>
#include <vector>

#include "iplookup/byte_buffer.h"
#include "iplookup/http_client.h"
#include "iplookup/pattern.h"
#include "iplookup/url_split.h"
#include "log/logger.h"
#include "textcodec/textcodec.h"

namespace {

constexpr int kLevel = 3;
constexpr int kHeadDumpLevel = 5;
constexpr std::int32_t kMaxPage = 204800;
constexpr std::int32_t kPageLimitKb = kMaxPage / 1024;
// Room for the page and the zero bytes that end it for every decoder below.
constexpr std::int32_t kPageTerminator = 20;
constexpr int kMaxAddress = 512;

constexpr char16_t kNoSocket[] = u"创建套接字失败,无法获取IP地址.\r\n";
constexpr char16_t kConnecting[] = u"正在连接到IP源: ";
constexpr char16_t kConnectingEnd[] = u" ...\r\n";
constexpr char16_t kNoConnect[] = u"无法连接到 [";
constexpr char16_t kNoConnectEnd[] = u"].\r\n";
constexpr char16_t kSendFailed[] = u"发送HTTP请求头失败.\r\n";
constexpr char16_t kReceiveFailed[] = u"接收IP源数据失败.\r\n";
constexpr char16_t kConnected[] = u"连接成功, IP源返回 [HTTP ";
constexpr char16_t kConnectedEnd[] = u"],正在接收数据 ...\r\n";
constexpr char16_t kOverflow[] = u"IP源返回长度溢出,最大长度为 ";
constexpr char16_t kOverflowEnd[] = u"KB.\r\n";
constexpr char16_t kReceived[] = u"接收到IP源数据 ";
constexpr char16_t kReceivedEnd[] = u" 字节.\r\n";
constexpr char16_t kHeadDump[] = u"服务器响应头:\r\n";
constexpr char16_t kEmptyPage[] = u"IP源数据长度为0,无法读取.\r\n";
constexpr char16_t kEmptyText[] = u"IP源数据进行字符编码转换后长度为0,无法读取.\r\n";
constexpr char16_t kNotFound[] = u"读取IP失败,请检查读取格式: ";
constexpr char16_t kNotFoundEnd[] = u".\r\n";
constexpr char16_t kTooLong[] = u"按照格式 [";
constexpr char16_t kTooLongMid[] = u"] 读取成功,但是读取到的内容超过";
constexpr char16_t kTooLongEnd[] = u"个字符,请修改读取格式.\r\n";
constexpr char16_t kFound[] = u"读取成功: ";
constexpr char16_t kFoundMid[] = u". 格式: ";
constexpr char16_t kFoundEnd[] = u".\r\n";

void Log(const char16_t* text) {
    theLogger.begin(kLevel) << text;
    theLogger.end();
}

void ReplaceAll(std::u16string& text, std::u16string_view from, char16_t to) {
    for (auto at = text.find(from); at != std::u16string::npos; at = text.find(from, at + 1)) {
        text.replace(at, from.size(), 1, to);
    }
}

// The pattern as the query uses it: the typed escapes become the characters they name.
std::u16string WorkingPattern(std::u16string pattern) {
    ReplaceAll(pattern, u"\\r", u'\r');
    ReplaceAll(pattern, u"\\t", u'\t');
    ReplaceAll(pattern, u"\\n", u'\n');
    return pattern;
}

// The page as text: a UTF-16 mark, a UTF-8 mark, well-formed UTF-8, or else the ANSI
// code page. body ends in zero bytes, so each conversion stops inside it. length is the
// text's length as the emptiness test counts it: for UTF-16 every unit after the mark,
// although the text searched runs only to its first NUL.
struct PageText {
    std::u16string text;
    std::int32_t length;
};

PageText DecodePage(const unsigned char* body, std::int32_t size) {
    const char* bytes = reinterpret_cast<const char*>(body);
    if (size >= 2 && body[0] == 0xFF && body[1] == 0xFE) {
        std::u16string text;
        for (std::int32_t i = 2; i + 1 < size; i += 2) {
            const auto c = static_cast<char16_t>(body[i] | (body[i + 1] << 8));
            if (c == u'\0') {
                break;
            }
            text += c;
        }
        return {std::move(text), (size - 2) / 2};
    }
    std::u16string text;
    if (size >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF) {
        text = Utf8ToWide(bytes + 3);
    } else if (CheckUtf8(bytes) == 0) {
        text = Utf8ToWide(bytes);
    } else {
        text = AnsiToWide(bytes);
    }
    auto length = static_cast<std::int32_t>(text.size());
    return {std::move(text), length};
}

void LogHead(const ByteBuffer& head) {
    std::string text(reinterpret_cast<const char*>(head.data.get()),
                     static_cast<std::size_t>(head.length));
    theLogger.begin(kHeadDumpLevel) << kHeadDump << AnsiToWide(text.c_str()) << u'\n';
    theLogger.end();
}

// Everything of one query up to the address; client, buffers and page are freed when
// it returns, before the result is sent.
bool RunQuery(const IpQueryJob& job, char16_t (&address)[kMaxAddress + 1]) {
    const std::u16string source = job.strIPSource;
    const std::u16string format = job.strFmt;
    const std::u16string pattern = WorkingPattern(format);

    UrlParts url;
    SplitUrl(source, url);  // a bad port leaves port 0, which the connect refuses

    HttpClient client;
    client.sock = plat::CreateTcpSocket();
    if (client.sock == plat::kInvalidSocket) {
        Log(kNoSocket);
        return false;
    }

    theLogger.begin(kLevel) << kConnecting << source << kConnectingEnd;
    theLogger.end();

    const std::string server = WideToAnsi(url.strServer.c_str());
    if (!client.connect(server.c_str(), url.nPort)) {
        theLogger.begin(kLevel) << kNoConnect << url.strServer << u':' << unsigned{url.nPort}
                                << kNoConnectEnd;
        theLogger.end();
        return false;
    }

    const std::string object = WideToAnsi(url.strObject.c_str());
    std::int32_t requestSize = 0;
    const char* request = client.buildRequest(object.c_str(), server.c_str(), &requestSize);
    if (plat::Send(client.sock, request, requestSize) == plat::kSocketError) {
        Log(kSendFailed);
        return false;
    }

    plat::SetRecvTimeout(client.sock, job.nRecvTimeout);

    if (!client.receiveHead()) {
        Log(kReceiveFailed);
        return false;
    }
    const int status = client.statusCode();
    theLogger.begin(kLevel) << kConnected << status << kConnectedEnd;
    theLogger.end();

    std::vector<char> block(HttpClient::kBodyBlock);
    ByteBuffer body(kMaxPage + kPageTerminator, 10240);
    std::int32_t total = 0;
    for (int n; (n = client.receiveBody(block.data())) > 0;) {
        total += n;
        if (total > kMaxPage) {
            theLogger.begin(kLevel) << kOverflow << kPageLimitKb << kOverflowEnd;
            theLogger.end();
            return false;
        }
        body.append(block.data(), n);
        std::memset(block.data(), 0, block.size());
    }

    const std::int32_t size = body.length;
    theLogger.begin(kLevel) << kReceived << size << kReceivedEnd;
    theLogger.end();

    // A page that came with another status is searched all the same.
    if (status != 200) {
        LogHead(client.head);
    }
    if (size == 0) {
        Log(kEmptyPage);
        return false;
    }

    const char zeros[kPageTerminator] = {};
    body.append(zeros, kPageTerminator);
    const auto [text, length] = DecodePage(body.data.get(), size);
    if (length <= 0) {
        Log(kEmptyText);
        return false;
    }

    int start = 0;
    int end = 0;
    if (!ExtractByPattern(pattern, text, &start, &end)) {
        theLogger.begin(kLevel) << kNotFound << format << kNotFoundEnd;
        theLogger.end();
        return false;
    }
    const int count = end - start + 1;
    if (count > kMaxAddress) {
        theLogger.begin(kLevel) << kTooLong << format << kTooLongMid << kMaxAddress << kTooLongEnd;
        theLogger.end();
        return false;
    }
    text.copy(address, static_cast<std::size_t>(count), static_cast<std::size_t>(start));
    theLogger.begin(kLevel) << kFound << address << kFoundMid << format << kFoundEnd;
    theLogger.end();
    return true;
}

}  // namespace

void IpQueryThreadProc(void* param) {
    std::unique_ptr<IpQueryJob> job(static_cast<IpQueryJob*>(param));
    if (!job) {
        return;
    }
    char16_t address[kMaxAddress + 1] = {};
    if (RunQuery(*job, address)) {
        plat::SendMessageW(job->hNotifyWnd, job->nNotifyMsg, 0,
                           reinterpret_cast<plat::LPARAM>(address));
    } else {
        plat::SendMessageW(job->hNotifyWnd, job->nNotifyMsg, 1, 0);
    }
}
