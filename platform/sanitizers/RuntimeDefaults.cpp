// The AddressSanitizer runtime's defaults for every program of an instrumented build (the test
// programs, the program and the tools it builds with), read before the ASAN_OPTIONS of the
// environment, which may still name others.
//
// intercept_tls_get_addr=0: the runtime takes a library's thread-local block that happens to start
// 16 bytes into a page for an old C library's, reads a size and a start from the two words before
// it (the allocator's own header) and has the leak checker's last scan read that range: the scan
// dies at the process's exit ("Tracer caught signal 11") although every test passed. Where a block
// lands depends on the order of allocations, so it struck now and then, more often on a busy
// machine. Without the interception the blocks are ordinary allocations, reached from each
// thread's vector of blocks, and are scanned as any other.

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
