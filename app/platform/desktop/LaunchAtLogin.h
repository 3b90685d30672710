#pragma once
// Launch at login as an XDG autostart entry: the file
// $XDG_CONFIG_HOME/autostart/com.kestrelwood.Tessarine.desktop (~/.config
// when the variable is unset or not absolute). The entry's presence is the
// registration; its status is always read back from the file.
//
// Thread: any, but one caller at a time per user.
// Failures: LaunchAtLoginError with a fixed English text; a failed write
// leaves the previous file as it was (written through a temporary file).
#include <QString>

#include <expected>
#include <filesystem>
#include <string_view>

namespace Orvanta {

enum class LaunchAtLoginError { folderUnavailable, invalidExecutable, writeFailed, removeFailed };

std::string_view message(LaunchAtLoginError error);

namespace LaunchAtLogin {

std::filesystem::path entryPath();
// Registered: the entry is a regular file that is not marked hidden or
// disabled.
bool isEnabled();
// Writes the entry starting `executable` (absolute, no line breaks).
std::expected<void, LaunchAtLoginError> enable(const QString& executable);
// Removes the entry; no entry is success.
std::expected<void, LaunchAtLoginError> disable();

}  // namespace LaunchAtLogin

}  // namespace Orvanta
