// Display services on SDL2. A top-level window is an SDL window with a renderer; push buttons are
// drawn by us into their parent with SDL2_ttf; the window path's bitmap is uploaded to a texture and
// drawn keeping 4:3; the exclusive display is a fullscreen-desktop window whose primary surface is a
// streaming texture of the chosen mode, shown scaled and letterboxed in black on every unlock.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display.h"

namespace {

constexpr const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int fontSize = 12;

// The classic sizes the virtual display offers, each at 16 and 32 bits, when they fit the desktop.
constexpr int modeSizes[][2] = {{320, 200}, {320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}};

// The system colours of a classic desktop, the selector's look.
constexpr uint32_t menuColour = 0xD4D0C8;
constexpr uint32_t highlightColour = 0xFFFFFF;
constexpr uint32_t shadowColour = 0x808080;
constexpr uint32_t darkShadowColour = 0x404040;
constexpr uint32_t frameColour = 0x000000;

struct SdlButton {
    DisplayHandle parent = 0;
    std::string text;
    SDL_Rect rect = {};
    bool isDefault = false;
    SDL_Texture* label = nullptr;  // belongs to the parent's renderer
};

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    uint32_t style = 0;
    int outerWidth = 0;
    int outerHeight = 0;
    bool needsPaint = true;
    SDL_Texture* frame = nullptr;  // the window path's last picture
    int frameWidth = 0;
    int frameHeight = 0;
    DisplayHandle surface = 0;  // the primary surface shown in this window, if any
};

struct SdlBitmap {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

struct SdlDisplay {
    std::vector<DisplayModeDesc> modes;
    DisplayHandle window = 0;
    DisplayModeDesc mode = {};
};

struct SdlSurface {
    DisplayHandle window = 0;
    SDL_Texture* texture = nullptr;
    DisplayModeDesc mode = {};
    bool locked = false;
    bool lost = false;
};

struct SdlState {
    bool started = false;
    std::string error;
    TTF_Font* font = nullptr;
    DisplayHandle nextHandle = 1;
    std::map<DisplayHandle, SdlWindow> windows;
    std::map<DisplayHandle, SdlButton> buttons;
    std::map<DisplayHandle, SdlBitmap> bitmaps;
    std::map<DisplayHandle, DisplayHandle> contexts;  // memory context -> selected bitmap
    std::map<DisplayHandle, SdlDisplay> displays;
    std::map<DisplayHandle, SdlSurface> surfaces;
    std::deque<DisplayMessage> posted;
    DisplayHandle pressedButton = 0;
    uint32_t mouseButtons = 0;  // MK_ flags as of the last mouse event taken
    bool cursorShown = true;
};

SdlState sdl;

template <typename T>
T* find(std::map<DisplayHandle, T>& table, DisplayHandle handle) {
    auto it = table.find(handle);
    return it != table.end() ? &it->second : nullptr;
}

DisplayHandle handleOf(SDL_Window* window) {
    for (auto& [handle, w] : sdl.windows) {
        if (w.window == window) return handle;
    }
    return 0;
}

DisplayHandle handleOfId(uint32_t windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window != nullptr ? handleOf(window) : 0;
}

void setColour(SDL_Renderer* renderer, uint32_t rgb) {
    SDL_SetRenderDrawColor(renderer, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb), 255);
}

void fill(SDL_Renderer* renderer, int x, int y, int w, int h, uint32_t rgb) {
    setColour(renderer, rgb);
    const SDL_Rect r = {x, y, w, h};
    SDL_RenderFillRect(renderer, &r);
}

bool hasButtons(DisplayHandle window) {
    return std::any_of(sdl.buttons.begin(), sdl.buttons.end(),
                       [window](const auto& entry) { return entry.second.parent == window; });
}

