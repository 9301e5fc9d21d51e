/* Linked into every program of the sanitizer build only: a library that SDL loads (the GL driver
   under the window) stays loaded until the process ends, so LeakSanitizer still sees what that
   library holds, and names it, instead of reporting its memory as lost in an unknown module. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
