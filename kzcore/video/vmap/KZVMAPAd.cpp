#include "kzcore/video/vmap/KZVMAPAd.h"

void KZVMAPAd::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "Ad")
        resetParserDelegateToParent();
}
