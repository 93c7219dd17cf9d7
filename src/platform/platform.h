// Screen, input and file services: the one door to the window, keyboard,
// mouse, clock and files. The pages, shapes, images, text, BMP and block
// files, numbers and files are plain code shared by both backends; a
// backend (SDL window, or headless in memory for the tests) supplies only
// what touches the outside: presenting a page, input, clock, clipboard.
// No SDL type appears here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelp {

// ---- screen -------------------------------------------------------------

constexpr int kScreenWidth = 1280;   // pixels
constexpr int kScreenHeight = 819;   // pixels
constexpr int kPageCount = 3;        // 0 and 1 for display and drawing, 2 scratch
constexpr uint32_t kMaskColour = 0xFF00FF;  // skipped by blended image drawing

// Opens the window (or the headless screen) with three cleared pages; "" when
// it opened, else why not (no display), in one line.
std::string openScreen(int width, int height, int pages, const std::string& title);
// Sets the window title.
void setWindowTitle(const std::string& title);
// Chooses the page drawn on.
void setDrawPage(int page);
// Chooses the page shown.
void setVisiblePage(int page);
int drawPage();
int visiblePage();
// Returns the pixels of the drawn page, rows of kScreenWidth words.
uint32_t* pagePixels();
// Returns the pixels of any page.
uint32_t* pagePixelsOf(int page);
// Holds back presenting while the caller draws.
void lockScreen();
// Ends the lock and marks the visible page for presenting.
void unlockScreen();
// Marks the visible page changed; it reaches the window at most ~120 times
// a second, and always when the program waits on the user.
void markScreenDirty();
// Presents the visible page now if it changed, whatever the pace: before
// long work, so that the message saying so is seen.
void presentScreen();

int screenWidth();
int screenHeight();
// Sets one pixel of the drawn page (clipped).
void setPixel(int x, int y, uint32_t colour);
// Reads one pixel of the drawn page (0 outside).
uint32_t getPixel(int x, int y);
// Draws a line between two points, both ends included.
void drawLine(int x0, int y0, int x1, int y1, uint32_t colour);
// Draws a rectangle outline with corners (x0, y0) and (x1, y1) included.
void drawRect(int x0, int y0, int x1, int y1, uint32_t colour);
// Fills a rectangle with corners (x0, y0) and (x1, y1) included.
void fillRect(int x0, int y0, int x1, int y1, uint32_t colour);
// Draws a circle outline of radius r.
void drawCircle(int cx, int cy, int r, uint32_t colour);
// Fills a disc of radius r.
void fillCircle(int cx, int cy, int r, uint32_t colour);
// Clears the drawn page to a colour.
void clearPage(uint32_t colour);

// ---- images -------------------------------------------------------------

struct Image {
  int width = 0;                 // pixels
  int height = 0;                // pixels
  std::vector<uint32_t> pixels;  // rows top to bottom, 0x00RRGGBB
};

// Copies a rectangle of the drawn page into an image (clipped to the page).
void grabImage(Image& image, int x, int y, int width, int height);
// Draws an image opaque at (x, y) on the drawn page.
void drawImage(const Image& image, int x, int y);
// Draws an image blended with uniform opacity 0..255, skipping kMaskColour.
// Each channel becomes (src * op + dst * (255 - op) + 127) / 255, so
// opacity 0 leaves the page and 255 copies the image exactly.
void drawImageBlend(const Image& image, int x, int y, int opacity);
// The same for image rows [rowBegin, rowEnd) only, so that threads can share the rows.
void drawImageBlendRows(const Image& image, int x, int y, int opacity, int rowBegin, int rowEnd);

// ---- picture and block files -------------------------------------------

