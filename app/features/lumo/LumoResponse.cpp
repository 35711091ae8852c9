/*
 * Stamps an answer with the moment it is wrapped, not the moment it was requested.
 */
#include "app/features/lumo/LumoResponse.h"

LumoResponse::LumoResponse()
    : m_createdDate(platform::Date::now())
{
}

LumoResponse::LumoResponse(platform::Value response)
    : m_response(std::move(response))
    , m_createdDate(platform::Date::now())
{
}
