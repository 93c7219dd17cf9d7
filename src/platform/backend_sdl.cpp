// The SDL2 backend: one resizable window showing the visible page through
// a streaming texture, scaled to fit with black bars and never waiting for
// vertical sync; keys by PC set-1 scan code, typed keys as Latin-1 bytes,
// the mouse mapped back to the 1280 x 819 picture, the clipboard and the
// clock. Key and button events go to the shared input state, which
// latches short taps and clicks. This is the only file of the program that
// includes SDL.
#include "platform/platform.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/input.h"

namespace kelp {

namespace {

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
int gWidth = kScreenWidth, gHeight = kScreenHeight;  // picture size, pixels
bool gClosed = false;              // the user closed the window
int gWheel = 0;                    // running wheel count, +1 per notch up
uint64_t gClockStart = 0;          // performance counter at the start

// One SDL scancode and its PC set-1 scan code.
struct KeyCode {
  SDL_Scancode sdl;
  uint8_t set1;
};

const KeyCode kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_HOME, 71},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_UP, 72}, {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_PAGEUP, 73}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_LEFT, 75}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_RIGHT, 77}, {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_END, 79}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_DOWN, 80},
    {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_INSERT, 82}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_DELETE, 83},
    {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 28}, {SDL_SCANCODE_RCTRL, 29}, {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_RALT, 56},
};

// Names the display the window was looked for on, from the environment.
std::string displayLookedFor() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string text;
  if (x11 != nullptr && *x11 != '\0') text = std::string("DISPLAY=") + x11;
  if (wayland != nullptr && *wayland != '\0') text += (text.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  return text.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : "looked for " + text;
}

// Returns the set-1 scan code of an SDL scancode, or 0 when it has none.
int set1Of(SDL_Scancode sdl) {
  for (const KeyCode& k : kKeyTable)
    if (k.sdl == sdl) return k.set1;
  return 0;
}

// Returns the text a key without a character types, or "" for none.
std::string textOfKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_BACKSPACE: return "\b";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_TAB: return "\t";
    case SDLK_ESCAPE: return "\x1B";
    default: break;
  }
  const bool ctrl = (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT);
  if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) return std::string(1, char(key.sym - SDLK_a + 1));
  switch (key.scancode) {
    case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_F1: case SDL_SCANCODE_F2:
    case SDL_SCANCODE_F3: case SDL_SCANCODE_F4: case SDL_SCANCODE_F5: case SDL_SCANCODE_F6:
    case SDL_SCANCODE_F7: case SDL_SCANCODE_F8: case SDL_SCANCODE_F9: case SDL_SCANCODE_F10:
    case SDL_SCANCODE_F11: case SDL_SCANCODE_F12:
      return std::string{char(0xFF), char(set1Of(key.scancode))};
    default: return "";
  }
}

// Converts UTF-8 text to Latin-1, dropping characters beyond U+00FF.
std::string latin1OfUtf8(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    uint32_t cp = *p++;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= 0x3F >> extra;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*p++ & 0x3F);
    if (extra == 0 && cp <= 0xFF) out.push_back(char(cp));
  }
  return out;
}

// Converts Latin-1 text to UTF-8.
std::string utf8OfLatin1(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Returns the rectangle of the window's drawable area the picture fills.
SDL_Rect pictureRect(int outWidth, int outHeight) {
  SDL_Rect r{0, 0, outWidth, outHeight};
  if (int64_t(outWidth) * gHeight > int64_t(outHeight) * gWidth) {
    r.w = int(int64_t(outHeight) * gWidth / gHeight);
    r.x = (outWidth - r.w) / 2;
  } else {
    r.h = int(int64_t(outWidth) * gHeight / gWidth);
    r.y = (outHeight - r.h) / 2;
  }
  return r;
}

// Shows the texture scaled into the window with black bars.
void showTexture() {
  if (gRenderer == nullptr || gTexture == nullptr) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(gRenderer, &w, &h);
  const SDL_Rect dst = pictureRect(w, h);
  SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);
  SDL_RenderClear(gRenderer);
  SDL_RenderCopy(gRenderer, gTexture, nullptr, &dst);
  SDL_RenderPresent(gRenderer);
}

// Records a key press or release; a held key's repeats only type again.
void handleKey(const SDL_KeyboardEvent& e) {
  const int code = set1Of(e.keysym.scancode);
  if (e.type == SDL_KEYDOWN) {
    if (e.repeat == 0) inputKeyDown(code);
    inputTyped(textOfKey(e.keysym));
  } else {
    inputKeyUp(code);
  }
}

// Returns the mouse button bit of an SDL button, or 0.
int buttonBit(uint8_t button) {
  return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
}

