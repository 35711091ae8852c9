#define DECLARE_HELPER(name) \
    int name() { return 1; }

// A macro whose expansion declares a name the reader cannot see.
DECLARE_HELPER(helperFromAMacro);

#undef DECLARE_HELPER
