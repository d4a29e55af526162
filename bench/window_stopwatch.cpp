// Times the real window from outside, as its user meets it. The input is
// sent through the XTest extension and the clock starts as it is sent, so
// the figures hold no program start-up; they are printed in milliseconds.
//
//   window_stopwatch map CAPTION key KEYS
//   window_stopwatch map CAPTION click WINDOW X Y
//     presses KEYS ("Return", "ctrl+End") or clicks at X, Y of WINDOW, and
//     waits until a top-level window captioned CAPTION is mapped;
//   window_stopwatch busy WINDOW key KEYS
//     presses KEYS and waits until WINDOW answers pings again without delay:
//     a ping every 10 ms, until none has taken over 50 ms for half a second;
//     the figure is the moment the last slow answer came;
//   window_stopwatch read
//     reads the whole clipboard as UTF-8 text, as a pasting program does, and
//     prints the milliseconds and the bytes read. Unlike xclip it keeps none
//     of the text, so the figure is the owner's and the X server's part.
//
// The X server is the one in DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <malloc.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kGiveUpAfter = std::chrono::minutes(10);

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "window_stopwatch: %s\n", message.c_str());
  std::exit(1);
}

// The next event, or nothing once `deadline` has passed.
std::optional<XEvent> NextEvent(Display* display, Clock::time_point deadline) {
  while (XPending(display) == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  XEvent event;
  XNextEvent(display, &event);
  return event;
}

// Input sent through XTest, as a user's keyboard and mouse would send it.
class Input {
 public:
  explicit Input(Display* display) : display_(display) {}

  // KEYS: key names joined by "+", modifiers first ("ctrl+End").
  void Keys(const std::string& keys) {
    std::vector<KeyCode> codes;
    for (std::size_t from = 0; from <= keys.size();) {
      std::size_t to = keys.find('+', from);
      if (to == std::string::npos) to = keys.size();
      std::string name = keys.substr(from, to - from);
      if (name == "ctrl") name = "Control_L";
      if (name == "shift") name = "Shift_L";
      const KeySym symbol = XStringToKeysym(name.c_str());
      if (symbol == NoSymbol) Fail("no key named " + name);
      codes.push_back(XKeysymToKeycode(display_, symbol));
      from = to + 1;
    }
    for (const KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
      XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    }
    XFlush(display_);
  }

  // Moves the pointer to x, y of `window` first; the clock starts at the press.
  Clock::time_point Click(Window window, int x, int y) {
    int screen_x = 0;
    int screen_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &screen_x, &screen_y,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), screen_x, screen_y, CurrentTime);
    XSync(display_, False);
    const Clock::time_point start = Clock::now();
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    return start;
  }

 private:
  Display* display_;
};

bool HasCaption(Display* display, Window window, const std::string& caption) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
  const bool same = caption == name;
  XFree(name);
  return same;
}

double UntilMapped(Display* display, Clock::time_point start, const std::string& caption) {
  while (const std::optional<XEvent> event = NextEvent(display, start + kGiveUpAfter)) {
    if (event->type == MapNotify && HasCaption(display, event->xmap.window, caption)) {
      return Milliseconds(Clock::now() - start);
    }
  }
  Fail("no window captioned " + caption);
}

double UntilResponsive(Display* display, Clock::time_point start, Window window) {
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const auto kSlow = std::chrono::milliseconds(50);
  const auto kQuietFor = std::chrono::milliseconds(500);
  const auto kEvery = std::chrono::milliseconds(10);

  Clock::time_point last_slow = start;
  long serial = 0;
  while (Clock::now() - last_slow < kQuietFor) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(ping);
    message.xclient.data.l[1] = ++serial;  // echoed back: tells the answers apart
    message.xclient.data.l[2] = static_cast<long>(window);
    const Clock::time_point sent = Clock::now();
    XSendEvent(display, window, False, NoEventMask, &message);
    XFlush(display);
    for (;;) {
      const std::optional<XEvent> event = NextEvent(display, sent + kGiveUpAfter);
      if (!event) Fail("the window stopped answering pings");
      if (event->type == ClientMessage && event->xclient.message_type == protocols &&
          static_cast<Atom>(event->xclient.data.l[0]) == ping &&
          event->xclient.data.l[1] == serial) {
        break;
      }
    }
    const Clock::time_point answered = Clock::now();
    if (answered - sent > kSlow || serial == 1) last_slow = answered;
    const Clock::time_point next = answered + kEvery;
    while (Clock::now() < next) {
      if (NextEvent(display, next)) continue;
    }
  }
  return Milliseconds(last_slow - start);
}