// Outer size less the frame for a captioned window, grown to hold its buttons.
void applyClientSize(DisplayHandle handle, SdlWindow& w) {
    const bool framed = (w.style & wsCaption) != 0;
    int width = std::max(1, w.outerWidth - (framed ? captionFrameWidth : 0));
    int height = std::max(1, w.outerHeight - (framed ? captionFrameHeight : 0));
    for (const auto& [_, b] : sdl.buttons) {
        if (b.parent != handle) continue;
        width = std::max(width, b.rect.x + b.rect.w);
        height = std::max(height, b.rect.y + b.rect.h);
    }
    SDL_SetWindowSize(w.window, width, height);
    SDL_SetWindowBordered(w.window, framed ? SDL_TRUE : SDL_FALSE);
    // Once the selector's buttons are gone a captioned window may be resized; the picture follows.
    SDL_SetWindowResizable(w.window, framed && !hasButtons(handle) ? SDL_TRUE : SDL_FALSE);
    w.needsPaint = true;
}

SDL_Renderer* rendererOf(SdlWindow& w) {
    if (w.renderer == nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    return w.renderer;
}

void drawButton(SDL_Renderer* renderer, SdlButton& b, bool pressed) {
    const SDL_Rect& r = b.rect;
    int x = r.x;
    int y = r.y;
    int w = r.w;
    int h = r.h;
    if (b.isDefault) {
        fill(renderer, x, y, w, h, frameColour);
        ++x;
        ++y;
        w -= 2;
        h -= 2;
    }
    if (pressed) {
        fill(renderer, x, y, w, h, shadowColour);
        fill(renderer, x + 1, y + 1, w - 2, h - 2, menuColour);
    } else {
        fill(renderer, x, y, w, h, darkShadowColour);
        fill(renderer, x, y, w - 1, h - 1, highlightColour);
        fill(renderer, x + 1, y + 1, w - 2, h - 2, shadowColour);
        fill(renderer, x + 1, y + 1, w - 3, h - 3, menuColour);
    }
    if (sdl.font != nullptr && b.label == nullptr) {
        if (SDL_Surface* text = TTF_RenderUTF8_Blended(sdl.font, b.text.c_str(), SDL_Color{0, 0, 0, 255})) {
            b.label = SDL_CreateTextureFromSurface(renderer, text);
            SDL_FreeSurface(text);
        }
    }
    if (b.label != nullptr) {
        int tw = 0;
        int th = 0;
        SDL_QueryTexture(b.label, nullptr, nullptr, &tw, &th);
        const int shift = pressed ? 1 : 0;
        const SDL_Rect to = {r.x + (r.w - tw) / 2 + shift, r.y + (r.h - th) / 2 + shift, tw, th};
        SDL_RenderCopy(renderer, b.label, nullptr, &to);
    }
}

// The window path's picture: the largest whole multiple of its size that fits, or scaled down to
// fit when even one does not; centred, the rest black.
SDL_Rect windowPictureRect(int clientWidth, int clientHeight, int width, int height) {
    double scale = std::min(static_cast<double>(clientWidth) / width, static_cast<double>(clientHeight) / height);
    if (scale >= 1.0) scale = static_cast<double>(static_cast<int>(scale));
    const int w = std::max(1, static_cast<int>(width * scale));
    const int h = std::max(1, static_cast<int>(height * scale));
    return {(clientWidth - w) / 2, (clientHeight - h) / 2, w, h};
}

// The exclusive display's picture: the whole surface scaled to the screen, keeping its aspect.
SDL_Rect screenPictureRect(int screenWidth, int screenHeight, int width, int height) {
    const double scale =
        std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
    const int w = std::max(1, static_cast<int>(width * scale));
    const int h = std::max(1, static_cast<int>(height * scale));
    return {(screenWidth - w) / 2, (screenHeight - h) / 2, w, h};
}

void paint(DisplayHandle handle, SdlWindow& w) {
    SDL_Renderer* renderer = rendererOf(w);
    w.needsPaint = false;
    if (renderer == nullptr) return;
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    SdlSurface* surface = find(sdl.surfaces, w.surface);
    if (surface != nullptr && surface->texture != nullptr) {
        fill(renderer, 0, 0, ow, oh, 0);
        const SDL_Rect to = screenPictureRect(ow, oh, static_cast<int>(surface->mode.width),
                                              static_cast<int>(surface->mode.height));
        SDL_RenderCopy(renderer, surface->texture, nullptr, &to);
    } else if (w.frame != nullptr) {
        fill(renderer, 0, 0, ow, oh, 0);
        const SDL_Rect to = windowPictureRect(ow, oh, w.frameWidth, w.frameHeight);
        SDL_RenderCopy(renderer, w.frame, nullptr, &to);
    } else {
        fill(renderer, 0, 0, ow, oh, menuColour);
        for (auto& [buttonHandle, b] : sdl.buttons) {
            if (b.parent == handle) drawButton(renderer, b, buttonHandle == sdl.pressedButton);
        }
    }
    SDL_RenderPresent(renderer);
}

void invalidate(DisplayHandle handle) {
    if (SdlWindow* w = find(sdl.windows, handle)) w->needsPaint = true;
}

void dropWindowTextures(SdlWindow& w, DisplayHandle handle) {
    for (auto& [_, b] : sdl.buttons) {
        if (b.parent == handle && b.label != nullptr) {
            SDL_DestroyTexture(b.label);
            b.label = nullptr;
        }
    }
    for (auto& [_, s] : sdl.surfaces) {
        if (s.window == handle) s.texture = nullptr;
    }
    if (w.renderer != nullptr) SDL_DestroyRenderer(w.renderer);
    w.renderer = nullptr;
    w.frame = nullptr;
}

int watchResets(void*, SDL_Event* event) {
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        for (auto& [_, s] : sdl.surfaces) s.lost = true;
    }
    return 1;
}

