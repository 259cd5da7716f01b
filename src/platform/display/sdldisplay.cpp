// The display on SDL2: one window, centred on the screen, that is first the selector (two push
// buttons drawn by us, their labels in our own letters, labelfont.h) and then the show's screen. The
// window path uploads each frame to a texture; fullscreen is a fullscreen-desktop window whose
// surface is a streaming texture in the mode's format. Either is drawn as large as the output
// allows with its aspect kept, centred in black, scaled as the request says (picturelayout.h).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "display.h"
#include "labelfont.h"
#include "picturelayout.h"
#include "sdlhost.h"

namespace {

constexpr const char* windowClass = "ombix";

// The selector: two buttons side by side filling its client area.
constexpr int buttonWidth = 300;
constexpr int buttonHeight = 20;
constexpr const char* buttonTexts[2] = {"Fullscreen mode", "Windowed mode"};
constexpr DisplayChoice buttonChoices[2] = {DisplayChoice::fullscreen, DisplayChoice::windowed};

// The system colours of a classic desktop, the selector's look.
constexpr uint32_t menuColour = 0xD4D0C8;
constexpr uint32_t highlightColour = 0xFFFFFF;
constexpr uint32_t shadowColour = 0x808080;
constexpr uint32_t darkShadowColour = 0x404040;
constexpr uint32_t frameColour = 0x000000;

enum class Showing { nothing, selector, window, fullscreen };

struct SdlState {
    bool started = false;
    std::string error;
    std::string caption;  // the last one set, also before there is a window to show it
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Showing showing = Showing::nothing;
    int defaultButton = 0;
    int focusButton = 0;  // the button the keyboard is on
    int pressedButton = -1;  // held down with the left button
    SDL_Texture* frame = nullptr;  // the window path's last frame
    int frameWidth = 0;
    int frameHeight = 0;
    SDL_Texture* surface = nullptr;  // the fullscreen surface
    PictureScale scale = PictureScale::sharp;
    SDL_Texture* enlarged = nullptr;  // sharp scaling's whole multiple of the picture
    int enlargedWidth = 0;
    int enlargedHeight = 0;
    ScreenMode mode;
    bool surfaceLocked = false;
    bool surfaceLost = false;
    std::deque<DisplayEvent> pending;  // events one SDL event made beyond the first
};

SdlState sdl;

void setColour(uint32_t rgb) {
    SDL_SetRenderDrawColor(sdl.renderer, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb), 255);
}

void fill(int x, int y, int w, int h, uint32_t rgb) {
    setColour(rgb);
    const SDL_Rect r = {x, y, w, h};
    SDL_RenderFillRect(sdl.renderer, &r);
}

SDL_Rect buttonRect(int button) { return {button * buttonWidth, 0, buttonWidth, buttonHeight}; }

// The keyboard focus: a dotted rectangle just inside the button's edges, every other pixel dark.
void drawFocus(const SDL_Rect& button) {
    const int left = button.x + 3;
    const int top = button.y + 3;
    const int right = button.x + button.w - 4;
    const int bottom = button.y + button.h - 4;
    setColour(frameColour);
    for (int x = left; x <= right; x += 2) {
        SDL_RenderDrawPoint(sdl.renderer, x, top);
        SDL_RenderDrawPoint(sdl.renderer, x, bottom);
    }
    for (int y = top; y <= bottom; y += 2) {
        SDL_RenderDrawPoint(sdl.renderer, left, y);
        SDL_RenderDrawPoint(sdl.renderer, right, y);
    }
}

