namespace {

    // A file that indents what its namespace holds.
    struct Offset {
        int value;
    };
    int offsetOf(const Offset& offset) { return offset.value; }

} // namespace

int firstOffset() { return offsetOf(Offset { 1 }); }