// Loads a picture file (BMP, PNG, or a block file holding width, height and
// pixels) onto the drawn page at (0, 0). False when missing or malformed.
bool loadPicture(const std::string& path);
// Loads a picture file into an image. False (image emptied) on failure.
bool loadPictureImage(const std::string& path, Image& image);
// Decodes BMP bytes (24 or 32 bit, bottom-up or top-down). False when malformed.
bool decodeBmp(const std::vector<uint8_t>& bytes, Image& image);
// Decodes picture bytes of any kind (BMP, block picture or PNG), known by their first bytes.
bool decodePicture(const std::vector<uint8_t>& bytes, Image& image);
// Decodes the bytes of a block file into its data. False when the mark or count is wrong.
bool decodeBlockFile(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& data);
// Writes a block file: byte 0xFE, 32-bit little-endian count, the bytes.
bool writeBlockFile(const std::string& path, const void* data, uint32_t size);
// Reads a block file back, at most maxBytes of its data. False when missing
// or malformed (the file holds less data than its count and maxBytes ask).
bool readBlockFile(const std::string& path, std::vector<uint8_t>& data, uint64_t maxBytes = UINT64_MAX);

// ---- text in the 8 x 8 grid (160 columns x 102 rows, both from 1) -------

constexpr int kTextColumns = 160;
constexpr int kTextRows = 102;

// Sets the text and background colours.
void setTextColours(uint32_t foreground, uint32_t background);
// Moves the text cursor to row r, column c.
void locateText(int row, int column);
// Prints a text at the cursor, optionally ending the line.
void printText(const std::string& text, bool lineEnd = false);
// Prints a text at (row, column) in the current colours.
void printAt(int row, int column, const std::string& text);
// Reads one typed line at the cursor with echo; Enter ends it.
std::string readLine(int maxLength);
// The same into line; false when Esc or a close of the window cancelled it.
bool readLineInto(int maxLength, std::string& line);
// Returns the 8 bytes of the glyph of a character (bit 7 = leftmost pixel).
const uint8_t* glyphOf(unsigned char c);

// ---- keys and mouse -----------------------------------------------------

// The PC set-1 scan codes of the keys the program reads. An extended typed
// key ("\xFF" + code) carries the same codes: Up, Down, Left, Right, Home
// (71), End (79), Insert (82), Delete.
enum : int {
  kKeyEscape = 1, kKeyT = 20, kKeyP = 25, kKeyCtrl = 29, kKeyLeftShift = 42, kKeyRightShift = 54, kKeyAlt = 56, kKeySpace = 57,
  kKeyHome = 71, kKeyUp = 72, kKeyLeft = 75, kKeyRight = 77, kKeyEnd = 79, kKeyDown = 80, kKeyInsert = 82,
  kKeyDelete = 83, kKeyL = 38, kKeyB = 48
};
// The typed control characters the program reads.
enum : char {
  kTypedCtrlC = 3, kTypedBackspace = 8, kTypedTab = 9, kTypedEnter = 13, kTypedCtrlV = 22, kTypedCtrlY = 25,
  kTypedCtrlZ = 26, kTypedEscape = 27
};

// Whether the key of a PC set-1 scan code is held (a short tap is held
// until one query has reported it). A press consumed by a modal loop
// counts as up until the key is pressed again.
bool keyHeld(int scanCode);
// Consumes the presses of the keys typed so far: a modal loop that has read
// its keys calls it when it ends, so that none of them acts again as a
// command. Ctrl, Alt and the Shifts still held stay held; their taps go.
void consumeKeyPresses();
// Forgets the taps of Ctrl, Alt and the Shifts, keeping those still held:
// the poll calls it once it has read the keys, so a modifier counts only
// while it is held or until the poll after its tap.
void forgetModifierTaps();
// Forgets the latched key presses and the typed keys not yet read; keys
// still held stay held. The poll calls it while the pointer is outside.
void forgetKeyTaps();
// The pending typed key: "" when none, one character, or "\xFF" + scan code.
// Characters are Latin-1 bytes. Backspace comes as "\b" (8), Enter as "\r"
// (13), Tab as "\t" (9) and Esc as "\x1B" (27); Ctrl with a letter gives
// its control code (Ctrl+C 3, Ctrl+V 22). The arrows, Home, End, Page Up,
// Page Down, Insert, Delete and F1..F12 come as "\xFF" + scan code, for
// example Left "\xFF" "K" (75) and Delete "\xFF" "S" (83).
std::string typedKey();

