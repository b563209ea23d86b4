/* Stands where libssl.so.3 is looked for, without any of its functions: the program on a
   system whose TLS library is missing or broken. */
int zembra_no_libssl = 0;
