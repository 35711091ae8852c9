struct Thing {
    int value;
};

// An expression finds an operator without naming it.
bool operator==(const Thing& a, const Thing& b) { return a.value == b.value; }