void shutdown() {
    if (sdl.font != nullptr) TTF_CloseFont(sdl.font);
    sdl.font = nullptr;
    if (TTF_WasInit() != 0) TTF_Quit();
    SDL_Quit();
}

const char* start() {
    if (sdl.started) return nullptr;
    // SDL would turn SIGINT and SIGTERM into a quit event that the show never reads; the default
    // actions let Ctrl-C and kill end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        sdl.error = SDL_GetError();
        if (sdl.error.empty()) sdl.error = "no video device";
        SDL_Quit();
        return sdl.error.c_str();
    }
    // With no display server SDL falls back to its invisible drivers, and the show would play to
    // nobody; only a user who names one of them gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (asked == nullptr || asked[0] == '\0') &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        sdl.error = "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
        SDL_Quit();
        return sdl.error.c_str();
    }
    SDL_AddEventWatch(watchResets, nullptr);
    SDL_StartTextInput();
    // Without the font the buttons are drawn without their labels; the selector still works.
    if (TTF_Init() == 0) sdl.font = TTF_OpenFont(fontPath, fontSize);
    std::atexit(shutdown);
    sdl.started = true;
    return nullptr;
}

DisplayHandle getModuleHandle() { return 1; }

// The first class registered before start names the windows' X11 class; SDL reads it only once.
void registerClass(const WindowClass& windowClass) {
    if (!sdl.started && windowClass.className != nullptr) setenv("SDL_VIDEO_X11_WMCLASS", windowClass.className, 1);
}

