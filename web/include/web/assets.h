// The page's style sheet and its one script, served as they stand.
#pragma once

namespace web {

extern const char* const kStyleSheet;
// Conveniences only: the log follows new lines without a reload. Every form works without it.
extern const char* const kLiveScript;

}  // namespace web
