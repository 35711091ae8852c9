// The readers of social-post answers over the same bytes: the weather-data service's post list and
// the social service's timeline and place search. None may crash or answer a null post.

#include "app/data/NRVModelFactory.h"
#include "app/data/NRVTweet.h"
#include "app/datasource/TwitterDatasource.h"
#include "platform/base/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    std::string answer(reinterpret_cast<const char*>(data), size);

    if (auto posts = NRVModelFactory::sharedInstance()->tweetsUsingJSON(answer)) {
        for (auto& post : *posts) {
            if (!post)
                std::abort();
        }
    }
    auto timeline = TwitterDatasource::timelineFromAnswer(answer, "user");
    for (auto& post : timeline.posts) {
        // Every post kept can be paged from: its id is an exact non-negative integer.
        if (!post || !post->tweetID() || post->tweetID()->empty()
            || post->tweetID()->find_first_not_of("0123456789") != std::string::npos)
            std::abort();
    }
    if (auto placeId = TwitterDatasource::placeIdFromPlaceSearch(answer); placeId && placeId->empty())
        std::abort();
    quiet.clear();
    return 0;
}
