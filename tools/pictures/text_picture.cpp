// text_picture SOURCE BITMAP: turns a picture drawn in text into a 24-bit Windows bitmap.
//
// The source names its colours, then gives its size and rows; cells of a strip follow each other downwards in the
// source and side by side in the bitmap:
//   # a comment
//   colour . 192 192 192
//   size 33 16 15          (cells, width and height of one cell)
//   ................       (height rows of width characters, cell after cell)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t red, green, blue;
};

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "text_picture: %s\n", message.c_str());
    std::exit(EXIT_FAILURE);
}

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back(value >> 8 & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) Fail("usage: text_picture SOURCE BITMAP");
    std::ifstream source(argv[1]);
    if (!source) Fail(std::string("cannot read ") + argv[1]);

    std::map<char, Rgb> colours;
    int cells = 0, width = 0, height = 0;
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(source, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "colour") {
            std::string name;
            int red = 0, green = 0, blue = 0;
            if (!(words >> name >> red >> green >> blue) || name.size() != 1) Fail("bad colour: " + line);
            colours[name[0]] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                static_cast<std::uint8_t>(blue)};
        } else if (word == "size") {
            if (!(words >> cells >> width >> height) || cells < 1 || width < 1 || height < 1) Fail("bad size: " + line);
        } else {
            if (static_cast<int>(line.size()) != width) Fail("row of the wrong width: " + line);
            rows.push_back(line);
        }
    }
    if (static_cast<int>(rows.size()) != cells * height) Fail("the rows do not fill the cells");

    const int stripWidth = cells * width;
    const int stride = (stripWidth * 3 + 3) & ~3;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride) * height;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 14 + 40 + pixelBytes);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, stripWidth);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height - 1; y >= 0; --y) { // bottom row first
        for (int x = 0; x < stripWidth; ++x) {
            const char name = rows[(x / width) * height + y][x % width];
            const auto found = colours.find(name);
            if (found == colours.end()) Fail(std::string("unnamed colour '") + name + "'");
            out.push_back(found->second.blue);
            out.push_back(found->second.green);
            out.push_back(found->second.red);
        }
        for (int pad = stripWidth * 3; pad < stride; ++pad) out.push_back(0);
    }
    std::ofstream bitmap(argv[2], std::ios::binary);
    bitmap.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!bitmap) Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