void drawButton(int button) {
    const SDL_Rect r = buttonRect(button);
    const bool pressed = button == sdl.pressedButton;
    int x = r.x;
    int y = r.y;
    int w = r.w;
    int h = r.h;
    if (button == sdl.defaultButton) {
        fill(x, y, w, h, frameColour);
        ++x;
        ++y;
        w -= 2;
        h -= 2;
    }
    if (pressed) {
        fill(x, y, w, h, shadowColour);
        fill(x + 1, y + 1, w - 2, h - 2, menuColour);
    } else {
        fill(x, y, w, h, darkShadowColour);
        fill(x, y, w - 1, h - 1, highlightColour);
        fill(x + 1, y + 1, w - 2, h - 2, shadowColour);
        fill(x + 1, y + 1, w - 3, h - 3, menuColour);
    }
    if (button == sdl.focusButton) drawFocus(r);
    std::vector<LabelDot> dots;
    int width = 0;
    if (!setLabel(buttonTexts[button], &dots, &width)) return;
    const int shift = pressed ? 1 : 0;
    const int left = r.x + (r.w - width) / 2 + shift;
    const int top = r.y + (r.h - labelHeight) / 2 + shift;
    std::vector<SDL_Point> points;
    points.reserve(dots.size());
    for (const LabelDot& dot : dots) points.push_back({left + dot.x, top + dot.y});
    setColour(frameColour);
    SDL_RenderDrawPoints(sdl.renderer, points.data(), static_cast<int>(points.size()));
}

void destroyTexture(SDL_Texture*& texture) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = nullptr;
}

// Sharp scaling's first step: the picture enlarged `whole` times with its pixels copied, drawn by
// the renderer into a texture of its own. False when the renderer cannot draw into one.
bool enlarge(SDL_Texture* picture, int width, int height, int whole) {
    const int w = width * whole;
    const int h = height * whole;
    if (sdl.enlarged == nullptr || sdl.enlargedWidth != w || sdl.enlargedHeight != h) {
        destroyTexture(sdl.enlarged);
        sdl.enlargedWidth = w;
        sdl.enlargedHeight = h;
        if (SDL_RenderTargetSupported(sdl.renderer) == SDL_FALSE) return false;
        sdl.enlarged = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (sdl.enlarged == nullptr) return false;
        SDL_SetTextureBlendMode(sdl.enlarged, SDL_BLENDMODE_NONE);
    }
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(sdl.renderer, sdl.enlarged) != 0) return false;
    SDL_RenderCopy(sdl.renderer, picture, nullptr, nullptr);
    SDL_SetRenderTarget(sdl.renderer, nullptr);
    return true;
}

void paint() {
    if (sdl.renderer == nullptr) return;
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(sdl.renderer, &ow, &oh);
    SDL_Texture* picture = nullptr;
    int width = 0;
    int height = 0;
    if (sdl.showing == Showing::window && sdl.frame != nullptr) {
        picture = sdl.frame;
        width = sdl.frameWidth;
        height = sdl.frameHeight;
    } else if (sdl.showing == Showing::fullscreen && sdl.surface != nullptr && !sdl.surfaceLocked) {
        picture = sdl.surface;
        width = sdl.mode.width;
        height = sdl.mode.height;
    }
    // The enlargement is drawn before the window is cleared: drawing into a texture may not keep
    // what was drawn in the window.
    PictureLayout layout;
    if (picture != nullptr && ow > 0 && oh > 0) {
        layout = layoutPicture(sdl.scale, ow, oh, width, height);
        if (layout.prescale > 1 && enlarge(picture, width, height, layout.prescale)) picture = sdl.enlarged;
        SDL_SetTextureScaleMode(picture, layout.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    setColour(sdl.showing == Showing::selector ? menuColour : 0);
    SDL_RenderClear(sdl.renderer);
    if (sdl.showing == Showing::selector) {
        drawButton(0);
        drawButton(1);
    } else if (picture != nullptr && ow > 0 && oh > 0) {
        const SDL_Rect to = {layout.x, layout.y, layout.width, layout.height};
        SDL_RenderCopy(sdl.renderer, picture, nullptr, &to);
    }
    SDL_RenderPresent(sdl.renderer);
}

void dropTextures() {
    destroyTexture(sdl.frame);
    destroyTexture(sdl.surface);
    destroyTexture(sdl.enlarged);
    sdl.surfaceLocked = false;
}

// A reset of the renderer's targets loses the fullscreen surface; a reset of the device loses every
// texture and the renderer with them.
int watchResets(void*, SDL_Event* event) {
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) sdl.surfaceLost = true;
    return 1;
}

void shutdown() { SDL_Quit(); }

// With no mode switched, fullscreen can be had in every wanted mode that fits the desktop, at 16 and
// 32 bits (the surface's texture converts).
void listModes(const ScreenMode* wanted, int wantedCount, DisplayInfo* info) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        info->fullscreen = false;
        return;
    }
    for (int i = 0; i < wantedCount && info->modeCount < maxScreenModes; ++i) {
        const ScreenMode& m = wanted[i];
        if (m.width <= desktop.w && m.height <= desktop.h && (m.bitsPerPixel == 16 || m.bitsPerPixel == 32)) {
            info->modes[info->modeCount++] = m;
        }
    }
}

