// Times the real window from outside, as its user meets it: runs COMMAND
// (usually xdotool giving a key or a click), then reports in milliseconds
//
//   window_stopwatch map CAPTION -- COMMAND...
//     how long until a top-level window captioned CAPTION is mapped;
//   window_stopwatch busy WINDOW -- COMMAND...
//     how long until WINDOW answers pings again without delay: a ping every
//     10 ms, until none has taken over 50 ms for half a second; the figure is
//     the moment the last slow answer came.
//
// The clock starts just before COMMAND; the X server is the one in DISPLAY.
#include <X11/Xlib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

extern char** environ;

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

void Run(char** command) {
  pid_t pid = 0;
  if (posix_spawnp(&pid, command[0], nullptr, nullptr, command, environ) != 0) {
    Fail(std::string("cannot run ") + command[0]);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(std::string(command[0]) + " failed");
  }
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

bool HasCaption(Display* display, Window window, const std::string& caption) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
  const bool same = caption == name;
  XFree(name);
  return same;
}

double UntilMapped(Display* display, const std::string& caption, char** command) {
  const Clock::time_point start = Clock::now();
  Run(command);
  while (const std::optional<XEvent> event = NextEvent(display, start + kGiveUpAfter)) {
    if (event->type == MapNotify && HasCaption(display, event->xmap.window, caption)) {
      return Milliseconds(Clock::now() - start);
    }
  }
  Fail("no window captioned " + caption);
}

double UntilResponsive(Display* display, Window window, char** command) {
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const auto kSlow = std::chrono::milliseconds(50);
  const auto kQuietFor = std::chrono::milliseconds(500);
  const auto kEvery = std::chrono::milliseconds(10);

  const Clock::time_point start = Clock::now();
  Run(command);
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

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: window_stopwatch map CAPTION -- COMMAND...\n"
               "       window_stopwatch busy WINDOW -- COMMAND...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) Usage();
  const std::string mode = argv[1];
  char** command = argv + 4;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail("cannot open the display");
  // Map notices of new top-level windows, and the answers to pings, which
  // the window sends to the root.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | StructureNotifyMask);
  XSync(display, False);

  double elapsed = 0;
  if (mode == "map") {
    elapsed = UntilMapped(display, argv[2], command);
  } else if (mode == "busy") {
    char* end = nullptr;
    const Window window = std::strtoul(argv[2], &end, 0);
    if (*end != '\0' || window == 0) Usage();
    elapsed = UntilResponsive(display, window, command);
  } else {
    Usage();
  }
  std::printf("%.1f\n", elapsed);
  XCloseDisplay(display);
  return 0;
}
