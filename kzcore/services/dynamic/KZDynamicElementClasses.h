#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// The classes a downloaded dynamic element may name, each with the options it may set. The list
// is fixed in the program: a document from a server must not make the program create an object
// of any other class or reach any other property, so an element naming anything else is rejected
// before anything is created.
namespace KZDynamicElementClasses {

enum class OptionType { String, Integer, Real, Boolean };

struct Option {
    OptionType type;
    // Sets a value already checked against `type`.
    std::function<void(platform::Object&, const platform::Value&)> set;
};

struct ElementClass {
    std::function<std::shared_ptr<platform::Object>()> create;
    std::map<std::string, Option> options;
};

// Nothing for a class that is not on the list.
const ElementClass* classNamed(const std::string& name);
// Whether the value has the option's type; a whole number serves for a real.
bool isValueOfType(const platform::Value&, OptionType);

} // namespace KZDynamicElementClasses
