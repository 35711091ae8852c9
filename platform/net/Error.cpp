/*
 * Keeps an error's readable text and failing address in its user-info dictionary and turns the
 * whole error into one line of text. Both setters share one helper that makes sure there is a
 * dictionary to write to. The address is stored in full and masked only when formatDescription
 * prints it.
 */
#include "platform/net/Error.h"

#include "platform/base/Format.h"
#include "platform/net/SecretMasking.h"

namespace platform {

Error Error::make(std::string domain, int code, std::string localizedDescription, std::optional<std::string> failingURL)
{
    Error error { std::move(domain), code, Value::makeDictionary(), nullptr };
    error.setLocalizedDescription(std::move(localizedDescription));
    if (failingURL)
        error.setFailingURL(std::move(*failingURL));
    return error;
}

static void setUserInfoText(Value& userInfo, const char* key, std::string text)
{
    // An error built with a plain Value() has no dictionary yet; the first setter call creates
    // one, replacing whatever other value stood there.
    if (!userInfo.isDictionary())
        userInfo = Value::makeDictionary();
    userInfo.set(key, Value(std::move(text)));
}

std::string Error::localizedDescription() const
{
    if (auto text = userInfo.optionalString(kLocalizedDescriptionKey))
        return *text;
    return format("The operation couldn\u2019t be completed. (%@ error %d.)", domain, code);
}

void Error::setLocalizedDescription(std::string text)
{
    setUserInfoText(userInfo, kLocalizedDescriptionKey, std::move(text));
}

std::string Error::failingURL() const { return userInfo.optionalString(kFailingURLStringKey).value_or(""); }

// Tells a missing address from one stored as an empty string; failingURL returns "" for both.
bool Error::hasFailingURL() const { return userInfo.optionalString(kFailingURLStringKey).has_value(); }

void Error::setFailingURL(std::string url) { setUserInfoText(userInfo, kFailingURLStringKey, std::move(url)); }

std::string formatDescription(const Error& error)
{
    std::string text = error.hasFailingURL()
        ? format("%s (%s %d, %s)", error.localizedDescription(), error.domain, error.code,
            maskSecretsInAddress(error.failingURL()))
        : format("%s (%s %d)", error.localizedDescription(), error.domain, error.code);
    // Recursion walks the chain of errors beneath and ends at the first one with none, so each
    // level masks its own address.
    if (error.underlyingError)
        text += "; underlying: " + formatDescription(*error.underlyingError);
    return text;
}

} // namespace platform