DisplayHandle createWindow(const char* className, const char* text, uint32_t style, int x, int y, int width,
                           int height, DisplayHandle parent, DisplayHandle) {
    if (parent != 0) {
        SdlWindow* p = find(sdl.windows, parent);
        if (p == nullptr || SDL_strcasecmp(className, "BUTTON") != 0) return 0;
        const DisplayHandle handle = sdl.nextHandle++;
        SdlButton& b = sdl.buttons[handle];
        b.parent = parent;
        b.text = text;
        b.rect = {x, y, width, height};
        b.isDefault = (style & bsDefPushButton) != 0;
        applyClientSize(parent, *p);
        return handle;
    }
    const bool framed = (style & wsCaption) != 0;
    const uint32_t flags = SDL_WINDOW_HIDDEN | (framed ? 0u : static_cast<uint32_t>(SDL_WINDOW_BORDERLESS));
    SDL_Window* window = SDL_CreateWindow(text, x, y, std::max(1, width - (framed ? captionFrameWidth : 0)),
                                          std::max(1, height - (framed ? captionFrameHeight : 0)), flags);
    if (window == nullptr) return 0;
    const DisplayHandle handle = sdl.nextHandle++;
    SdlWindow& w = sdl.windows[handle];
    w.window = window;
    w.style = style;
    w.outerWidth = width;
    w.outerHeight = height;
    return handle;
}

void showWindow(DisplayHandle window) {
    if (SdlWindow* w = find(sdl.windows, window)) {
        SDL_ShowWindow(w->window);
        w->needsPaint = true;
    }
}

void setForegroundWindow(DisplayHandle window) {
    if (SdlWindow* w = find(sdl.windows, window)) SDL_RaiseWindow(w->window);
}

void updateWindow(DisplayHandle window) {
    if (SdlWindow* w = find(sdl.windows, window); w != nullptr && w->needsPaint) paint(window, *w);
}

void setWindowText(DisplayHandle window, const char* text) {
    if (SdlWindow* w = find(sdl.windows, window)) {
        SDL_SetWindowTitle(w->window, text);
    } else if (SdlButton* b = find(sdl.buttons, window)) {
        b->text = text;
        if (b->label != nullptr) SDL_DestroyTexture(b->label);
        b->label = nullptr;
        invalidate(b->parent);
    }
}

void setWindowPos(DisplayHandle window, DisplayHandle insertAfter, int x, int y, int width, int height,
                  uint32_t flags) {
    SdlWindow* w = find(sdl.windows, window);
    if (w == nullptr) return;
    w->outerWidth = width;
    w->outerHeight = height;
    applyClientSize(window, *w);
    // The position is the frame's, as on a desktop whose windows are placed by their outer edge.
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(w->window, &top, &left, nullptr, nullptr) != 0) {
        top = 0;
        left = 0;
    }
    SDL_SetWindowPosition(w->window, x + left, y + top);
    SDL_SetWindowAlwaysOnTop(w->window, insertAfter == hwndTopmost ? SDL_TRUE : SDL_FALSE);
    if ((flags & swpShowWindow) != 0) SDL_ShowWindow(w->window);
}

void setWindowStyle(DisplayHandle window, uint32_t style) {
    if (SdlWindow* w = find(sdl.windows, window)) {
        w->style = style;
        applyClientSize(window, *w);
    }
}

void destroyWindow(DisplayHandle window) {
    if (SdlButton* b = find(sdl.buttons, window)) {
        const DisplayHandle parent = b->parent;
        if (b->label != nullptr) SDL_DestroyTexture(b->label);
        sdl.buttons.erase(window);
        if (sdl.pressedButton == window) sdl.pressedButton = 0;
        if (SdlWindow* p = find(sdl.windows, parent)) applyClientSize(parent, *p);
        return;
    }
    SdlWindow* w = find(sdl.windows, window);
    if (w == nullptr) return;
    dropWindowTextures(*w, window);
    std::erase_if(sdl.buttons, [window](const auto& entry) { return entry.second.parent == window; });
    SDL_DestroyWindow(w->window);
    sdl.windows.erase(window);
    std::erase_if(sdl.posted, [window](const DisplayMessage& m) { return m.window == window; });
}

bool isWindow(DisplayHandle window) {
    return find(sdl.windows, window) != nullptr || find(sdl.buttons, window) != nullptr;
}

void getClientSize(DisplayHandle window, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (SdlWindow* w = find(sdl.windows, window)) SDL_GetWindowSize(w->window, width, height);
}

