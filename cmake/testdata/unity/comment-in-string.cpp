// A string that holds a comment's start, and a character literal that holds a quote.
const char* kPattern = "/*";
const char kQuote = '"';

int widen(int value) { return value * 4; }
