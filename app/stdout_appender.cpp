#include "stdout_appender.h"

#include <cstdio>

#include "platform/codepage.h"
#include "textcodec/controls.h"

int StdoutAppender::write(const std::u16string& line) {
    std::u16string text;
    text.reserve(line.size() + 1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'\r' && i + 1 < line.size() && line[i + 1] == u'\n') {
            continue;
        }
        text.push_back(line[i]);
    }
    if (text.empty() || text.back() != u'\n') {
        text.push_back(u'\n');
    }
    // Page text reaches the log as it came: nothing in it may drive the terminal.
    text = EscapeControls(text);
    int size = plat::WideCharToMultiByte(plat::kCpUtf8, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    if (size <= 0) {
        return 0;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    plat::WideCharToMultiByte(plat::kCpUtf8, text.data(), static_cast<int>(text.size()),
                              bytes.data(), size);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    return 0;
}
