/*
 * Draws a PNG sonogram of interleaved float stereo in two stacked panels: the whole piece, and a
 * wider view of the climax. Each panel is a band of cue ticks, then salience bars, then a
 * log-frequency spectrum coloured by heat, then a time axis. writeSonogram lays the panels out one
 * below the other. For each panel, the spectrum must be drawn before drawCues, because drawCues
 * lightens spectrum pixels along scene boundaries.
 */
#include <algorithm>
#include <cmath>
#include <complex>

#include "detmath.h"
#include "pngfile.h"
#include "soundtrack.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int width = 1600;
// Above each spectrum: a row of ticks per cue kind, then the cues' salience as bars.
constexpr int tickRows = 34;
constexpr int salienceRows = 30;
constexpr int axisRows = 18;
constexpr int panelGap = 14;
constexpr double lowestHz = 30.0;
constexpr double highestHz = 18000.0;
// The bars reach the top at this salience; the line across them is where a cue stands out.
constexpr double salienceScale = 10.0;

// Its bands run down from top in the order ticks, salience, spectrum, axis.
struct Panel {
    double from;  // seconds
    double to;
    int top;      // first row
    int spectrumRows;
    int fftSize;
    double labelEvery;  // seconds between time labels
};

// Dark blue through violet and orange to pale yellow.
uint32_t heat(double v) {
    static const double stops[6][3] = {{0, 0, 8}, {30, 10, 90}, {120, 20, 130}, {220, 70, 60}, {250, 170, 40}, {255, 250, 200}};
    // Five segments join the six stops. For example, v = 0.5 becomes 2.5, so i = 2 and f = 0.5,
    // halfway between the third and fourth stops. v = 1 stays on the last segment with f = 1
    // instead of indexing past the table.
    v = std::clamp(v, 0.0, 1.0) * 5.0;
    const int i = std::min(4, static_cast<int>(v));
    const double f = v - i;
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const double x = stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f;
        rgb = (rgb << 8) | static_cast<uint32_t>(std::lround(x));
    }
    return rgb;
}

// Each 8-bit channel is mixed linearly: t = 0 gives a, and t = 1 gives b.
uint32_t blend(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double x = ((a >> shift) & 255) * (1.0 - t) + ((b >> shift) & 255) * t;
        out |= static_cast<uint32_t>(std::lround(x)) << shift;
    }
    return out;
}

struct Image {
    int height;
    std::vector<uint32_t> pixels;
    // Pixels outside the image are dropped, so ticks and labels at an edge are clipped; at() below
    // has no such check.
    void set(int x, int y, uint32_t c) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[static_cast<size_t>(y * width + x)] = c;
    }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Digits and a colon, three by five pixels.
void drawText(Image* image, int x, int y, const std::string& text, uint32_t color) {
    // Each glyph is fifteen characters read row by row, five rows of three; a '1' sets a pixel,
    // and each character advances four columns.
    static const char* const glyphs[11] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                           "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                           "111101111101111", "111101111001111", "000010000010000"};
    for (char ch : text) {
        const int g = ch == ':' ? 10 : ch - '0';
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (glyphs[g][row * 3 + col] == '1') image->set(x + col, y + row, color);
            }
        }
        x += 4;
    }
}