struct MouseState {
  int x = -1;        // window pixels; -1 while outside the window
  int y = -1;
  int wheel = -1;    // running wheel count
  int buttons = -1;  // bit 1 left, bit 2 right
};
// Queries the mouse (a short click is held until one query has seen it).
// Outside the window every value is -1 and a click not yet seen is dropped.
MouseState queryMouse();

// Whether the user asked the window manager to close the window.
bool windowCloseRequested();
// Whether a poll now would find nothing new since the last mouse query: the
// events pumped now brought no close request, no key or button is held or
// latched, no typed key waits, and the pointer and the wheel are where that
// query saw them. Anything else, or not knowing, gives false.
bool inputIdle();
// Forgets a close request: the program stays after all.
void forgetCloseRequest();
// Hands over the procedure that ends the program when the window has been
// closed. Every mouse query and typed-key read runs it once a close was
// seen, so the program ends from inside any modal loop; without one the
// process simply ends with code 0.
void setCloseHandler(void (*handler)());
// Ends the program as a close of the window does: by the handed-over
// procedure (which returns when the program could not yet leave), else
// plainly with code 0.
void endProgram();

// ---- clock --------------------------------------------------------------

// Monotonic clock in seconds.
double clockSeconds();
// Waits a number of milliseconds (and lets the window present).
void waitMilliseconds(int ms);

// ---- clipboard ----------------------------------------------------------

std::string clipboardText();
void setClipboardText(const std::string& text);

// ---- files --------------------------------------------------------------

// The executable's folder without a trailing separator.
std::string exeFolder();
// Sets the folder that exeFolder reports (tests and tools); the shipped data
// and the user's files then follow it as in a build (platform/folders.h).
void setExeFolder(const std::string& folder);
// Joins the shipped data's folder and a relative path given with '\' or '/':
// the executable's folder in a build, the install's share/kelp otherwise.
std::string dataPath(const std::string& relative);
// Lists the names matching a wildcard pattern (folder part plus '*' and
// '?' in the name): first call, then next until "".
std::string listFirst(const std::string& pattern);
std::string listNext();

