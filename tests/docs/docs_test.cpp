// The pictures committed under docs/ are the ones this tree renders: docs/render.cmake (what the
// docs target runs) renders them again into a scratch folder, and each is compared with the
// committed one pixel by pixel, not by its PNG bytes, which another zlib would pack otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "pngfile.h"
#include "runprogram.h"

namespace {

namespace fs = std::filesystem;

// Screenshots no program of the tree renders: the real selector window under Xvfb (the truecolor
// Xvfb tests save one when OMBIX_SCREENSHOT_DIR is set), which shows the window manager and the
// installed font, and the site in headless Chromium (tests/web/browser.mjs screenshot).
const std::set<std::string> notRendered = {"selector.png", "web-page.png"};

std::set<std::string> picturesUnder(const fs::path& dir) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            found.insert(fs::relative(entry.path(), dir).string());
        }
    }
    return found;
}

// The pixels in which two pictures differ, or -1 when they cannot be compared.
long differingPixels(const fs::path& a, const fs::path& b) {
    PngImage first, second;
    if (!readPng(a.string(), &first) || !readPng(b.string(), &second) || first.width != second.width ||
        first.height != second.height) {
        return -1;
    }
    long differing = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i) differing += first.pixels[i] != second.pixels[i];
    return differing;
}

TEST(Docs, CommittedPicturesAreWhatTheTreeRenders) {
    const char* source = std::getenv("OMBIX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path docs = fs::path(source) / "docs";
    const fs::path scratch = fs::temp_directory_path() / ("ombix-docs-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const ProgramRun render = runProgram({OMBIX_CMAKE_COMMAND, "-DBUILD=" + buildDir(), "-DOUT=" + scratch.string(),
                                          "-P", (docs / "render.cmake").string()});
    ASSERT_EQ(render.status, 0) << render.out << render.err;

    const std::string remedy = "; run `cmake --build --preset default --target docs` and commit docs/";
    const std::set<std::string> rendered = picturesUnder(scratch);
    std::set<std::string> committed = picturesUnder(docs);
    for (const std::string& name : notRendered) committed.erase(name);
    EXPECT_GE(rendered.size(), 18u) << "the render made too few pictures";
    for (const std::string& name : rendered) {
        if (committed.count(name) == 0) {
            ADD_FAILURE() << "docs/" << name << " is rendered but not committed" << remedy;
            continue;
        }
        const long differing = differingPixels(docs / name, scratch / name);
        if (differing < 0) {
            ADD_FAILURE() << "docs/" << name << " is unreadable or not the size the tree renders" << remedy;
        } else if (differing > 0) {
            ADD_FAILURE() << "docs/" << name << " differs from what the tree renders in " << differing
                          << " pixels" << remedy;
        }
    }
    for (const std::string& name : committed) {
        EXPECT_EQ(rendered.count(name), 1u) << "docs/" << name << " is committed but nothing renders it";
    }
    fs::remove_all(scratch);
}

}  // namespace