const char* start(const ScreenMode* wanted, int wantedCount, DisplayInfo* info) {
    *info = DisplayInfo{};
    if (!sdl.started) {
        // SDL would turn SIGINT and SIGTERM into a quit event that the show never reads; the default
        // actions let Ctrl-C and kill end the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        nameWindowClass(windowClass);
        std::string servers;
        if (!pickVideoDrivers(&servers)) {
            sdl.error = servers.empty() ? "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set"
                                        : "no display found: " + servers;
            return sdl.error.c_str();
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            const std::string reason = SDL_GetError();
            // SDL says "x11 not available" when no X server answers: plain words name the server.
            const char* asked = SDL_getenv("SDL_VIDEODRIVER");
            if ((asked == nullptr || asked[0] == '\0') && reason.find(" not available") != std::string::npos) {
                sdl.error = "no display server answers at " + servers;
            } else {
                sdl.error = servers + " (SDL says: " + (reason.empty() ? "no video device" : reason) + ")";
            }
            SDL_Quit();
            return sdl.error.c_str();
        }
        SDL_AddEventWatch(watchResets, nullptr);
        SDL_StartTextInput();
        std::atexit(shutdown);
        sdl.started = true;
    }
    listModes(wanted, wantedCount, info);
    return nullptr;
}

bool ensureWindow(const char* caption) {
    if (sdl.window == nullptr) {
        sdl.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 2 * buttonWidth,
                                      buttonHeight, SDL_WINDOW_HIDDEN);
        if (sdl.window == nullptr) return false;
    }
    if (sdl.renderer == nullptr) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    return sdl.renderer != nullptr;
}

// The selector and the show's window in the middle of the screen they are on.
void placeInTheMiddle() { SDL_SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED); }

int buttonOf(DisplayChoice choice) { return choice == DisplayChoice::fullscreen ? 0 : 1; }

void openSelector(const char* caption, DisplayChoice defaultChoice) {
    if (!ensureWindow(caption)) return;
    sdl.showing = Showing::selector;
    sdl.defaultButton = buttonOf(defaultChoice);
    sdl.focusButton = sdl.defaultButton;
    sdl.pressedButton = -1;
    sdl.caption = caption;
    SDL_SetWindowTitle(sdl.window, caption);
    SDL_SetWindowResizable(sdl.window, SDL_FALSE);
    SDL_SetWindowSize(sdl.window, 2 * buttonWidth, buttonHeight);
    placeInTheMiddle();
    SDL_ShowWindow(sdl.window);
    SDL_RaiseWindow(sdl.window);
    paint();
}

void focusSelector(DisplayChoice focus) {
    sdl.focusButton = buttonOf(focus);
    if (sdl.showing == Showing::selector) paint();
}

void setCaption(const char* text) {
    sdl.caption = text;
    if (sdl.window != nullptr) SDL_SetWindowTitle(sdl.window, text);
}

uint32_t pixelFormatOf(int32_t bitsPerPixel) {
    return bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
}

bool openFullscreen(const ScreenMode& mode, ScreenFormat* format) {
    if (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32) return false;
    if (sdl.showing != Showing::fullscreen &&
        SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        return false;
    }
    // Without the selector before it (--fullscreen) the window was never shown.
    SDL_ShowWindow(sdl.window);
    SDL_RaiseWindow(sdl.window);
    sdl.showing = Showing::fullscreen;
    destroyTexture(sdl.surface);
    sdl.surfaceLocked = false;
    sdl.surfaceLost = false;
    sdl.surface = SDL_CreateTexture(sdl.renderer, pixelFormatOf(mode.bitsPerPixel), SDL_TEXTUREACCESS_STREAMING,
                                    mode.width, mode.height);
    if (sdl.surface == nullptr) return false;
    sdl.mode = mode;
    int bits = 0;
    uint32_t alpha = 0;
    SDL_PixelFormatEnumToMasks(pixelFormatOf(mode.bitsPerPixel), &bits, &format->redMask, &format->greenMask,
                               &format->blueMask, &alpha);
    return true;
}

