// A library with a small thread-local block of its own: loaded at run time, each thread's block is
// allocated on the thread's first use of it.

extern "C" {

thread_local long nrvThreadSlot[2];

__attribute__((visibility("default"))) long* nrvThreadSlotAddress()
{
    nrvThreadSlot[0] = 1;
    return nrvThreadSlot;
}

}
