// The community-media service's SOAP answers (sign-in and registration replies) and upload replies:
// any reply is read without crashing, and a parameter found never runs past the end of its element.

#include "app/features/lumo/KickAppsDataSource.h"
#include "platform/base/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    static auto* source = new std::shared_ptr<KickAppsDataSource>(std::make_shared<KickAppsDataSource>());
    std::string reply(reinterpret_cast<const char*>(data), size);
    for (const char* name : { "restApiToken", "userName", "userId" }) {
        if (auto value = KickAppsDataSource::replyParameter(reply, name); value && value->find("\"/>") != std::string::npos)
            std::abort();
    }
    (*source)->handleLoginXML(reply);
    (*source)->handleUploadMedia(reply);
    quiet.clear();
    return 0;
}