// Opens an existing file for writing, keeping its bytes, never through a link; a handle, or -1.
int fileOpenExisting(const std::string& path);
// Creates (truncates) a file, never through a link; returns a handle, or -1.
int fileCreate(const std::string& path);
// Creates a file that does not exist yet, never through a link (a name
// already taken, by a file or a link, fails); returns a handle, or -1.
int fileCreateNew(const std::string& path);
// Creates a new file under path or, when that name is taken, under the first
// free "NAME_2.EXT", "NAME_3.EXT", ...; path becomes the name used. Returns a
// handle, or -1 when a free name cannot be created.
int fileCreateFree(std::string& path);
// Name of this process's temporary for a file: path + "." + process id +
// (letter) + ".tmp", so that no other process writes under it.
std::string temporaryPathOf(const std::string& path, char letter = 0);
// Creates this process's temporary for a file anew (a leftover of it is
// removed first; nothing is written through a link); a handle, or -1.
int fileCreateTemporary(const std::string& temporary);
// Gives a complete file (a temporary) the name path, only if no file, folder
// or link has that name; false when taken or when it failed.
bool fileTakeNewName(const std::string& from, const std::string& path);
// Gives a complete file the name path or, when taken, the first free
// "NAME_2.EXT", "NAME_3.EXT", ...; path becomes the name used. False when
// no name could be taken (the file keeps its own name then).
bool fileTakeFreeName(const std::string& from, std::string& path);
// This process's id.
long processId();
// Whether the process of an id runs (ours counts as running).
bool processRuns(long id);
// Removes the temporaries that stopped processes left for a file: path +
// "." + process id (+ letter) + ".tmp" of processes no longer running.
void removeDeadTemporariesOf(const std::string& path);
// The process id in a temporary's name made by temporaryPathOf and the
// name of the file it stands for; -1 when the name is no such temporary.
long temporaryOwner(const std::string& name, std::string& finalName);
// Takes the lock of a path (a file of that name, created when missing),
// waiting a few seconds at most for another process to let it go; a
// handle, or -1 when it could not be had.
int fileLock(const std::string& path, bool wait = true);
// Lets a lock go and removes its file.
void fileUnlock(int lock, const std::string& path);
// Bytes free for this user in the folder of a path; UINT64_MAX when unknown.
uint64_t freeBytesAt(const std::string& folder);
// Cuts an open file to a size; drops its unwritten bytes and clears a
// failed write, so that writing can go on. False when the cut failed.
bool fileTruncate(int handle, uint64_t size);
// Writes bytes at a byte position; false on failure.
bool fileWrite(int handle, uint64_t position, const void* data, size_t size);
bool fileWriteU32(int handle, uint64_t position, uint32_t value);
bool fileWriteU16(int handle, uint64_t position, uint16_t value);
// Sends a file's gathered bytes out; false when some write to it failed.
bool fileFlush(int handle);
// Closes a file; false when the data could not be flushed.
bool fileClose(int handle);
// Closes all open files.
void closeAllFiles();
// Renames a file over another (atomic replace in one folder).
bool fileRename(const std::string& from, const std::string& to);
// Makes the folder of a path durable after renames in it.
void syncFolderOf(const std::string& path);
bool fileRemove(const std::string& path);
// Whether a name is taken: a file, a folder, or a link (even a broken one).
bool fileExists(const std::string& path);
// Reads a whole file; false when missing.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Reads at most maxBytes from the start of a file; false when missing.
bool readFilePrefix(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
// Reads a block file whose size is exactly 5 bytes more than its header's
// count, keeping at most maxBytes of its data; "" when read, else what is
// wrong with it ("is missing", "is cut short: ...", ...).
std::string readExactBlockFile(const std::string& path, std::vector<uint8_t>& data, uint64_t maxBytes);
// What the system said about the last file operation that failed
// ("No space left on device", ...).
std::string lastFileError();
// Makes the n-th write from now fail (0 = never); tests use it.
void failNthWrite(int n);
// Makes the n-th write from now and every one after it fail as on a full
// disk, including the gathered bytes sent out later (0 = never; failNthWrite(0) ends it).
void fillDiskAtNthWrite(int n);
// Kills the process (SIGKILL) just before the n-th rename from now
// (0 = never); tests use it in a child process to stand for a crash.
void crashAtNthRename(int n);
// Ends the process with an exit code.
[[noreturn]] void exitProcess(int code);

// ---- numbers ------------------------------------------------------------

// Text of a single with up to 7 significant digits, no trailing point.
std::string textOfSingle(float value);
// Text of a double with up to 15 significant digits, no trailing point.
std::string textOfDouble(double value);
// Number of a text; 0 for text that is no number. Blanks around it are
// ignored; a number followed by other text gives the leading number
// ("12abc" is 12), as a BASIC reader would.
double numberOfText(const std::string& text);
// Whether a text, blanks around it aside, is one number and nothing else
// ("12" and " -1.5e3 " are, "12abc", "abc", "nan" and "" are not).
bool isWholeNumberText(const std::string& text);

// ---- backend ------------------------------------------------------------
// Implemented once per backend (backend_sdl.cpp, backend_headless.cpp).

// Opens the backend's window for the given size; "" or why it cannot open.
std::string backendOpen(int width, int height, const std::string& title);
void backendSetTitle(const std::string& title);
// Hands the visible page to the window now (the caller paces it).
void backendPresent(const uint32_t* pixels, int width, int height);
// Pumps window events into the input state (platform/input.h); true once
// the window was closed.
bool backendPump();
// Forgets that the window was closed.
void backendForgetClose();
// The pointer's position and wheel count, or x = -1 outside the window;
// the buttons come from the input state.
MouseState backendMouse();
// The pointer as the next backendMouse would report it, taking nothing;
// false when that query would bring more than the pointer (a scripted step).
bool backendMouseNow(MouseState& mouse);
double backendClock();
// Reads the clock for pacing the presents; unlike backendClock it never
// moves the headless clock on.
double backendPaceClock();
void backendWait(int ms);
std::string backendClipboard();
void backendSetClipboard(const std::string& text);
[[noreturn]] void backendExit(int code);

}  // namespace kelp
