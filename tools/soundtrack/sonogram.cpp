#include <algorithm>
#include <cmath>
#include <complex>

#include "detmath.h"
#include "pngfile.h"
#include "soundtrack.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int width = 1600;
constexpr int markerRows = 34;
constexpr int spectrumRows = 400;
constexpr int axisRows = 18;
constexpr int height = markerRows + spectrumRows + axisRows;
constexpr int fftSize = 4096;
constexpr double lowestHz = 30.0;
constexpr double highestHz = 18000.0;


// Dark blue through violet and orange to pale yellow.
uint32_t heat(double v) {
    static const double stops[6][3] = {{0, 0, 8}, {30, 10, 90}, {120, 20, 130}, {220, 70, 60}, {250, 170, 40}, {255, 250, 200}};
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

uint32_t blend(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double x = ((a >> shift) & 255) * (1.0 - t) + ((b >> shift) & 255) * t;
        out |= static_cast<uint32_t>(std::lround(x)) << shift;
    }
    return out;
}

// Digits and a colon, three by five pixels.
void drawText(std::vector<uint32_t>* image, int x, int y, const std::string& text, uint32_t color) {
    static const char* const glyphs[11] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                           "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                           "111101111101111", "111101111001111", "000010000010000"};
    for (char ch : text) {
        const int g = ch == ':' ? 10 : ch - '0';
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (glyphs[g][row * 3 + col] != '1') continue;
                const int px = x + col;
                const int py = y + row;
                if (px >= 0 && px < width && py >= 0 && py < height) (*image)[static_cast<size_t>(py * width + px)] = color;
            }
        }
        x += 4;
    }
}

}  // namespace

bool writeSonogram(const std::string& path, const float* interleaved, int64_t frames, const std::vector<Cue>& cues,
                      std::string* error) {
    const double seconds = static_cast<double>(frames) / soundRate;
    std::vector<uint32_t> image(static_cast<size_t>(width * height), 0x000000);
    std::vector<double> window(fftSize);
    for (int i = 0; i < fftSize; ++i) window[static_cast<size_t>(i)] = 0.5 - 0.5 * detCos(2.0 * pi * (i + 0.5) / fftSize);
    std::vector<std::complex<double>> buffer(fftSize);
    std::vector<double> power(fftSize / 2);
    for (int x = 0; x < width; ++x) {
        // Average the spectra of four windows across the column.
        std::fill(power.begin(), power.end(), 0.0);
        for (int k = 0; k < 4; ++k) {
            const int64_t centre = static_cast<int64_t>((x + (k + 0.5) / 4.0) / width * static_cast<double>(frames));
            for (int i = 0; i < fftSize; ++i) {
                const int64_t s = centre - fftSize / 2 + i;
                const double v = s >= 0 && s < frames ? 0.5 * (interleaved[s * 2] + interleaved[s * 2 + 1]) : 0.0;
                buffer[static_cast<size_t>(i)] = {v * window[static_cast<size_t>(i)], 0.0};
            }
            fft(&buffer);
            for (int b = 0; b < fftSize / 2; ++b) power[static_cast<size_t>(b)] += std::norm(buffer[static_cast<size_t>(b)]);
        }
        for (int row = 0; row < spectrumRows; ++row) {
            // Log frequency, low at the bottom; a row spans several bins up high.
            const double f0 = lowestHz * detPow(highestHz / lowestHz, static_cast<double>(spectrumRows - 1 - row) / spectrumRows);
            const double f1 = lowestHz * detPow(highestHz / lowestHz, static_cast<double>(spectrumRows - row) / spectrumRows);
            const int b0 = static_cast<int>(f0 * fftSize / soundRate);
            const int b1 = std::max(b0, static_cast<int>(f1 * fftSize / soundRate));
            double p = 0.0;
            for (int b = b0; b <= b1; ++b) p = std::max(p, power[static_cast<size_t>(b)]);
            const double db = 10.0 * detLog10(p / 4.0 + 1e-12) - 10.0 * detLog10(fftSize * fftSize / 4.0);
            image[static_cast<size_t>((markerRows + row) * width + x)] = heat((db + 100.0) / 90.0);
        }
    }
    // Scene boundaries as faint lines through the spectrum with a white tick above; freeze events
    // as cyan ticks, tile events as orange ones.
    for (const Cue& cue : cues) {
        const int x = static_cast<int>(cue.time / seconds * width);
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
        for (int y = top; y <= bottom; ++y) image[static_cast<size_t>(y * width + x)] = color;
        if (cue.kind == CueKind::scene) {
            for (int y = markerRows; y < markerRows + spectrumRows; ++y) {
                uint32_t& px = image[static_cast<size_t>(y * width + x)];
                px = blend(px, 0xFFFFFF, 0.28);
            }
        }
    }
    for (int minute = 0; minute * 60.0 < seconds; ++minute) {
        const int x = static_cast<int>(minute * 60.0 / seconds * width);
        for (int y = markerRows + spectrumRows; y < markerRows + spectrumRows + 4; ++y) image[static_cast<size_t>(y * width + x)] = 0xC0C0C0;
        drawText(&image, x + 2, markerRows + spectrumRows + 7, std::to_string(minute) + ":00", 0xC0C0C0);
    }
    return writePng(path, image.data(), width, height, width, error);
}
