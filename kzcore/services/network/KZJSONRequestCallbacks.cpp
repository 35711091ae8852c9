/*
 * Hands the outcome of a JSON request to one of two callbacks, emptying both members before the
 * call so that a repeated delivery finds nothing to run.
 */
#include "kzcore/services/network/KZJSONRequestCallbacks.h"

void KZJSONRequestCallbacks::deliverSuccess(const platform::JSONRequestOperation& operation)
{
    auto success = std::exchange(m_success, nullptr);
    m_failure = nullptr;
    auto response = operation.response();
    auto json = operation.responseJSON();
    if (success && response && json)
        success(operation.request(), *response, *json);
}

void KZJSONRequestCallbacks::deliverFailure(
    const platform::JSONRequestOperation& operation, const platform::Error& error)
{
    auto failure = std::exchange(m_failure, nullptr);
    m_success = nullptr;
    // A failure passes on whatever response and JSON exist.
    if (failure)
        failure(operation.request(), operation.response(), error, operation.responseJSON());
}
