/*
 * Forwards to the element base's static helpers, so replaced text passes through the same keptText
 * as attribute values do.
 */
#include "kzcore/video/vmap/KZVMAPNodeText.h"

#include "kzcore/video/vmap/KZVMAPElementBase.h"

void KZVMAPNodeText::append(std::string_view text) { KZVMAPElementBase::appendText(m_text, text); }

void KZVMAPNodeText::replace(std::string_view text) { m_text = KZVMAPElementBase::keptText(text); }

std::optional<platform::URL> KZVMAPNodeText::address() const
{
    return KZVMAPElementBase::trimmedAddressFromText(m_text);
}
