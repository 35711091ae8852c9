/*
 * Holds the settings of one ad request behind one mutex. Each call is atomic by itself, but two
 * getters in a row may see values from before and after another thread's change.
 */
#include "platform/ui/AdRequest.h"

#include "platform/ui/AdCustomEventExtras.h"

namespace platform {

std::shared_ptr<AdRequest> AdRequest::request() { return std::make_shared<AdRequest>(); }

Value AdRequest::additionalParameters() const
{
    std::lock_guard lock(m_lock);
    return m_additionalParameters;
}

void AdRequest::setAdditionalParameters(Value parameters)
{
    std::lock_guard lock(m_lock);
    // Anything but a dictionary, null included, turns into an empty dictionary, so the stored
    // value is a dictionary from construction on.
    m_additionalParameters = parameters.isDictionary() ? std::move(parameters) : Value::makeDictionary();
}

bool AdRequest::isTesting() const
{
    std::lock_guard lock(m_lock);
    return m_isTesting;
}

void AdRequest::setTesting(bool testing)
{
    std::lock_guard lock(m_lock);
    m_isTesting = testing;
}

std::shared_ptr<AdCustomEventExtras> AdRequest::customEventExtras() const
{
    std::lock_guard lock(m_lock);
    return m_customEventExtras;
}

void AdRequest::registerAdNetworkExtras(std::shared_ptr<AdCustomEventExtras> extras)
{
    std::lock_guard lock(m_lock);
    m_customEventExtras = std::move(extras);
}

} // namespace platform
