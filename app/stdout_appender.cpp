#include "stdout_appender.h"

#include "platform/start.h"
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
    plat::WriteStandardOutput(text);
    return 0;
}
