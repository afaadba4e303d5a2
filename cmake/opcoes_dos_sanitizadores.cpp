// AddressSanitizer's run-time options for every executable of a sanitizer build. ASAN_OPTIONS in the environment
// is read after these, so it still adds to them or overrides them.
//
// intercept_tls_get_addr=0: g++ 12's runtime guesses where each dynamic TLS block (the thread_local data of a
// library loaded with dlopen) begins and ends from what __tls_get_addr returns. When a block, which glibc takes
// from malloc, begins 16 bytes into a page, the runtime reads the 16 bytes before it as the header of an old
// glibc's block and takes garbage for its bounds; the leak check at exit then scans that range and its tracer
// dies ("Tracer caught signal 11"). The OpenGL driver (Mesa's llvmpipe, through libLLVM) loads such libraries
// in every test that draws in a real window. Without the interception those blocks are plain heap blocks,
// reached from the thread's own TLS table, so the leak check still reads what they point to; and the option
// only takes ranges away from what the check treats as live, so it can report more, never hide a leak.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
