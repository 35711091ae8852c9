// A macro left defined would rewrite every file after it in a batch.
#define kLimit 3

int limit() { return kLimit; }