uint32_t virtualKey(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<uint32_t>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint32_t>('0' + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<uint32_t>(112 + (sym - SDLK_F1));
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<uint32_t>(97 + (key.scancode - SDL_SCANCODE_KP_1));
    }
    switch (sym) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL: case SDLK_RCTRL: return 17;
        case SDLK_LALT: case SDLK_RALT: return 18;
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_PRINTSCREEN: return 44;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_LGUI: return 91;
        case SDLK_RGUI: return 92;
        case SDLK_APPLICATION: return 93;
        case SDLK_KP_0: return 96;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: return 110;
        case SDLK_KP_DIVIDE: return 111;
        case SDLK_NUMLOCKCLEAR: return 144;
        case SDLK_SCROLLLOCK: return 145;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: return 0;
    }
}

uint32_t buttonFlag(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return mkLButton;
        case SDL_BUTTON_RIGHT: return mkRButton;
        case SDL_BUTTON_MIDDLE: return mkMButton;
        default: return 0;
    }
}

intptr_t pointParam(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}

DisplayHandle buttonAt(DisplayHandle window, int x, int y) {
    const SDL_Point point = {x, y};
    for (const auto& [handle, b] : sdl.buttons) {
        if (b.parent == window && SDL_PointInRect(&point, &b.rect)) return handle;
    }
    return 0;
}

// Printable text: one character message per Latin-1 character; others have no single-byte form.
DisplayMessage textMessages(DisplayHandle window, const char* text) {
    std::vector<uint32_t> characters;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0xFF;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) c = c << 6 | (*p & 0x3F);
        if (c < 256) characters.push_back(c);
    }
    if (characters.empty()) return {window, wmNull, 0, 0};
    for (size_t i = 1; i < characters.size(); ++i) sdl.posted.push_back({window, wmChar, characters[i], 1});
    return {window, wmChar, characters[0], 1};
}

DisplayMessage mouseButtonMessage(const SDL_MouseButtonEvent& e, bool down) {
    const DisplayHandle window = handleOfId(e.windowID);
    const uint32_t flag = buttonFlag(e.button);
    sdl.mouseButtons = down ? sdl.mouseButtons | flag : sdl.mouseButtons & ~flag;
    // Inside the selector the buttons take the left button themselves, as push buttons do.
    if (e.button == SDL_BUTTON_LEFT) {
        const DisplayHandle over = buttonAt(window, e.x, e.y);
        if (down && over != 0) {
            sdl.pressedButton = over;
            invalidate(window);
            return {window, wmNull, 0, 0};
        }
        if (!down && sdl.pressedButton != 0) {
            const DisplayHandle pressed = sdl.pressedButton;
            sdl.pressedButton = 0;
            invalidate(window);
            if (over == pressed) return {window, wmCommand, 0, pressed};
            return {window, wmNull, 0, 0};
        }
    }
    uint32_t message = wmNull;
    switch (e.button) {
        case SDL_BUTTON_LEFT: message = down ? wmLButtonDown : wmLButtonUp; break;
        case SDL_BUTTON_RIGHT: message = down ? wmRButtonDown : wmRButtonUp; break;
        case SDL_BUTTON_MIDDLE: message = down ? wmMButtonDown : wmMButtonUp; break;
        default: return {window, wmNull, 0, 0};
    }
    return {window, message, sdl.mouseButtons, pointParam(e.x, e.y)};
}