void openWindow(const ScreenMode& mode) {
    if (sdl.showing == Showing::fullscreen) SDL_SetWindowFullscreen(sdl.window, 0);
    destroyTexture(sdl.surface);
    sdl.showing = Showing::window;
    SDL_SetWindowBordered(sdl.window, SDL_TRUE);
    SDL_SetWindowSize(sdl.window, mode.width, mode.height);
    SDL_SetWindowResizable(sdl.window, SDL_TRUE);
    placeInTheMiddle();
    SDL_ShowWindow(sdl.window);
}

bool openScreen(const ScreenRequest& request, ScreenFormat* format) {
    // A device reset took the renderer's textures; the renderer itself is made anew.
    if (sdl.surfaceLost && sdl.renderer != nullptr) {
        dropTextures();
        SDL_DestroyRenderer(sdl.renderer);
        sdl.renderer = nullptr;
    }
    if (!ensureWindow(sdl.caption.c_str())) return false;
    sdl.scale = request.scale;
    if (request.fullscreen) {
        if (!openFullscreen(request.mode, format)) return false;
    } else {
        openWindow(request.mode);
        *format = ScreenFormat{};
    }
    sdl.pressedButton = -1;
    SDL_ShowCursor(SDL_DISABLE);
    paint();
    return true;
}

LockResult lockScreen(ScreenLock* lock) {
    if (sdl.showing != Showing::fullscreen || sdl.surface == nullptr || sdl.surfaceLocked) return LockResult::refused;
    if (sdl.surfaceLost) return LockResult::lost;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl.surface, nullptr, &pixels, &pitch) != 0) return LockResult::refused;
    sdl.surfaceLocked = true;
    *lock = ScreenLock{pixels, pitch, sdl.mode.width, sdl.mode.height, sdl.mode.bitsPerPixel};
    return LockResult::locked;
}

void unlockScreen() {
    if (!sdl.surfaceLocked) return;
    sdl.surfaceLocked = false;
    SDL_UnlockTexture(sdl.surface);
    paint();
}

void presentFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    if (sdl.showing != Showing::window || sdl.renderer == nullptr || width <= 0 || height <= 0) return;
    if (sdl.frame == nullptr || sdl.frameWidth != width || sdl.frameHeight != height) {
        destroyTexture(sdl.frame);
        sdl.frame = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                      height);
        sdl.frameWidth = width;
        sdl.frameHeight = height;
        if (sdl.frame == nullptr) return;
    }
    SDL_UpdateTexture(sdl.frame, nullptr, pixels, width * 4);
    paint();
}

// SDL's keys with their codes; the letters, digits, F-keys and the keypad's digits go by range.
struct KeyName {
    SDL_Keycode sym;
    int32_t key;
};

constexpr KeyName keyNames[] = {
    {SDLK_BACKSPACE, keyBackspace},     {SDLK_TAB, keyTab},
    {SDLK_RETURN, keyReturn},           {SDLK_KP_ENTER, keyReturn},
    {SDLK_LSHIFT, keyShift},            {SDLK_RSHIFT, keyShift},
    {SDLK_LCTRL, keyControl},           {SDLK_RCTRL, keyControl},
    {SDLK_LALT, keyAlt},                {SDLK_RALT, keyAlt},
    {SDLK_PAUSE, keyPause},             {SDLK_CAPSLOCK, keyCapsLock},
    {SDLK_ESCAPE, keyEscape},           {SDLK_SPACE, keySpace},
    {SDLK_PAGEUP, keyPageUp},           {SDLK_PAGEDOWN, keyPageDown},
    {SDLK_END, keyEnd},                 {SDLK_HOME, keyHome},
    {SDLK_LEFT, keyLeft},               {SDLK_UP, keyUp},
    {SDLK_RIGHT, keyRight},             {SDLK_DOWN, keyDown},
    {SDLK_PRINTSCREEN, keyPrintScreen}, {SDLK_INSERT, keyInsert},
    {SDLK_DELETE, keyDelete},           {SDLK_LGUI, keyLeftSystem},
    {SDLK_RGUI, keyRightSystem},        {SDLK_APPLICATION, keyMenu},
    {SDLK_KP_0, keyNumpad0},            {SDLK_KP_MULTIPLY, keyNumpadMultiply},
    {SDLK_KP_PLUS, keyNumpadAdd},       {SDLK_KP_MINUS, keyNumpadSubtract},
    {SDLK_KP_PERIOD, keyNumpadDecimal}, {SDLK_KP_DIVIDE, keyNumpadDivide},
    {SDLK_NUMLOCKCLEAR, keyNumLock},    {SDLK_SCROLLLOCK, keyScrollLock},
    {SDLK_SEMICOLON, keySemicolon},     {SDLK_EQUALS, keyEquals},
    {SDLK_COMMA, keyComma},             {SDLK_MINUS, keyMinus},
    {SDLK_PERIOD, keyPeriod},           {SDLK_SLASH, keySlash},
    {SDLK_BACKQUOTE, keyBackquote},     {SDLK_LEFTBRACKET, keyLeftBracket},
    {SDLK_BACKSLASH, keyBackslash},     {SDLK_RIGHTBRACKET, keyRightBracket},
    {SDLK_QUOTE, keyQuote},
};

