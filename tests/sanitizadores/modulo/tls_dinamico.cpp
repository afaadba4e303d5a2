// A library loaded with dlopen whose only thread_local is one pointer: each thread that touches it gets a
// dynamic TLS block of its own, taken by glibc from malloc, as the OpenGL driver's libraries do.
thread_local void* qor_tls_dinamico = nullptr;

// The start of the calling thread's block (the variable is the block's only content).
extern "C" void* qor_inicio_do_tls_dinamico() {
    return &qor_tls_dinamico;
}
