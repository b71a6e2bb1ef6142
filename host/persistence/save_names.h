// What the platform's FileIo needs of the names its saves make beside a
// target (leftover_files.h gives their form, pending_names.h the clean-up
// on signals): inside the host library only.
#ifndef VELMARIS_HOST_SAVE_NAMES_H_
#define VELMARIS_HOST_SAVE_NAMES_H_

#include <cstdint>
#include <string>

namespace velmaris {

// The n-th temporary and second name of `target` (a path) made by this
// process.
std::string TemporaryNameFor(const std::string& target, std::uint64_t n);
std::string SecondNameFor(const std::string& target, std::uint64_t n);

// Notes a name before its file exists, and forgets it once the file is
// renamed or removed, so that a program ended by a signal can remove it
// on its way out. A name too long for the table, or one more than it holds
// at once, is simply not noted.
void NotePendingName(const std::string& path);
void ForgetPendingName(const std::string& path);

}  // namespace velmaris

#endif  // VELMARIS_HOST_SAVE_NAMES_H_