int32_t keyCode(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) return keyA + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return key0 + (sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return keyF1 + (sym - SDLK_F1);
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9) {
        return keyNumpad0 + 1 + (key.scancode - SDL_SCANCODE_KP_1);
    }
    for (const KeyName& name : keyNames) {
        if (name.sym == sym) return name.key;
    }
    return 0;
}

uint32_t modifiersOf(uint16_t mod) {
    return ((mod & KMOD_SHIFT) != 0 ? modifierShift : 0) | ((mod & KMOD_CTRL) != 0 ? modifierControl : 0) |
           ((mod & KMOD_ALT) != 0 ? modifierAlt : 0);
}

DisplayEvent eventOf(DisplayEventType type) {
    DisplayEvent e;
    e.type = type;
    return e;
}

void queueCharacter(int32_t character) {
    DisplayEvent e = eventOf(DisplayEventType::character);
    e.character = character;
    sdl.pending.push_back(e);
}

// Printable text: one character per Latin-1 character; others have no single-byte form.
void queueText(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0xFF;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) c = c << 6 | (*p & 0x3F);
        if (c < 256) queueCharacter(static_cast<int32_t>(c));
    }
}

int32_t buttonsOf(uint32_t state) {
    return ((state & SDL_BUTTON_LMASK) != 0 ? mouseLeft : 0) | ((state & SDL_BUTTON_RMASK) != 0 ? mouseRight : 0) |
           ((state & SDL_BUTTON_MMASK) != 0 ? mouseMiddle : 0);
}

// Moves with the same buttons held make one event: only the last position counts, and the show
// takes a couple of events a frame while a mouse reports hundreds a second.
void queueMouse(int x, int y) {
    DisplayEvent e = eventOf(DisplayEventType::mouse);
    e.x = x;
    e.y = y;
    SDL_GetWindowSize(sdl.window, &e.clientWidth, &e.clientHeight);
    e.buttons = buttonsOf(SDL_GetMouseState(nullptr, nullptr));
    if (!sdl.pending.empty() && sdl.pending.back().type == DisplayEventType::mouse &&
        sdl.pending.back().buttons == e.buttons) {
        sdl.pending.back() = e;
        return;
    }
    sdl.pending.push_back(e);
}

int buttonAt(int x, int y) {
    const SDL_Point point = {x, y};
    for (int button = 0; button < 2; ++button) {
        const SDL_Rect r = buttonRect(button);
        if (SDL_PointInRect(&point, &r)) return button;
    }
    return -1;
}

// The selector's buttons take the left button as push buttons do: chosen when it is let go over the
// button it went down on.
void selectorClick(const SDL_MouseButtonEvent& e, bool down) {
    if (e.button != SDL_BUTTON_LEFT) return;
    const int over = buttonAt(e.x, e.y);
    if (down) {
        sdl.pressedButton = over;
    } else {
        if (sdl.pressedButton != -1 && over == sdl.pressedButton) {
            DisplayEvent chosen = eventOf(DisplayEventType::choice);
            chosen.choice = buttonChoices[over];
            sdl.pending.push_back(chosen);
        }
        sdl.pressedButton = -1;
    }
    paint();
}

