/*
 * Holds a SQL condition as text, together with a name and the values that go with it; it runs no
 * SQL itself.
 */
#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <initializer_list>
#include <string>
#include <vector>

// A named SQL condition with its arguments.
class KZSponsoredBackgroundServiceImageSelectionRule : public platform::Object {
    PLATFORM_OBJECT(KZSponsoredBackgroundServiceImageSelectionRule, platform::Object)
public:
    // Leaves all three parts empty, to be filled through the setters.
    KZSponsoredBackgroundServiceImageSelectionRule() = default;
    KZSponsoredBackgroundServiceImageSelectionRule(std::string name, std::string sqlStatement,
        std::initializer_list<platform::Value> sqlArguments); // initWithName:statement:arguments:

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& sqlStatement() const { return m_sqlStatement; }
    // Replaces the text alone. When the new statement takes other arguments, setSqlArguments()
    // must be called as well.
    void setSqlStatement(std::string statement) { m_sqlStatement = std::move(statement); }
    // Refers to the member itself, so elements reached through it do not outlast a call to
    // setSqlArguments().
    const std::vector<platform::Value>& sqlArguments() const { return m_sqlArguments; }
    void setSqlArguments(std::vector<platform::Value> arguments) { m_sqlArguments = std::move(arguments); }

private:
    std::string m_name;
    std::string m_sqlStatement;
    std::vector<platform::Value> m_sqlArguments;
};
