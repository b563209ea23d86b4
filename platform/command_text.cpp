#include "command_text.h"

namespace plat {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

CommandText SplitCommand(const std::u16string& text) {
    if (text.empty() || text[0] != u'"') {
        return {text, {}};
    }
    size_t close = text.find(u'"', 1);
    if (close == std::u16string::npos) {
        return {text.substr(1), {}};
    }
    size_t rest = close + 1;
    while (rest < text.size() && IsBlank(text[rest])) {
        ++rest;
    }
    return {text.substr(1, close - 1), text.substr(rest)};
}

std::vector<std::u16string> SplitArguments(const std::u16string& arguments) {
    std::vector<std::u16string> words;
    std::u16string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        char16_t c = arguments[i];
        if (c == u'\\' && i + 1 < arguments.size() && arguments[i + 1] == u'"') {
            word.push_back(u'"');
            inWord = true;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (IsBlank(c) && !quoted) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace plat