// Turns one SDL event into the events it makes, if any.
void translate(const SDL_Event& e) {
    const bool ours = sdl.window != nullptr;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (!ours || e.window.windowID != SDL_GetWindowID(sdl.window)) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: sdl.pending.push_back(eventOf(DisplayEventType::close)); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: sdl.pending.push_back(eventOf(DisplayEventType::hidden)); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: sdl.pending.push_back(eventOf(DisplayEventType::shown)); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: paint(); break;
                default: break;
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int32_t key = keyCode(e.key.keysym);
            if (key == 0) return;
            DisplayEvent k = eventOf(e.type == SDL_KEYDOWN ? DisplayEventType::keyDown : DisplayEventType::keyUp);
            k.key = key;
            k.modifiers = modifiersOf(e.key.keysym.mod);
            k.repeat = e.key.repeat != 0;
            sdl.pending.push_back(k);
            if (e.type == SDL_KEYDOWN && (e.key.keysym.mod & KMOD_ALT) == 0 && controlCharacterOf(key) != 0) {
                queueCharacter(controlCharacterOf(key));
            }
            return;
        }
        case SDL_TEXTINPUT: queueText(e.text.text); return;
        case SDL_MOUSEMOTION:
            if (sdl.showing != Showing::selector) queueMouse(e.motion.x, e.motion.y);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (sdl.showing == Showing::selector) {
                selectorClick(e.button, e.type == SDL_MOUSEBUTTONDOWN);
            } else {
                queueMouse(e.button.x, e.button.y);
            }
            return;
        default: return;
    }
}

// Everything SDL has is translated at once, so that moves are merged and a close is seen at the
// next look whatever came before it.
bool pollEvent(DisplayEvent* event) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) translate(e);
    if (sdl.pending.empty()) return false;
    auto next = std::find_if(sdl.pending.begin(), sdl.pending.end(),
                             [](const DisplayEvent& p) { return p.type == DisplayEventType::close; });
    if (next == sdl.pending.end()) next = sdl.pending.begin();
    *event = *next;
    sdl.pending.erase(next);
    return true;
}

// Vsync only where the display names its refresh rate, and only once presents were seen to wait
// for it: a virtual server or a software renderer may take the request and never wait.
int32_t setVsync(bool on) {
    if (sdl.renderer == nullptr || sdl.window == nullptr) return 0;
    SDL_DisplayMode mode;
    const int screen = SDL_GetWindowDisplayIndex(sdl.window);
    const bool known = screen >= 0 && SDL_GetCurrentDisplayMode(screen, &mode) == 0 && mode.refresh_rate > 0;
    if (!on || !known || SDL_RenderSetVSync(sdl.renderer, 1) != 0) {
        SDL_RenderSetVSync(sdl.renderer, 0);
        return 0;
    }
    constexpr int probes = 8;
    paint();
    const uint64_t first = monotonicMicroseconds();
    for (int i = 1; i < probes; ++i) paint();
    const uint64_t waited = monotonicMicroseconds() - first;
    // Seven refresh periods would take 7,000,000 / rate microseconds; seventy per cent of that is
    // more than any present that does not wait.
    if (waited * static_cast<uint64_t>(mode.refresh_rate) * 10 < (probes - 1) * 1000000u * 7u) {
        SDL_RenderSetVSync(sdl.renderer, 0);
        return 0;
    }
    return mode.refresh_rate;
}

void messageBox(const char* text, const char* caption) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

void close() {
    dropTextures();
    if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    sdl.showing = Showing::nothing;
    sdl.pending.clear();
    if (sdl.started) SDL_ShowCursor(SDL_ENABLE);
}

const Display sdlTable = {
    .name = "sdl",
    .start = start,
    .openSelector = openSelector,
    .focusSelector = focusSelector,
    .setCaption = setCaption,
    .openScreen = openScreen,
    .lockScreen = lockScreen,
    .unlockScreen = unlockScreen,
    .presentFrame = presentFrame,
    .setVsync = setVsync,
    .pollEvent = pollEvent,
    .now = monotonicMicroseconds,
    .sleepUntil = sleepUntilMicroseconds,
    .messageBox = messageBox,
    .close = close,
};

}  // namespace

const Display& sdlDisplay() { return sdlTable; }
