#pragma once
// The clean-up, at a start, of what atomic writes a crash cut short left
// behind (core/AtomicFile.h). Any thread; never throws.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace KestrelwoodCore {

// Removes the temporaries that writeFileAtomically left behind when a crash
// cut it short (".<name>.<ten lowercase letters or digits>.tmp") in `folder`
// and the folders below it, never through a link. A temporary is removed
// only when it is a regular file that carries the writer's own mark (an
// extended attribute, so a user's document of that name is never taken),
// was last changed over `minimumAge` ago and no writer holds it (each writer
// keeps an flock on its temporary until it is renamed). Where the file
// system keeps no extended attributes nothing is removed. Gives how many went.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder,
                                   std::chrono::seconds minimumAge = std::chrono::minutes(10));

// The same for the temporaries of the one file `file`, in its own folder
// only: for a store beside other programs' files (~/.config), whose folder
// is not the program's to walk. Here the name alone makes a temporary the
// writer's, so one without the mark (a kill before the writer set it, a file
// system without extended attributes) goes too, stale and unheld as above.
std::size_t removeStaleTemporariesOf(const std::filesystem::path& file,
                                     std::chrono::seconds minimumAge = std::chrono::minutes(10));

// Whether `name` has the form of writeFileAtomically's temporaries.
bool isAtomicWriteTemporaryName(std::string_view name);

}  // namespace KestrelwoodCore
