/*
 * Names the life-cycle notifications as string constants, each with the same text as its
 * identifier.
 */
#pragma once

// The application's life-cycle notifications, posted by the application object (and by tests).
namespace platform {
// Being inline, each constant is a single variable shared by all the files that include this
// header. Code that spells a name out as a literal must match its text exactly, so renaming one
// means changing both.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification
    = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification
    = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification
    = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification
    = "UIApplicationDidReceiveMemoryWarningNotification";
} // namespace platform
