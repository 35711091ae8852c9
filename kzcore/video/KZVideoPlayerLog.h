#pragma once

#include "platform/base/Format.h"
#include "platform/base/Log.h"

// The player's diagnostic line "*[<class> <operation>] <message>", the operation named by the
// function that writes it.
#define KZ_VIDEO_LOG(...)                                                                                           \
    ::platform::log(::platform::format("*[%@ %@] %@", className(), std::string(__func__), ::platform::format(__VA_ARGS__)))
