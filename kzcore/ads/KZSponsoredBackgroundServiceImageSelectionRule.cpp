/*
 * Builds a selection rule by moving in its two strings and copying the arguments from the
 * initializer list.
 */
#include "kzcore/ads/KZSponsoredBackgroundServiceImageSelectionRule.h"

KZSponsoredBackgroundServiceImageSelectionRule::KZSponsoredBackgroundServiceImageSelectionRule(
    std::string name, std::string sqlStatement, std::initializer_list<platform::Value> sqlArguments)
    : m_name(std::move(name))
    , m_sqlStatement(std::move(sqlStatement))
    , m_sqlArguments(sqlArguments)
{
}
