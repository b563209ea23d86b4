// The controls of the setting page's template 129.
#pragma once

enum SettingPageControl : int {
    IDC_IP_SOURCE = 1000,
    IDC_IP_FORMAT = 1001,
    IDC_MINUTE = 1002,
    IDC_SMTP = 1003,
    IDC_SEND_EMAIL = 1004,
    IDC_USER_NAME = 1005,
    IDC_PASSWORD = 1006,
    IDC_SAVE = 1007,
    IDC_PORT = 1008,
    IDC_RECV_NAME = 1009,
    IDC_TEST_IP_SOURCE = 1010,
    IDC_TEST_MAIL = 1011,
    IDC_RUN_AT_BOOT = 1012,
    IDC_AUTO_RUN = 1013,
    IDC_EXEC = 1014,
    IDC_EXEC_COMMAND = 1015,
    IDC_TEST_COMMAND = 1016,
    IDC_NOTE = 1017,
    IDC_ALWAYS_REPORT = 1018,
    IDC_POP = 1019,
    IDC_CONTENT = 1020,
    IDC_SUBJECT = 1021,
    // The mail connection's security: one radio button for each value of nSecurity.
    IDC_SECURITY_NONE = 1022,
    IDC_SECURITY_STARTTLS = 1023,
    IDC_SECURITY_TLS = 1024,
    IDC_CHECK_IP = 1025,
};
