// The Windows program beside the plainest Win32 program of the same windows
// (PlainWindows.cpp), under Wine or on Windows. Each process it starts is
// ended by its own handle: WM_CLOSE to its window, then TerminateProcess if
// it lingers.
//   bench_windows.exe startup PROGRAM PLAIN RUNS
//     from the process's start to its main window shown and answering, and
//     its resident memory then, in alternating pairs: medians and ratios
//   bench_windows.exe read COMn
//     the running program's window: the port picked as the operator picks
//     it, START; ends once the status field reads "Готов ...", so that the
//     caller measures the process while it reads (Wine gives no other
//     process's CPU times, so the caller reads them from the system)
//   bench_windows.exe close
//     WM_CLOSE to the running program's window; ends when it has gone
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t kTitle[] = L"Микротесламетр Ranvel V1.0";

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "bench_windows: %s\n", why);
  std::exit(1);
}

// A started program with its main window on screen.
class Started {
 public:
  explicit Started(const std::wstring& program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"\"" + program + L"\"";
    const double begin = Now();
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
      Fail("the program did not start");
    // Shown, and its thread answers: it has taken what start-up sent it.
    while (window_ == nullptr && Now() - begin < 30) {
      const HWND found = FindWindowW(nullptr, kTitle);
      DWORD owner = 0;
      if (found != nullptr) GetWindowThreadProcessId(found, &owner);
      if (found != nullptr && owner == process_.dwProcessId && IsWindowVisible(found))
        window_ = found;
      else
        Sleep(1);
    }
    if (window_ == nullptr) Fail("no main window within 30 s");
    shownMs_ = 1000 * (Now() - begin);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
    startMs_ = 1000 * (Now() - begin);
  }
  ~Started() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  HWND window() const { return window_; }
  double startMs() const { return startMs_; }
  double shownMs() const { return shownMs_; }
  double ResidentMiB() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process_.hProcess, &counters, sizeof counters)) return 0;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
  double startMs_ = 0;
  double shownMs_ = 0;
};

std::wstring TextOf(HWND window) {
  wchar_t text[128] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                      SMTO_NORMAL, 5000, nullptr);
  return text;
}

// The main window's child of `windowClass` (with `caption`, when given).
HWND ChildOf(HWND window, const wchar_t* windowClass, const wchar_t* caption = nullptr) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, static_cast<int>(std::size(name)));
    if (_wcsicmp(name, windowClass) == 0 && (caption == nullptr || TextOf(child) == caption))
      return child;
  }
  return nullptr;
}

// As the operator: the port list opened (which lists the ports), `port`
// picked in it, the list closed, START.
void StartReading(HWND window, const std::wstring& port) {
  const HWND list = ChildOf(window, L"ComboBox");
  const HWND start = ChildOf(window, L"Button", L"ПУСК");
  if (list == nullptr || start == nullptr) Fail("no port list or START button");
  const auto command = [&](HWND control, WORD code) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
  };
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(port.c_str()));
  if (index == CB_ERR) Fail("the port is not in the list");
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  command(list, CBN_SELCHANGE);
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  command(start, BN_CLICKED);
}

void Figure(const char* name, double value, const char* unit) {
  std::printf("  %-44s %10.3f %s\n", name, value, unit);
}

// The main window of a program started by someone else, shown.
HWND RunningWindow() {
  const double begin = Now();
  for (;;) {
    const HWND window = FindWindowW(nullptr, kTitle);
    if (window != nullptr && IsWindowVisible(window)) return window;
    if (Now() - begin > 30) Fail("no main window within 30 s");
    Sleep(10);
  }
}

int Startup(const std::wstring& program, const std::wstring& plain, int runs) {
  { const Started warm(plain); }  // the file cache, for both
  { const Started warm(program); }
  std::vector<double> plainMs, programMs, plainShownMs, programShownMs, plainMiB, programMiB;
  for (int run = 0; run < runs; ++run) {
    // Each in turn first, so that neither always follows the other.
    for (int k = 0; k < 2; ++k) {
      const bool programNow = (run + k) % 2 == 1;
      const Started started(programNow ? program : plain);
      Sleep(1000);  // what start-up left resident
      (programNow ? programMs : plainMs).push_back(started.startMs());
      (programNow ? programShownMs : plainShownMs).push_back(started.shownMs());
      (programNow ? programMiB : plainMiB).push_back(started.ResidentMiB());
    }
  }
  std::printf("\n== start to the main window shown and answering, %d alternating pairs\n", runs);
  Figure("plain Win32 program, median", Median(plainMs), "ms");
  Figure("Ranvel.exe, median", Median(programMs), "ms");
  Figure("Ranvel.exe / plain (aim <= 1.15)", Median(programMs) / Median(plainMs), "x");
  Figure("of which to shown, plain, median", Median(plainShownMs), "ms");
  Figure("of which to shown, Ranvel.exe, median", Median(programShownMs), "ms");
  std::printf("\n== resident memory, window shown, medians\n");
  Figure("plain Win32 program", Median(plainMiB), "MiB");
  Figure("Ranvel.exe", Median(programMiB), "MiB");
  Figure("Ranvel.exe / plain (aim <= 1.05)", Median(programMiB) / Median(plainMiB), "x");
  return 0;
}

int Read(const std::wstring& port) {
  const HWND window = RunningWindow();
  StartReading(window, port);
  const double begin = Now();
  while (ChildOf(window, L"Edit", L"Готов ...") == nullptr) {
    if (Now() - begin > 10) Fail("the status field does not read \"Готов ...\"");
    Sleep(100);
  }
  return 0;
}

int Close() {
  const HWND window = RunningWindow();
  PostMessageW(window, WM_CLOSE, 0, 0);
  const double begin = Now();
  while (IsWindow(window)) {
    if (Now() - begin > 10) Fail("the window did not close");
    Sleep(10);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"startup" && argc == 5) return Startup(argv[2], argv[3], _wtoi(argv[4]));
  if (mode == L"read" && argc == 3) return Read(argv[2]);
  if (mode == L"close" && argc == 2) return Close();
  Fail("usage: bench_windows.exe startup PROGRAM PLAIN RUNS | read COMn | close");
}
