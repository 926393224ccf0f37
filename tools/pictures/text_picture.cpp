// text_picture SOURCE OUTPUT: turns a picture drawn in text into a 24-bit Windows bitmap (OUTPUT ending in ".bmp"),
// or into an icon or a cursor (".ico", ".cur").
//
// The source names its colours, then gives its size and rows; cells of a strip follow each other downwards in the
// source and side by side in the bitmap:
//   # a comment
//   colour . 192 192 192
//   size 33 16 15          (cells, width and height of one cell)
//   ................       (height rows of width characters, cell after cell)
// An icon or a cursor holds each cell as one image; further "size" lines add images of other sizes. Its colour
// "transparent" shows what lies under it, and a cursor names the point it points with: "hotspot X Y".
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

struct Image {
    int width = 0, height = 0;
    std::vector<std::string> rows;
};

const Rgb& ColourOf(const std::map<char, Rgb>& colours, char name)
{
    const auto found = colours.find(name);
    if (found == colours.end()) Fail(std::string("unnamed colour '") + name + "'");
    return found->second;
}

// An icon or cursor file: a directory of the images, then each image as a 32-bit bitmap with its mask.
std::vector<std::uint8_t> IconFile(const std::vector<Image>& images, const std::map<char, Rgb>& colours,
                                   char transparent, bool cursor, int hotX, int hotY)
{
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, cursor ? 2 : 1);
    Put16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    std::vector<std::uint32_t> sizes;
    for (const Image& image : images) {
        const std::uint32_t maskStride = ((image.width + 31) / 32) * 4;
        const std::uint32_t size = 40 + 4u * image.width * image.height + maskStride * image.height;
        sizes.push_back(size);
        out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, cursor ? hotX : 1);
        Put16(out, cursor ? hotY : 32);
        Put32(out, size);
        Put32(out, offset);
        offset += size;
    }
    for (const Image& image : images) {
        const std::uint32_t maskStride = ((image.width + 31) / 32) * 4;
        Put32(out, 40);
        Put32(out, image.width);
        Put32(out, image.height * 2); // the colours, then the mask
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, 0);
        Put32(out, 4u * image.width * image.height + maskStride * image.height);
        for (int i = 0; i < 4; ++i) Put32(out, 0);
        for (int y = image.height - 1; y >= 0; --y)
            for (int x = 0; x < image.width; ++x) {
                const char name = image.rows[y][x];
                const Rgb colour = name == transparent ? Rgb{0, 0, 0} : ColourOf(colours, name);
                out.push_back(colour.blue);
                out.push_back(colour.green);
                out.push_back(colour.red);
                out.push_back(name == transparent ? 0 : 255);
            }
        for (int y = image.height - 1; y >= 0; --y) {
            std::vector<std::uint8_t> mask(maskStride, 0);
            for (int x = 0; x < image.width; ++x)
                if (image.rows[y][x] == transparent) mask[x / 8] |= 0x80 >> (x % 8);
            out.insert(out.end(), mask.begin(), mask.end());
        }
    }
    return out;
}

bool EndsWith(const std::string& text, const char* end)
{
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) Fail("usage: text_picture SOURCE OUTPUT");
    const std::string output = argv[2];
    const bool icon = EndsWith(output, ".ico");
    const bool cursor = EndsWith(output, ".cur");
    std::ifstream source(argv[1]);
    if (!source) Fail(std::string("cannot read ") + argv[1]);

    std::map<char, Rgb> colours;
    int cells = 0, width = 0, height = 0;
    std::vector<std::string> rows;
    std::vector<Image> images; // of an icon or a cursor
    char transparent = 0;
    int hotX = 0, hotY = 0;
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
        } else if (word == "transparent") {
            std::string name;
            if (!(words >> name) || name.size() != 1) Fail("bad transparent colour: " + line);
            transparent = name[0];
        } else if (word == "hotspot") {
            if (!(words >> hotX >> hotY)) Fail("bad hotspot: " + line);
        } else if (word == "size") {
            if (!rows.empty() && !icon && !cursor) Fail("a bitmap has one size");
            if (!(words >> cells >> width >> height) || cells < 1 || width < 1 || height < 1) Fail("bad size: " + line);
            for (int cell = 0; cell < cells; ++cell) images.push_back({width, height, {}});
        } else {
            if (static_cast<int>(line.size()) != width) Fail("row of the wrong width: " + line);
            rows.push_back(line);
            if (images.empty()) Fail("rows before the size");
            // Fill the images in turn: the first that still lacks rows takes this one.
            for (Image& image : images)
                if (static_cast<int>(image.rows.size()) < image.height) {
                    image.rows.push_back(line);
                    break;
                }
        }
    }
    if (icon || cursor) {
        for (const Image& image : images)
            if (static_cast<int>(image.rows.size()) != image.height) Fail("the rows do not fill the images");
        const std::vector<std::uint8_t> file = IconFile(images, colours, transparent, cursor, hotX, hotY);
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) Fail("cannot write " + output);
        return 0;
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
