// What a request asks beyond the IP query's plain GET: its method, header lines of the
// caller's and a body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class HttpMethod { Get, Post, Put, Patch };

// "GET", "POST", "PUT" or "PATCH".
const char* MethodName(HttpMethod method);

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // Each "Name: value", without its line end. One named Accept or User-Agent takes the
    // place of the client's own.
    std::vector<std::string> headers;
    // Sent with its Content-Length; a request other than GET gets one also when empty.
    std::string body;
};

// Whether line can go into a request as it stands: a field name of token characters, a
// colon, and a value without control characters (a tab aside), so that it stays one line
// and names no field that frames the message (Host, Content-Length, Transfer-Encoding,
// Connection: the client writes those itself).
bool IsUsableHeaderLine(std::string_view line);

// Whether line is a header field of that name, in any letter case.
bool IsHeaderNamed(std::string_view line, std::string_view name);
