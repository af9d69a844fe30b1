/* Linked into every executable of the sanitizer build: a library, once
   loaded, stays mapped until the process ends, so that LeakSanitizer's
   report at exit still names the library a leak comes from (one that is
   unloaded already shows as an "unknown module", which no suppression can
   match). Mesa unloads its driver when the last display closes. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
