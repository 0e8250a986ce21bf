#pragma once
// A board database with a past, written with the rrdtool command: created with the station's own
// definition but starting `from`, then given one update per ten-minute step up to `to`, so that graphs
// and exports have history to read. A step whose value function gives NaN is left out (no update), so
// that RRDtool knows no value there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestal::testing {

// The station's step.
inline constexpr int64_t kStep = 600;

// `value(time, data-source index)` gives each update's values. True when rrdtool did all of it.
bool WriteHistory(const std::filesystem::path& file, const std::vector<std::string>& dataSources, int64_t from,
                  int64_t to, const std::function<double(int64_t, size_t)>& value);

// The pixels of a PNG picture near the graph lines' red, green and blue, counted with ImageMagick in the
// rectangle of `height` rows from the top (the whole picture when 0), and the picture's size.
struct PictureCount {
    int width = 0;
    int height = 0;
    int red = 0;    // #FF0000
    int green = 0;  // #0CFF00
    int blue = 0;   // #000EE6
};
PictureCount CountLineColours(const std::filesystem::path& png, int height = 0);

// The pixels of a picture that `wanted` accepts (red, green, blue from 0 to 255), counted per column,
// also with ImageMagick: one count for each column of the picture.
std::vector<int> ColumnsWhere(const std::filesystem::path& png, const std::function<bool(int, int, int)>& wanted);
// The same for the pixels near a colour (each channel within `tolerance`).
std::vector<int> ColourColumns(const std::filesystem::path& png, int red, int green, int blue, int tolerance = 40);

// True when the file parses as XML, by xmllint (libxml2-utils);
// `why` gets the parser's complaint.
bool ParsesAsXml(const std::filesystem::path& file, std::string* why = nullptr);

}  // namespace kestal::testing