DisplayMessage translateEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: {
            const DisplayHandle window = handleOfId(e.window.windowID);
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return {window, wmClose, 0, 0};
                case SDL_WINDOWEVENT_EXPOSED: invalidate(window); return {window, wmPaint, 0, 0};
                case SDL_WINDOWEVENT_SIZE_CHANGED: invalidate(window); return {window, wmNull, 0, 0};
                default: return {window, wmNull, 0, 0};
            }
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint32_t key = virtualKey(e.key.keysym);
            const DisplayHandle window = handleOfId(e.key.windowID);
            if (key == 0) return {window, wmNull, 0, 0};
            const intptr_t lParam = 1 | static_cast<intptr_t>(e.key.keysym.scancode & 0xFF) << 16;
            return {window, e.type == SDL_KEYDOWN ? wmKeyDown : wmKeyUp, key, lParam};
        }
        case SDL_TEXTINPUT: return textMessages(handleOfId(e.text.windowID), e.text.text);
        case SDL_MOUSEMOTION: {
            const DisplayHandle window = handleOfId(e.motion.windowID);
            sdl.mouseButtons = 0;
            if ((e.motion.state & SDL_BUTTON_LMASK) != 0) sdl.mouseButtons |= mkLButton;
            if ((e.motion.state & SDL_BUTTON_RMASK) != 0) sdl.mouseButtons |= mkRButton;
            if ((e.motion.state & SDL_BUTTON_MMASK) != 0) sdl.mouseButtons |= mkMButton;
            if (buttonAt(window, e.motion.x, e.motion.y) != 0) return {window, wmNull, 0, 0};
            return {window, wmMouseMove, sdl.mouseButtons, pointParam(e.motion.x, e.motion.y)};
        }
        case SDL_MOUSEBUTTONDOWN: return mouseButtonMessage(e.button, true);
        case SDL_MOUSEBUTTONUP: return mouseButtonMessage(e.button, false);
        default: return {};
    }
}

bool peekMessage(DisplayMessage* message) {
    if (!sdl.posted.empty()) {
        *message = sdl.posted.front();
        sdl.posted.pop_front();
        return true;
    }
    SDL_Event event;
    if (SDL_PollEvent(&event) != 0) {
        *message = translateEvent(event);
        return true;
    }
    // As on a desktop, a window that needs painting is told so once nothing else is waiting.
    for (auto& [handle, w] : sdl.windows) {
        if (w.needsPaint && (SDL_GetWindowFlags(w.window) & SDL_WINDOW_SHOWN) != 0) {
            *message = {handle, wmPaint, 0, 0};
            return true;
        }
    }
    return false;
}

void translateMessage(const DisplayMessage& message) {
    if (message.message != wmKeyDown) return;
    switch (message.wParam) {
        case 8: case 9: case 13: case 27:
            sdl.posted.push_front({message.window, wmChar, message.wParam, message.lParam});
            break;
        default: break;
    }
}

intptr_t defWindowProc(DisplayHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == wmPaint) {
        if (SdlWindow* w = find(sdl.windows, window)) paint(window, *w);
    }
    return 0;
}

DisplayHandle setCursor(DisplayHandle cursor) {
    const DisplayHandle before = sdl.cursorShown ? 1 : 0;
    sdl.cursorShown = cursor != 0;
    SDL_ShowCursor(sdl.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    return before;
}

void messageBox(const char* text, const char* caption) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

DisplayHandle createMemoryContext(DisplayHandle) {
    const DisplayHandle handle = sdl.nextHandle++;
    sdl.contexts[handle] = 0;
    return handle;
}

// Only the frame format the layer uses: 32-bit top-down rows with 8:8:8 masks.
DisplayHandle createDibSection(DisplayHandle memoryContext, const BitmapInfo& info, void** bits) {
    *bits = nullptr;
    const bool frameFormat = info.bitCount == 32 && info.width > 0 && info.height < 0 &&
                             info.compression == biBitFields && info.masks[0] == 0xFF0000 &&
                             info.masks[1] == 0xFF00 && info.masks[2] == 0xFF;
    if (find(sdl.contexts, memoryContext) == nullptr || !frameFormat) return 0;
    const DisplayHandle handle = sdl.nextHandle++;
    SdlBitmap& b = sdl.bitmaps[handle];
    b.width = info.width;
    b.height = -info.height;
    b.pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(b.width) * static_cast<size_t>(b.height)]);
    if (b.pixels == nullptr) {
        sdl.bitmaps.erase(handle);
        return 0;
    }
    *bits = b.pixels.get();
    return handle;
}