// Reads the CLIPBOARD selection as UTF8_STRING into a property of `window`,
// piece by piece when the owner sends it incrementally (INCR).
void ReadClipboard(Display* display, Window window) {
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom incr = XInternAtom(display, "INCR", False);
  const Atom property = XInternAtom(display, "WINDOW_STOPWATCH", False);
  XSelectInput(display, window, PropertyChangeMask);

  const Clock::time_point start = Clock::now();
  XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
  XFlush(display);
  std::optional<XEvent> event;
  do {
    event = NextEvent(display, start + kGiveUpAfter);
    if (!event) Fail("the clipboard's owner did not answer");
  } while (event->type != SelectionNotify);
  if (event->xselection.property == None) Fail("the clipboard holds no text");

  // Takes the property's value, 256 KiB at a time, and deletes it, which
  // asks an incremental owner for the next piece. Returns its type and its
  // length.
  long long bytes = 0;
  const auto take = [&]() {
    constexpr long kPieceLongs = 65536;  // 256 KiB
    Atom type = None;
    long long length = 0;
    for (long offset = 0;; offset += kPieceLongs) {
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display, window, property, offset, kPieceLongs, False, AnyPropertyType,
                         &type, &format, &items, &after, &data);
      length += static_cast<long long>(items) * (format / 8);
      if (data != nullptr) XFree(data);
      if (after == 0) break;
    }
    XDeleteProperty(display, window, property);
    XFlush(display);
    if (type != incr) bytes += length;
    return std::make_pair(type, length);
  };
  if (take().first == incr) {
    for (;;) {
      event = NextEvent(display, start + kGiveUpAfter);
      if (!event) Fail("the clipboard's owner stopped sending");
      if (event->type != PropertyNotify || event->xproperty.atom != property ||
          event->xproperty.state != PropertyNewValue) {
        continue;
      }
      if (take().second == 0) break;  // an empty piece ends the transfer
    }
  }
  std::printf("%.1f %lld\n", Milliseconds(Clock::now() - start), bytes);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: window_stopwatch map CAPTION key KEYS\n"
               "       window_stopwatch map CAPTION click WINDOW X Y\n"
               "       window_stopwatch busy WINDOW key KEYS\n"
               "       window_stopwatch read\n");
  std::exit(2);
}

Window WindowId(const char* text) {
  char* end = nullptr;
  const Window window = std::strtoul(text, &end, 0);
  if (*end != '\0' || window == 0) Usage();
  return window;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) Usage();
  const std::string mode = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail("cannot open the display");
  const Window root = DefaultRootWindow(display);

  if (mode == "read" && argc == 2) {
    // Each piece is received into a buffer of its own: the memory of the
    // last one is taken again for the next, instead of fresh memory.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ReadClipboard(display, XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0));
    XCloseDisplay(display);
    return 0;
  }
  if (argc < 5) Usage();
  // Map notices of new top-level windows, and the answers to pings, which
  // the window sends to the root.
  XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
  XSync(display, False);

  Input input(display);
  const std::string action = argv[3];
  Clock::time_point start;
  if (action == "key" && argc == 5) {
    start = Clock::now();
    input.Keys(argv[4]);
  } else if (action == "click" && argc == 7) {
    start = input.Click(WindowId(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  } else {
    Usage();
  }

  double elapsed = 0;
  if (mode == "map") {
    elapsed = UntilMapped(display, start, argv[2]);
  } else if (mode == "busy") {
    elapsed = UntilResponsive(display, start, WindowId(argv[2]));
  } else {
    Usage();
  }
  std::printf("%.1f\n", elapsed);
  XCloseDisplay(display);
  return 0;
}
