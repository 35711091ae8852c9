#pragma once

#include "kzcore/video/KZVideoClip.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Reads the clips of a video feed, the one vocabulary of every video feed of the system:
//
//   <feed>
//     <video>
//       <videoURL>http://...</videoURL>        the element named by Info.plist "NRVVideoURLKey"
//       <thumbnailURL>http://...</thumbnailURL>
//       <title>Rain &amp; Snow</title>
//       <dma>524</dma> <country>US</country> <region>SOUTHEAST</region> <clipid>c-1</clipid>
//     </video>
//   </feed>
//
// The event-driven reader of each family hands its events here. Element names are compared exactly
// and nesting is ignored. An element's text runs are joined as they come and the whole text is
// trimmed of white space and line breaks once, at its end tag, so the blanks around an entity
// stay. A field outside a "video" element changes nothing. Addresses other than http and https
// leave the field empty.
class KZVideoFeedReader {
public:
    static constexpr const char* kVideoElement = "video";
    using ClipMaker = std::function<std::shared_ptr<KZVideoClip>()>;

    // `addressElementName`: the element that holds a clip's address; nothing means no clip gets
    // one. Without `readsPlaceFields`, "country" and "region" are skipped.
    KZVideoFeedReader(std::optional<std::string> addressElementName, bool readsPlaceFields, ClipMaker);

    void startElement(const std::string& name);
    void appendText(std::string_view);
    // Applies the element's text to the clip being read and empties the text. At the end of a
    // "video" element answers the finished clip, which the reader then lets go.
    std::shared_ptr<KZVideoClip> endElement(const std::string& name);

private:
    std::optional<std::string> m_addressElementName;
    bool m_readsPlaceFields;
    ClipMaker m_makeClip;
    std::shared_ptr<KZVideoClip> m_clip;
    // Nothing while the element being read has reported no text.
    std::optional<std::string> m_text;
};
