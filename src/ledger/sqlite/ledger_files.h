#pragma once
// The files of an SQLite ledger as the operating system sees them: their names (UTF-8 everywhere,
// as SQLite takes them), who may write them, and the file a new ledger is made in.

#include <filesystem>
#include <string>

namespace macbatch::ledger {

std::filesystem::path pathOf(const std::string& name);
// True where this process may read the ledger but neither write it nor make its -wal and -shm
// files beside it, and no -wal file is there: no station has it open.
bool onlyReadable(const std::string& file);
// SQLite's URI for reading the file as it stands, with no lock and no file beside it.
std::string immutableUri(const std::string& file);
// What changes whenever a station writes the file.
std::string stampOf(const std::string& file);
// NAME.new-RANDOM in the ledger's folder, where a new ledger is made before it takes its name.
std::string buildingName(const std::string& path);
// Makes a new name in the file's folder survive a power cut (nothing on Windows, where the file
// system keeps names in its own journal).
void syncFolder(const std::filesystem::path& file);

}  // namespace macbatch::ledger
