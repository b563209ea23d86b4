#include "textcodec/textcodec.h"

char16_t* FitText(char16_t* dest, const char16_t* source, int capacity) {
    if (!dest || capacity <= 0) {
        return dest;
    }
    if (!source) {
        dest[0] = u'\0';
        return dest;
    }
    int length = 0;
    while (source[length] && length < capacity) {
        ++length;
    }
    if (length < capacity) {
        for (int i = 0; i <= length; ++i) {
            dest[i] = source[i];
        }
        return dest;
    }
    // Too long: as much as fits before "..." and the NUL. Buffers under 4 characters
    // cannot hold the dots, so they get what fits of them.
    int keep = capacity > 4 ? capacity - 4 : 0;
    int i = 0;
    for (; i < keep; ++i) {
        dest[i] = source[i];
    }
    for (int dots = 0; dots < 3 && i < capacity - 1; ++dots) {
        dest[i++] = u'.';
    }
    dest[i] = u'\0';
    return dest;
}
