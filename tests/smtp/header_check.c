/* The interface header is C: this file must compile as C and reach the library. */
#include <smtp.h>

int SmtpHeaderCheckFromC(void) {
    SMTP_HANDLE handle = SMTP_Create();
    const SMTP_CHAR none[1] = {0};
    SMTP_CHAR reason[64];
    int result = handle != 0 && SMTP_Connect(0, none, 25) == 0 && SMTP_Disconnect(handle) == 1 &&
                 SMTP_GetLastError(handle, reason, 64) == 1 && reason[0] == 'O';
    SMTP_Debug();
    return SMTP_Destroy(handle) == 1 && result;
}
