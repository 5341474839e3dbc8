/*
 * Builds 8-bit paletted BMP files and writes byte buffers to disk. writePalettedBmp gathers the
 * picture's distinct colours into a sorted table, lays out the headers with put16 and put32, maps
 * each pixel to its table index and hands the buffer to writeBytes. Failures are reported on
 * stderr and returned as false.
 */
#include "bmpfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Appends the low 16 bits, low byte first; any higher bits of v are dropped.
void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bool writePalettedBmp(const char *tool, const std::string &path, int w, int h,
                      const std::vector<uint32_t> &px)
{
    std::vector<uint32_t> palette(px);
    // Sorting and then dropping duplicates gives the ascending colour table; lower_bound below
    // depends on it being sorted.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    if (palette.size() > 256) {
        fprintf(stderr, "%s: %s has %zu colours, a palette holds 256\n", tool, path.c_str(),
                palette.size());
        return false;
    }
    // Rows are padded to a multiple of four bytes: a width of 5 gives 8, so three zero bytes
    // follow each row.
    uint32_t rowBytes = ((uint32_t)w + 3) / 4 * 4;
    uint32_t data = rowBytes * (uint32_t)h;
    // 54 is the 14-byte file header plus the 40-byte info header, and each table entry takes four
    // bytes, so 3 colours put the pixels at byte 66.
    uint32_t offset = 54 + 4 * (uint32_t)palette.size();
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + data);  /* file size */
    put32(b, 0);              /* reserved */
    put32(b, offset);         /* offset of the pixels */
    put32(b, 40);             /* BITMAPINFOHEADER */
    put32(b, (uint32_t)w);
    put32(b, (uint32_t)h);    /* positive: bottom-up */
    put16(b, 1);              /* planes */
    put16(b, 8);              /* bits a pixel */
    put32(b, 0);              /* BI_RGB */
    put32(b, data);
    put32(b, 2835);           /* 72 dpi, in pixels a metre, both ways */
    put32(b, 2835);
    put32(b, (uint32_t)palette.size());  /* colours in the table */
    put32(b, 0);              /* all of them matter */
    for (uint32_t p : palette) {
        b.push_back((uint8_t)p);
        b.push_back((uint8_t)(p >> 8));
        b.push_back((uint8_t)(p >> 16));
        b.push_back(0);
    }
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            uint32_t p = px[(size_t)y * w + x];
            // Every pixel's colour is in the table, so lower_bound lands on its exact entry, and
            // the index fits a byte because the table holds at most 256 entries.
            b.push_back((uint8_t)(std::lower_bound(palette.begin(), palette.end(), p) -
                                  palette.begin()));
        }
        for (uint32_t x = (uint32_t)w; x < rowBytes; x++)
            b.push_back(0);
    }
    return writeBytes(tool, path, b);
}

bool writeBytes(const char *tool, const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *out = fopen(path.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "%s: can't write %s: %s\n", tool, path.c_str(), strerror(errno));
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose runs even when fwrite fell short, and a failing fclose also counts as a failed write.
    ok = fclose(out) == 0 && ok;
    if (!ok)
        fprintf(stderr, "%s: writing %s failed\n", tool, path.c_str());
    return ok;
}
