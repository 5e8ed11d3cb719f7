#pragma once
// The names of the platform's keyboard notifications and their user-info
// keys, for screens that observe them (to keep a list clear of an on-screen
// keyboard). A desktop's keyboard takes no room of the window: nothing here
// ever posts them, so those observers keep their layout for no keyboard.
//
// Plain constants.

namespace vorla {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

}  // namespace vorla
