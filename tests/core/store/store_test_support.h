#pragma once
// What the store tests share: a small catalogue built in code and the rrdtool command run without a
// shell.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "store/unit_db.h"

namespace kestal::testing {

// Type 7 "Alpha": temp, volt, rx (GAUGE). Type 2 "Beta": sq1, Sq1 (GAUGE), cnt, cnt2 (DDERIVE), s
// (GAUGE).
struct TestCatalogue {
    TestCatalogue();
    const board_type::BoardType& alpha() const { return types[0]; }
    const board_type::BoardType& beta() const { return types[1]; }
    board_type::Catalogue types;
};

board_type::BoardParam Param(const std::string& name, const std::string& sourceType);

// Runs "rrdtool <args...>" and returns its standard output; `status` gets the exit status.
std::string RunRrdtool(const std::vector<std::string>& args, int* status = nullptr);

// `rrdtool info` as key -> value.
std::map<std::string, std::string> RrdInfo(const std::filesystem::path& file);

// `rrdtool lastupdate`: the time of the last update and the value text per data source.
struct LastUpdate {
    long long time = 0;
    std::map<std::string, std::string> values;
};
LastUpdate RrdLastUpdate(const std::filesystem::path& file);

}  // namespace kestal::testing
