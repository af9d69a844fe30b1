// Options of the sanitized test build, compiled into it (a test's
// environment carries one variable only).
extern "C" {
// Fontconfig keeps caches for the process's lifetime (the log window's font).
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
}
