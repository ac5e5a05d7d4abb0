#pragma once
// Temporary files removed when SIGINT, SIGTERM or SIGHUP ends the process.

#include <filesystem>

namespace macbatch::file_calls {

// Before the file is made: from now on a signal that ends the process removes it. False when
// no more can be watched (the file is then made all the same, and removed on the other paths).
bool watchTemporary(const std::filesystem::path& path);
void forgetTemporary(const std::filesystem::path& path);

}  // namespace macbatch::file_calls