void selectObject(DisplayHandle memoryContext, DisplayHandle bitmap) {
    if (DisplayHandle* selected = find(sdl.contexts, memoryContext)) *selected = bitmap;
}

void blitToWindow(DisplayHandle window, DisplayHandle memoryContext, int width, int height) {
    SdlWindow* w = find(sdl.windows, window);
    DisplayHandle* selected = find(sdl.contexts, memoryContext);
    SdlBitmap* b = selected != nullptr ? find(sdl.bitmaps, *selected) : nullptr;
    if (w == nullptr || b == nullptr || rendererOf(*w) == nullptr) return;
    width = std::min(width, b->width);
    height = std::min(height, b->height);
    if (width <= 0 || height <= 0) return;
    if (w->frame == nullptr || w->frameWidth != width || w->frameHeight != height) {
        if (w->frame != nullptr) SDL_DestroyTexture(w->frame);
        w->frame = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
        w->frameWidth = width;
        w->frameHeight = height;
        if (w->frame == nullptr) return;
    }
    const SDL_Rect area = {0, 0, width, height};
    SDL_UpdateTexture(w->frame, &area, b->pixels.get(), b->width * 4);
    paint(window, *w);
}

void sleepFor(uint32_t milliseconds) { SDL_Delay(milliseconds); }

uint32_t clockTime() { return SDL_GetTicks(); }

uint32_t createDisplay(DisplayHandle* display) {
    *display = 0;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return ddErrGeneric;
    SdlDisplay d;
    for (const auto& size : modeSizes) {
        if (size[0] > desktop.w || size[1] > desktop.h) continue;
        for (uint32_t bits : {16u, 32u}) {
            d.modes.push_back({static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1]), bits});
        }
    }
    *display = sdl.nextHandle++;
    sdl.displays[*display] = d;
    return ddOk;
}

bool enumDisplayModes(DisplayHandle display, int index, DisplayModeDesc* mode) {
    const SdlDisplay* d = find(sdl.displays, display);
    if (d == nullptr || index < 0 || index >= static_cast<int>(d->modes.size())) return false;
    *mode = d->modes[static_cast<size_t>(index)];
    return true;
}

void setCooperativeLevel(DisplayHandle display, DisplayHandle window, uint32_t flags) {
    SdlDisplay* d = find(sdl.displays, display);
    SdlWindow* w = find(sdl.windows, window);
    if (d == nullptr || w == nullptr) return;
    d->window = window;
    if ((flags & (ddsclFullscreen | ddsclExclusive)) != 0) {
        SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        w->needsPaint = true;
    }
}

void setDisplayMode(DisplayHandle display, int width, int height, int bitsPerPixel) {
    SdlDisplay* d = find(sdl.displays, display);
    if (d == nullptr) return;
    for (const DisplayModeDesc& m : d->modes) {
        if (static_cast<int>(m.width) == width && static_cast<int>(m.height) == height &&
            static_cast<int>(m.rgbBitCount) == bitsPerPixel) {
            d->mode = m;
        }
    }
}

void waitForVerticalBlank(DisplayHandle, uint32_t) {}

bool makeTexture(SdlSurface& s) {
    SdlWindow* w = find(sdl.windows, s.window);
    if (w == nullptr || rendererOf(*w) == nullptr) return false;
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    const uint32_t format = s.mode.rgbBitCount == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
    s.texture = SDL_CreateTexture(w->renderer, format, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(s.mode.width),
                                  static_cast<int>(s.mode.height));
    return s.texture != nullptr;
}

