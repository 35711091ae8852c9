#pragma once

// The names a keyed archive uses, shared by the archiver and the unarchiver.
namespace platform::keyedarchive {

inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr uint64_t kVersion = 100000;
inline constexpr const char* kNullObject = "$null";
inline constexpr const char* kRootKey = "root";

inline constexpr const char* kArrayClass = "NSArray";
inline constexpr const char* kMutableArrayClass = "NSMutableArray";
inline constexpr const char* kDictionaryClass = "NSDictionary";
inline constexpr const char* kMutableDictionaryClass = "NSMutableDictionary";
inline constexpr const char* kDateClass = "NSDate";
inline constexpr const char* kURLClass = "NSURL";
inline constexpr const char* kTimeZoneClass = "NSTimeZone";
inline constexpr const char* kDecimalClass = "NSDecimalNumber";
inline constexpr const char* kMutableStringClass = "NSMutableString";
inline constexpr const char* kMutableDataClass = "NSMutableData";

// Deeper nesting of records or containers is refused.
inline constexpr size_t kMaximumDepth = 256;

} // namespace platform::keyedarchive
