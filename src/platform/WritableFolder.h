#pragma once
// Whether a folder takes a file, found out by making one: access(W_OK) cannot tell, as root passes it
// for any folder, /proc and read-only mounts included.
#include <string>

// Whether a file can be made in the folder aFolder now: an empty file of a free name is made there and
// taken away again. False for a folder that is not there or is no folder.
bool FolderTakesFiles(const std::string& aFolder);
