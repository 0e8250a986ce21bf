/*
 * Makes round-robin databases with known contents and examines pictures and XML files, leaving the
 * work on the formats to command-line tools. WriteHistory feeds rrdtool; the picture functions
 * have ImageMagick turn a PNG into text or plain bytes and count the pixels by colour. Pixel
 * output that cannot be read gives zero counts or an empty list.
 */
#include "support/rrd_history.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "support/run_process.h"

namespace kestal::testing {

bool WriteHistory(const std::filesystem::path& file, const std::vector<std::string>& dataSources, int64_t from,
                  int64_t to, const std::function<double(int64_t, size_t)>& value) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // rrdtool takes only updates later than the start, so the start lies one second before the
    // first value.
    std::vector<std::string> create = {"/usr/bin/rrdtool", "create", file.string(), "--step", "600",
                                       "--start", std::to_string(from - 1)};
    // The heartbeat of 1200 s is two steps; a longer gap between updates becomes unknown. U:U sets
    // no limits on the values.
    for (const std::string& ds : dataSources) create.push_back("DS:" + ds + ":GAUGE:1200:U:U");
    // With steps of 600 s the rows cover 10 minutes, 1 hour, 4 hours and 7 days, so the archives
    // reach back 1 hour, 7 days, about 61 days and 1134 days. The 0.999 lets a row be known
    // although nearly all its steps are not.
    for (const char* rra : {"RRA:MAX:0.999:1:6", "RRA:AVERAGE:0.999:6:168", "RRA:AVERAGE:0.999:24:365",
                            "RRA:AVERAGE:0.999:1008:162"})
        create.push_back(rra);
    if (RunProcess(create).status != 0) return false;
    // Updates go in batches, so that a year of steps needs few processes.
    std::vector<std::string> update = {"/usr/bin/rrdtool", "update", file.string()};
    for (int64_t t = from; t <= to; t += kStep) {
        std::string text = std::to_string(t);
        bool known = true;
        for (size_t i = 0; i < dataSources.size(); ++i) {
            const double v = value(t, i);
            // One NaN leaves out the whole step, for the other data sources too.
            if (std::isnan(v)) known = false;
            // The stream writes six significant digits, so 1234.5678 is stored as 1234.57.
            std::ostringstream number;
            number << v;
            text += ":" + number.str();
        }
        if (known) update.push_back(text);
        // The three fixed arguments count here, so a full batch holds 1997 updates. The second
        // condition sends the rest on the last step, even when that step itself is unknown.
        if (update.size() >= 2000 || (t + kStep > to && update.size() > 3)) {
            if (RunProcess(update).status != 0) return false;
            update.resize(3);
        }
    }
    return true;
}

PictureCount CountLineColours(const std::filesystem::path& png, int height) {
    PictureCount count;
    ProcessResult size = RunProcess({"/usr/bin/identify", "-format", "%w %h", png.string()});
    std::istringstream(size.out) >> count.width >> count.height;
    std::vector<std::string> convert = {"/usr/bin/convert", png.string()};
    // Keeps the top `height` rows at full width; 0 or less counts the whole picture.
    if (height > 0) {
        convert.push_back("-crop");
        convert.push_back(std::to_string(count.width) + "x" + std::to_string(height) + "+0+0");
    }
    convert.push_back("txt:-");
    ProcessResult pixels = RunProcess(convert);
    // Lines like "12,34: (255,0,0,255)  #FF0000FF  red". A line drawn between two pixel rows is
    // smoothed into both, so a pixel counts for the colour it is near to.
    std::istringstream lines(pixels.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find(": (");
        if (open == std::string::npos) continue;
        int r = 0, g = 0, b = 0;
        char comma = 0;
        // Skips ": (" to reach the first number; the alpha value is left unread.
        std::istringstream rgb(line.substr(open + 3));
        if (!(rgb >> r >> comma >> g >> comma >> b)) continue;
        // The ranges exclude each other, so a pixel counts for one colour at most. Red blended
        // halfway into white, (255,128,128), counts for none.
        if (r >= 200 && g <= 90 && b <= 90) ++count.red;
        if (g >= 200 && r <= 120 && b <= 90) ++count.green;
        if (b >= 180 && r <= 90 && g <= 120) ++count.blue;
    }
    return count;
}

std::vector<int> ColumnsWhere(const std::filesystem::path& png, const std::function<bool(int, int, int)>& wanted) {
    // As a binary PPM: "P6", width, height, 255, then three bytes a pixel, row by row.
    const ProcessResult ppm = RunProcess({"/usr/bin/convert", png.string(), "-depth", "8", "ppm:-"});
    std::istringstream header(ppm.out);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    if (!(header >> magic >> width >> height >> maximum) || magic != "P6" || width <= 0 || height <= 0) return {};
    // A single whitespace byte follows the maximum. For "P6\n4 2\n255\n" the read position is 10
    // and the pixels start at byte 11.
    const size_t pixels = static_cast<size_t>(header.tellg()) + 1;
    std::vector<int> columns(static_cast<size_t>(width), 0);
    // Guards the loop against reading past truncated output; a 4 by 2 picture needs 11 + 24 bytes.
    if (ppm.out.size() < pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 3) return {};
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.out.data() + pixels + 3 * i);
        // Rows follow one another, so at width 4 pixel 6 lies in column 2.
        if (wanted(rgb[0], rgb[1], rgb[2])) ++columns[i % static_cast<size_t>(width)];
    }
    return columns;
}

// The tolerance holds for each channel separately and includes its limit.
std::vector<int> ColourColumns(const std::filesystem::path& png, int red, int green, int blue, int tolerance) {
    return ColumnsWhere(png, [=](int r, int g, int b) {
        return std::abs(r - red) <= tolerance && std::abs(g - green) <= tolerance && std::abs(b - blue) <= tolerance;
    });
}

bool ParsesAsXml(const std::filesystem::path& file, std::string* why) {
    // xmllint (libxml2-utils) is installed by the setup script.
    const ProcessResult run = RunProcess({"/usr/bin/xmllint", "--noout", file.string()});
    // `why` may be null. It is overwritten on success too, with whatever xmllint wrote to its
    // error output.
    if (why) *why = run.err.empty() && run.status != 0 ? "xmllint did not run" : run.err;
    return run.status == 0;
}

}  // namespace kestal::testing