uint32_t createSurface(DisplayHandle display, const SurfaceDesc& request, DisplayHandle* surface) {
    *surface = 0;
    const SdlDisplay* d = find(sdl.displays, display);
    if (d == nullptr || d->mode.width == 0 || (request.caps & ddscapsPrimarySurface) == 0) return ddErrGeneric;
    SdlSurface s;
    s.window = d->window;
    s.mode = d->mode;
    if (!makeTexture(s)) return ddErrGeneric;
    const DisplayHandle handle = sdl.nextHandle++;
    sdl.surfaces[handle] = s;
    sdl.windows[s.window].surface = handle;
    *surface = handle;
    return ddOk;
}

uint32_t lockSurface(DisplayHandle surface, SurfaceDesc* desc) {
    SdlSurface* s = find(sdl.surfaces, surface);
    if (s == nullptr || s->texture == nullptr || s->locked) return ddErrGeneric;
    if (s->lost) return ddErrSurfaceLost;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s->texture, nullptr, &pixels, &pitch) != 0) return ddErrGeneric;
    s->locked = true;
    int bits = 0;
    uint32_t alpha = 0;
    SDL_PixelFormatEnumToMasks(s->mode.rgbBitCount == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888, &bits,
                               &desc->redMask, &desc->greenMask, &desc->blueMask, &alpha);
    desc->width = s->mode.width;
    desc->height = s->mode.height;
    desc->pitch = pitch;
    desc->surface = pixels;
    desc->rgbBitCount = s->mode.rgbBitCount;
    return ddOk;
}

uint32_t restoreSurface(DisplayHandle surface) {
    SdlSurface* s = find(sdl.surfaces, surface);
    if (s == nullptr) return ddErrGeneric;
    s->locked = false;
    if (!makeTexture(*s)) return ddErrGeneric;
    s->lost = false;
    return ddOk;
}

void unlockSurface(DisplayHandle surface) {
    SdlSurface* s = find(sdl.surfaces, surface);
    if (s == nullptr || !s->locked) return;
    s->locked = false;
    if (s->texture == nullptr) return;
    SDL_UnlockTexture(s->texture);
    if (SdlWindow* w = find(sdl.windows, s->window)) paint(s->window, *w);
}

void releaseSurface(DisplayHandle surface) {
    SdlSurface* s = find(sdl.surfaces, surface);
    if (s == nullptr) return;
    if (s->texture != nullptr) SDL_DestroyTexture(s->texture);
    if (SdlWindow* w = find(sdl.windows, s->window); w != nullptr && w->surface == surface) w->surface = 0;
    sdl.surfaces.erase(surface);
}

const DisplayServices sdlServices = {
    .name = "sdl",
    .start = start,
    .getModuleHandle = getModuleHandle,
    .registerClass = registerClass,
    .createWindow = createWindow,
    .showWindow = showWindow,
    .setForegroundWindow = setForegroundWindow,
    .updateWindow = updateWindow,
    .setWindowText = setWindowText,
    .setWindowPos = setWindowPos,
    .setWindowStyle = setWindowStyle,
    .destroyWindow = destroyWindow,
    .isWindow = isWindow,
    .getClientSize = getClientSize,
    .peekMessage = peekMessage,
    .translateMessage = translateMessage,
    .defWindowProc = defWindowProc,
    .setCursor = setCursor,
    .messageBox = messageBox,
    .createMemoryContext = createMemoryContext,
    .createDibSection = createDibSection,
    .selectObject = selectObject,
    .blitToWindow = blitToWindow,
    .sleep = sleepFor,
    .getTime = clockTime,
    .createDisplay = createDisplay,
    .enumDisplayModes = enumDisplayModes,
    .setCooperativeLevel = setCooperativeLevel,
    .setDisplayMode = setDisplayMode,
    .waitForVerticalBlank = waitForVerticalBlank,
    .createSurface = createSurface,
    .lockSurface = lockSurface,
    .restoreSurface = restoreSurface,
    .unlockSurface = unlockSurface,
    .releaseSurface = releaseSurface,
};

}  // namespace

const DisplayServices& sdlDisplayServices() { return sdlServices; }
