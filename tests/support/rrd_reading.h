#pragma once
// Reads a round-robin database back with the rrdtool command, as a test's independent witness.
#include <filesystem>
#include <string>
#include <vector>

namespace kestal::testing {

// The values of the last update ("rrdtool lastupdate"), one text per data source as rrdtool prints it
// ("48", "12.1", "U"); empty when rrdtool could not read the file.
std::vector<std::string> LastUpdate(const std::filesystem::path& rrdFile);

// The data-source names of the file, in order ("rrdtool lastupdate"'s header).
std::vector<std::string> DataSources(const std::filesystem::path& rrdFile);

}  // namespace kestal::testing
