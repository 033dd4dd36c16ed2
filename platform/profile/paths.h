// Where a profile file name leads, and the folders a write needs.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace zelta::profile {

// The user's configuration folder for these files, without a closing "/":
// $XDG_CONFIG_HOME/zelta when that is an absolute path, else
// $HOME/.config/zelta, with the home folder of the account when HOME is unset.
std::string ConfigFolder();

// Whether the name holds a folder part (a "/").
bool HasFolder(std::string_view name);

// The folder part of a path ("." for a bare name) and the name after it.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

// In the folder, the file spelled name, or else the first one (by byte order)
// whose name differs from it only in the case of a to z; folder/name when
// neither is there.
std::string MatchInFolder(const std::string& folder, const std::string& name);

// The file a write to path replaces: symbolic links at the path itself are
// followed, even to a file that does not exist yet. Gives the path unchanged
// when it is no link; gives "" for a loop of links.
std::string FollowLinks(const std::string& path);

// Creates the folder and the missing folders above it. Returns whether the
// folder exists afterwards.
bool MakeFolders(const std::string& folder, mode_t mode);

}  // namespace zelta::profile