std::string minutesAndSeconds(int seconds) {
    const int s = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

// Floors the fraction of the span times the width, so a time at p.to maps to width, one column
// past the image, which callers skip.
int columnOf(const Panel& p, double t) { return static_cast<int>(std::floor((t - p.from) / (p.to - p.from) * width)); }

// Fills each column from lowestHz at the bottom to highestHz at the top, each row showing the
// largest power among the bins it covers.
void drawSpectrum(Image* image, const Panel& p, const float* interleaved, int64_t frames) {
    std::vector<double> window(static_cast<size_t>(p.fftSize));
    for (int i = 0; i < p.fftSize; ++i) window[static_cast<size_t>(i)] = 0.5 - 0.5 * detCos(2.0 * pi * (i + 0.5) / p.fftSize);
    std::vector<std::complex<double>> buffer(static_cast<size_t>(p.fftSize));
    std::vector<double> power(static_cast<size_t>(p.fftSize / 2));
    const int top = p.top + tickRows + salienceRows;
    for (int x = 0; x < width; ++x) {
        // Average the spectra of four windows across the column.
        std::fill(power.begin(), power.end(), 0.0);
        for (int k = 0; k < 4; ++k) {
            // The four windows centre on the quarter points of the column's time slice, at (k +
            // 0.5) / 4 of it.
            const double t = p.from + (x + (k + 0.5) / 4.0) / width * (p.to - p.from);
            const int64_t centre = static_cast<int64_t>(t * soundRate);
            for (int i = 0; i < p.fftSize; ++i) {
                const int64_t s = centre - p.fftSize / 2 + i;
                const double v = s >= 0 && s < frames ? 0.5 * (interleaved[s * 2] + interleaved[s * 2 + 1]) : 0.0;
                buffer[static_cast<size_t>(i)] = {v * window[static_cast<size_t>(i)], 0.0};
            }
            fft(&buffer);
            for (int b = 0; b < p.fftSize / 2; ++b) power[static_cast<size_t>(b)] += std::norm(buffer[static_cast<size_t>(b)]);
        }
        for (int row = 0; row < p.spectrumRows; ++row) {
            // Log frequency, low at the bottom; a row spans several bins up high.
            const double f0 = lowestHz * detPow(highestHz / lowestHz, static_cast<double>(p.spectrumRows - 1 - row) / p.spectrumRows);
            const double f1 = lowestHz * detPow(highestHz / lowestHz, static_cast<double>(p.spectrumRows - row) / p.spectrumRows);
            // Bin b lies near b * soundRate / fftSize Hz; b1 is at least b0, so a narrow low row
            // still reads one bin.
            const int b0 = static_cast<int>(f0 * p.fftSize / soundRate);
            const int b1 = std::max(b0, static_cast<int>(f1 * p.fftSize / soundRate));
            double v = 0.0;
            for (int b = b0; b <= b1; ++b) v = std::max(v, power[static_cast<size_t>(b)]);
            // Dividing by 4 averages the four windows, and the second term rescales by 20
            // log10(fftSize / 2). heat then maps -100 dB to its darkest colour and -10 dB to its
            // brightest, so -55 dB lands at 0.5.
            const double db = 10.0 * detLog10(v / 4.0 + 1e-12) - 10.0 * detLog10(static_cast<double>(p.fftSize) * p.fftSize / 4.0);
            image->at(x, top + row) = heat((db + 100.0) / 90.0);
        }
    }
}

// Scene boundaries as faint lines through the spectrum with a white tick above; freeze events as
// cyan ticks, tile events as orange ones; under them each moment's salience, green where it stands
// out, red where it does not.
void drawCues(Image* image, const Panel& p, const std::vector<Cue>& cues, const std::vector<Salience>& salience) {
    for (const Cue& cue : cues) {
        const int x = columnOf(p, cue.time);
        if (x < 0 || x >= width) continue;
        uint32_t color = 0xFFFFFF;
        int top = 2;
        int bottom = 12;
        if (cue.kind == CueKind::freeze) {
            color = 0x40E0FF;
            top = 13;
            bottom = 22;
        } else if (cue.kind == CueKind::tile) {
            color = 0xFFA030;
            top = 23;
            bottom = 32;
        }
        // Scene ticks fill rows 2 to 12 of the tick band, freeze 13 to 22 and tile 23 to 32, so
        // the three kinds stay apart inside tickRows.
        for (int y = top; y <= bottom; ++y) image->set(x, p.top + y, color);
        if (cue.kind == CueKind::scene) {
            const int spectrumTop = p.top + tickRows + salienceRows;
            for (int y = spectrumTop; y < spectrumTop + p.spectrumRows; ++y) image->at(x, y) = blend(image->at(x, y), 0xFFFFFF, 0.28);
        }
    }
    // Bars rise from two rows above the spectrum, and 27 rows is full height. The threshold line
    // sits at 2.5 / 10 * 27 = 6.75, rounded to 7 rows above the base.
    const int base = p.top + tickRows + salienceRows - 2;
    const int reach = salienceRows - 3;
    const int line = base - static_cast<int>(std::lround(standsOut / salienceScale * reach));
    for (int x = 0; x < width; ++x) image->set(x, line, 0x505050);
    for (const Salience& s : salience) {
        const int x = columnOf(p, s.time);
        if (x < 0 || x >= width) continue;
        // Ratios above salienceScale are drawn at full height; a ratio of 5 gives 13.5, rounded to
        // 14 rows.
        const int rows = static_cast<int>(std::lround(std::min(s.ratio, salienceScale) / salienceScale * reach));
        const uint32_t color = s.ratio >= standsOut ? 0x60E060 : 0xFF4040;
        for (int y = base - rows; y <= base; ++y) image->set(x, y, color);
    }
}

void drawAxis(Image* image, const Panel& p) {
    const int top = p.top + tickRows + salienceRows + p.spectrumRows;
    // Labels fall on whole multiples of labelEvery, starting with the first at or after p.from; a
    // climax panel starting at 100.3 s gets labels at 105, 110 and so on.
    for (double t = std::ceil(p.from / p.labelEvery) * p.labelEvery; t < p.to; t += p.labelEvery) {
        const int x = columnOf(p, t);
        for (int y = top; y < top + 4; ++y) image->set(x, y, 0xC0C0C0);
        drawText(image, x + 2, top + 7, minutesAndSeconds(static_cast<int>(std::lround(t))), 0xC0C0C0);
    }
}

// Returns the time of the first scene cue with this index, or 0 when there is none.
double boundaryTime(const std::vector<Cue>& cues, int scene) {
    for (const Cue& cue : cues) {
        if (cue.kind == CueKind::scene && cue.index == scene) return cue.time;
    }
    return 0.0;
}

}  // namespace

