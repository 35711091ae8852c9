#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

#include <functional>

class KZVMAPAdSource;
class KZVMAPLinear;
class KZVMAPTrackingEvents;

// Kinds of an ad break's time offset, decided on the attribute's text in this order.
enum KZVMAPTimeOffsetType : int32_t {
    KZVMAPTimeOffsetTypeTime = 0, // contains ":"
    KZVMAPTimeOffsetTypePercentage = 1, // contains "%"
    KZVMAPTimeOffsetTypeStart = 2, // contains "start"
    KZVMAPTimeOffsetTypeEnd = 3, // contains "end"
    KZVMAPTimeOffsetTypePosition = 4, // contains "#"
};

// Bits of an ad break's breakType.
enum KZVMAPBreakType : int32_t {
    KZVMAPBreakTypeLinear = 2,
    KZVMAPBreakTypeNonlinear = 4,
    KZVMAPBreakTypeDisplay = 8,
};

// One AdBreak of the document: where it lies, what kinds of ads it holds, its ad source and its
// tracking events. An Extensions element inside it is passed over with everything it holds.
class KZVMAPAdBreak : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPAdBreak, KZVMAPElementBase)
public:
    static constexpr const char* kPercentageStartLog
        = "PERCENTAGE AD START REQUESTED: Don't know how to handle those yet.";
    static constexpr const char* kPostrollLog = "POSTROLL REQUESTED: Don't know how to handle those yet";
    static constexpr const char* kPositionStartLog
        = "POSITION AD START REQUESTED: Don't know how to handle those yet (and "
          "likely never will; used only for live stream.";

    // The kind of a time offset's text; nothing when it names none.
    static std::optional<KZVMAPTimeOffsetType> timeOffsetTypeOfText(std::string_view);
    // The bits of a breakType text: its pieces between blanks and commas, by exact name.
    static int32_t breakTypeOfText(std::string_view);

    // The break's start in seconds of content: 0 for "start", the offset for a time; 0, with a log
    // line, for the kinds that cannot be placed; -1.0 for a time that does not parse (asked again at
    // the next call).
    double getStartTime();
    double startTime() { return getStartTime(); }

    // The linear ads of the break's inline ads, in document order.
    std::vector<std::shared_ptr<KZVMAPLinear>> linears() const;
    // Visits the same ads without making a list of them.
    void forEachLinear(const std::function<void(const std::shared_ptr<KZVMAPLinear>&)>&) const;
    // Where the break lies in the content: 0 for "start", the offset for a time. Nothing for a break
    // that cannot be placed (a kind other than start and time, or a time that does not parse).
    std::optional<double> contentOffset();
    // Where the break starts in the stitched stream: its content offset plus the durations of the
    // linear ads of every break placed before it. Nothing for a break that cannot be placed. The
    // document places all its breaks at once, the first time one is asked.
    std::optional<double> streamStartTime();
    void setStreamStartTime(std::optional<double> start) { m_streamStartTime = start; }

    double endTime() const { return m_endTime; }
    const std::shared_ptr<KZVMAPTrackingEvents>& trackingEvents() const { return m_trackingEvents; }
    const std::shared_ptr<KZVMAPAdSource>& adSource() const { return m_adSource; }
    const std::string& timeOffset() const { return m_timeOffset; }
    const std::optional<std::string>& repeatAfter() const { return m_repeatAfter; }
    int32_t timeOffsetType() const { return m_timeOffsetType; }
    int32_t breakType() const { return m_breakType; }
    const std::optional<std::string>& breakId() const { return m_breakId; }

    void baseInitialization() override;
    void loadAttributes(const Attributes&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;

private:
    double m_startTime { -1.0 };
    double m_endTime { 0 };
    std::shared_ptr<KZVMAPTrackingEvents> m_trackingEvents;
    std::shared_ptr<KZVMAPAdSource> m_adSource;
    std::string m_timeOffset;
    std::optional<std::string> m_repeatAfter;
    int32_t m_timeOffsetType { KZVMAPTimeOffsetTypeTime };
    int32_t m_breakType { 0 };
    std::optional<std::string> m_breakId;
    std::optional<double> m_streamStartTime;
    // Depth inside an Extensions element being passed over; 0 outside one.
    int m_extensionsDepth { 0 };
};
