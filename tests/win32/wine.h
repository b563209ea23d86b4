// Where Wine's converter or shell differs from Windows', a test states Windows' behaviour
// and leaves that one check out under Wine.
#pragma once

#ifdef _WIN32
bool RunningUnderWine();
#else
inline bool RunningUnderWine() {
    return false;
}
#endif
