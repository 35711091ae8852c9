/*
 * Raises a platform exception for an operation that a concrete class has to provide, filling the
 * message with the object's class name.
 */
#include "kzcore/foundation/NSExceptionKZ.h"

#include "kzcore/foundation/NSObjectKZ.h"
#include "platform/base/Exception.h"

namespace NSExceptionKZ {

void raiseAbstractClassMissingMethod(const platform::Object& object, std::string_view selector)
{
    platform::Exception::raise(
        kAbstractClassException, "Class %@ must implement the selector %@", NSObjectKZ::className(object), selector);
}

} // namespace NSExceptionKZ