// Handles one window event.
void handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: gClosed = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(e.key); break;
    case SDL_TEXTINPUT: {
      const SDL_Keymod mod = SDL_GetModState();
      if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) break;  // typed as a control code instead
      for (char c : latin1OfUtf8(e.text.text)) inputTyped(std::string(1, c));
      break;
    }
    case SDL_MOUSEBUTTONDOWN: inputButtonDown(buttonBit(e.button.button)); break;
    case SDL_MOUSEBUTTONUP: inputButtonUp(buttonBit(e.button.button)); break;
    case SDL_MOUSEWHEEL: {
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      gWheel += notches;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) gClosed = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        showTexture();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) inputReleaseAll();
      break;
    default: break;
  }
}

}  // namespace

// Opens the window, its renderer without vertical sync and its texture.
std::string backendOpen(int width, int height, const std::string& title) {
  gWidth = width;
  gHeight = height;
  if (gWindow == nullptr) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Without a desktop's display SDL would take over a text console (as
    // root) or wait; a driver chosen through SDL_VIDEODRIVER is taken as asked.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((driver == nullptr || *driver == '\0') && displayLookedFor().rfind("neither", 0) == 0)
      return "no display: " + displayLookedFor();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return "no display: " + displayLookedFor() + " (" + SDL_GetError() + ")";
    gClockStart = SDL_GetPerformanceCounter();
    gWindow = SDL_CreateWindow(utf8OfLatin1(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (gWindow == nullptr) return "no window on the display: " + displayLookedFor() + " (" + SDL_GetError() + ")";
    gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_ACCELERATED);
    if (gRenderer == nullptr) gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
    if (gRenderer == nullptr) return std::string("no way to draw in the window (") + SDL_GetError() + ")";
    SDL_StartTextInput();
  } else {
    backendSetTitle(title);
  }
  if (gTexture != nullptr) SDL_DestroyTexture(gTexture);
  gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  return "";
}

// Sets the window title (Latin-1 text).
void backendSetTitle(const std::string& title) {
  if (gWindow != nullptr) SDL_SetWindowTitle(gWindow, utf8OfLatin1(title).c_str());
}

// Copies the visible page into the texture and shows it.
void backendPresent(const uint32_t* pixels, int width, int height) {
  if (gTexture == nullptr || width != gWidth || height != gHeight) return;
  SDL_UpdateTexture(gTexture, nullptr, pixels, width * int(sizeof(uint32_t)));
  showTexture();
}

// Pumps the window's events into the input state; true once closed.
bool backendPump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
  return gClosed;
}

// Forgets that the window was closed.
void backendForgetClose() { gClosed = false; }

// Returns the pointer in picture pixels and the wheel, or all -1 outside the picture.
MouseState backendMouse() {
  MouseState m;
  if (gWindow == nullptr || SDL_GetMouseFocus() != gWindow) return m;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  SDL_GetMouseState(&wx, &wy);
  SDL_GetWindowSize(gWindow, &ww, &wh);
  const SDL_Rect r = pictureRect(ww, wh);
  if (r.w <= 0 || r.h <= 0 || wx < r.x || wy < r.y || wx >= r.x + r.w || wy >= r.y + r.h) return m;
  m.x = int(int64_t(wx - r.x) * gWidth / r.w);
  m.y = int(int64_t(wy - r.y) * gHeight / r.h);
  m.wheel = gWheel;
  return m;
}

// Reports the pointer as backendMouse does; it takes nothing.
bool backendMouseNow(MouseState& mouse) {
  mouse = backendMouse();
  return true;
}

// Returns the seconds since the window opened.
double backendClock() {
  return double(SDL_GetPerformanceCounter() - gClockStart) / double(SDL_GetPerformanceFrequency());
}

// Returns the same clock for pacing the presents.
double backendPaceClock() { return backendClock(); }

// Waits a number of milliseconds in short slices, pumping the events.
void backendWait(int ms) {
  const double end = backendClock() + ms / 1000.0;
  for (double left = ms / 1000.0; left > 0; left = end - backendClock()) {
    SDL_Delay(uint32_t(left >= 0.005 ? 5 : 1));
    backendPump();
  }
}

// Returns the clipboard's text as Latin-1.
std::string backendClipboard() {
  char* text = SDL_GetClipboardText();
  std::string out = text ? latin1OfUtf8(text) : std::string();
  SDL_free(text);
  return out;
}

// Puts Latin-1 text on the clipboard.
void backendSetClipboard(const std::string& text) { SDL_SetClipboardText(utf8OfLatin1(text).c_str()); }

// Closes SDL and ends the process.
void backendExit(int code) {
  SDL_Quit();
  std::exit(code);
}

}  // namespace kelp
