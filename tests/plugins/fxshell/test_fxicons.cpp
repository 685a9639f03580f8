// The effect models' icons, read by independent readers: libXpm from the
// line array the model hands the icon class, and ImageMagick from the same
// lines written as an .xpm file.  Each is 16 x 16, of the colours its
// picture names, with "None" transparent.
#include "model_host.h"

#include <X11/xpm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace {

struct Expected {
    const Model *model;
    std::set<std::string> colours; // as the picture names them, upper case
};

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "#RRGGBB" or "NONE" as ImageMagick's enumeration gives the pixel.
std::string magick_pixel(int r, int g, int b, int a) {
    if (a == 0) return "NONE";
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
    return text;
}

class IconTest : public ModelTest {};

} // namespace

TEST_F(IconTest, IndependentReadersReadEachIcon) {
    const Expected cases[] = {
        {&blur, {"#000000", "#C0C0C0", "NONE", "#808080", "#FFFFFF"}},
        {&dither, {"#000000", "#C0C0C0", "NONE", "#808080", "#FFFFFF"}},
        {&glow, {"#C0C0C0", "NONE", "#FFFFFF", "#0000FF"}},
        {&edge, {"#000000", "NONE", "#FFFFFF"}},
        {&fog, {"#000000", "NONE", "#808080"}},
        {&saturation, {"#000000", "NONE", "#808080", "#008000"}},
        {&ppepoint, {"#000000", "#C0C0C0", "NONE", "#808080", "#FFFFFF"}},
    };
    for (const Expected &e : cases) {
        SCOPED_TRACE(e.model->name);
        use(*e.model);
        KxOBJ m = KxObjectCreate(e.model->id, KxTAG_END);
        ASSERT_NE(m, nullptr);
        auto icon = reinterpret_cast<KxOBJ>(get(m, KxRA_Icon));
        ASSERT_NE(icon, nullptr);
        auto lines = reinterpret_cast<char **>(get(icon, KxIMA_Name));
        ASSERT_NE(lines, nullptr);

        // libXpm: the size and the colour table; each pixel's colour.
        XpmImage image{};
        ASSERT_EQ(XpmCreateXpmImageFromData(lines, &image, nullptr), XpmSuccess);
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.height, 16u);
        std::set<std::string> table;
        std::vector<std::string> colour_of;
        for (unsigned i = 0; i < image.ncolors; ++i) {
            colour_of.push_back(upper(image.colorTable[i].c_color ? image.colorTable[i].c_color : ""));
            table.insert(colour_of.back());
        }
        EXPECT_EQ(table, e.colours);
        std::set<std::string> used;
        for (unsigned i = 0; i < image.width * image.height; ++i) used.insert(colour_of.at(image.data[i]));
        EXPECT_EQ(used, e.colours) << "every colour of the table is drawn";

        // ImageMagick, from a written file: the same pixels, "None" clear.
        const std::string file = std::string(e.model->prefix) + ".xpm";
        {
            std::ofstream out(file);
            out << "/* XPM */\nstatic char *icon[] = {\n";
            const int count = 1 + static_cast<int>(image.ncolors) + 16;
            for (int i = 0; i < count; ++i) out << '"' << lines[i] << '"' << (i + 1 < count ? ",\n" : "\n");
            out << "};\n";
        }
        const std::string command = "convert-im6.q16 '" + file + "' -depth 8 txt:-";
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char row[256];
        int pixels = 0, mismatches = 0;
        while (std::fgets(row, sizeof row, p)) {
            int x, y, r, g, b, a = 255;
            if (std::sscanf(row, "%d,%d: (%d,%d,%d,%d)", &x, &y, &r, &g, &b, &a) < 5) continue;
            ASSERT_TRUE(x >= 0 && x < 16 && y >= 0 && y < 16) << row;
            ++pixels;
            if (magick_pixel(r, g, b, a) != colour_of.at(image.data[y * 16 + x])) ++mismatches;
        }
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(pixels, 256);
        EXPECT_EQ(mismatches, 0);
        XpmFreeXpmImage(&image);
        KxObjectDelete(m);
    }
}
