#pragma once

// The library is built with DTD support; each file says so before its header, which then reads
// the same everywhere.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

namespace platform {

// Reads for expat the encodings it does not know itself (it knows UTF-8, UTF-16, ISO-8859-1 and
// US-ASCII) through ICU's converters: windows-1252, the other ISO-8859 parts, KOI8-R, Big5, EUC-KR,
// Shift_JIS, GBK and the like. Expat takes any encoding whose bytes below 0x80 that matter to XML
// stand for themselves and whose characters' lengths follow from their first byte; the others
// (UTF-32, which the parser turns into UTF-8 before expat sees it, the stateful ISO-2022 family,
// the four-byte characters of GB18030) are refused as unknown.
class XMLEncodingConverter {
public:
    // Makes expat ask for an encoding it does not know here, for the whole of this parser's run.
    static void installForParser(XML_Parser);

private:
    struct Sequences;
    static int XMLCALL fillEncoding(void* handlerData, const XML_Char* name, XML_Encoding*);
    static int XMLCALL convert(void* data, const char* bytes);
    static void XMLCALL release(void* data);
};

} // namespace platform