bool writeSonogram(const std::string& path, const float* interleaved, int64_t frames, const std::vector<Cue>& cues,
                   const std::vector<Salience>& salience, std::string* error) {
    const double seconds = static_cast<double>(frames) / soundRate;
    // The whole piece, then the climax, where the cuts come a fraction of a second apart, drawn
    // ten times wider.
    const Panel whole{0.0, seconds, 0, 400, 4096, 60.0};
    // The whole panel takes 34 + 30 + 400 + 18 rows plus the 14-row gap, so the climax starts at
    // row 496.
    const int climaxTop = whole.top + tickRows + salienceRows + whole.spectrumRows + axisRows + panelGap;
    // Scene firstClimaxScene begins at boundary firstClimaxScene - 1, and scene lastClimaxScene
    // ends at its own boundary; two seconds of margin frame them.
    const Panel climax{boundaryTime(cues, firstClimaxScene - 1) - 2.0, boundaryTime(cues, lastClimaxScene) + 2.0, climaxTop, 300,
                       2048, 5.0};
    // The image is 496 + 34 + 30 + 300 + 18 = 878 rows high, and every pixel starts black.
    Image image{climaxTop + tickRows + salienceRows + climax.spectrumRows + axisRows, {}};
    image.pixels.assign(static_cast<size_t>(width * image.height), 0x000000);
    for (const Panel& p : {whole, climax}) {
        drawSpectrum(&image, p, interleaved, frames);
        drawCues(&image, p, cues, salience);
        drawAxis(&image, p);
    }
    return writePng(path, image.pixels.data(), width, image.height, width, error);
}
