/* Preloaded into the sanitized test runs (scripts/sanitize): dlclose does nothing, so every
 * library stays mapped until exit. The GL driver and the windowing library load their back ends
 * with dlopen and unload them on shutdown; a leak inside one of them would otherwise be reported
 * at exit with "<unknown module>" frames that no suppression can name, and our own leaks could
 * not be told from theirs. */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}
