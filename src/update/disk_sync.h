#pragma once
// Asks the system to put a folder's entries on the disk before the swap of a registry
// copy renames them into use, so that a power cut after the rename finds the files whole. Best
// effort: a system that cannot is no reason to fail the update.

#include <filesystem>

namespace macbatch {

void syncToDisk(const std::filesystem::path& path);

}  // namespace macbatch
