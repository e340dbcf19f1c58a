// The simulator's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ranvel::sim {

// What the instrument sends.
enum class Content {
  kField,    // readings of a slowly changing field
  kNoise,    // random bytes in which "Bx" never occurs
  kSilence,  // nothing at all
  kText,     // --text, as given
  kFile,     // --file, line by line
};

// Where the spaces stand in a generated frame.
enum class Layout {
  kSpaced,     // "Bx: 12.345 By: -1.234 Bz: +0.005 B:  12.346 "
  kCompact,    // "Bx:12.345 By:-1.234 Bz:+0.005 B: 12.346 "
  kAlternate,  // spaced and compact by turns
};

struct Options {
  std::string name;                  // empty: the first free of COM200..COM255
  std::filesystem::path runtimeDir;  // empty: the per-user default folder
  std::filesystem::path device;      // --device: send on it instead of a pty
  double rate = 10;                  // frames (bursts with --burst) a second
  std::optional<std::uint64_t> seed;
  Layout layout = Layout::kSpaced;
  Content content = Content::kField;
  std::string text;  // --text after its escapes were read
  std::filesystem::path file;
  bool nul = false;
  bool midLine = false;
  bool burst = false;
  bool whole = false;
  std::optional<double> vanishAfter;  // seconds
  std::optional<std::uint64_t> count;
  bool failOnInput = false;
  bool exitWithParent = false;
  // Where each byte written to the instrument is appended as it comes in;
  // empty: nowhere.
  std::filesystem::path inputLog;
  bool printStart = false;
  bool help = false;
};

// A command line that cannot be run, with the reason.
struct OptionError {
  std::string message;
};

// Reads the arguments after the program's name. Values follow their
// option as the next argument or after "=" ("--rate 5", "--rate=5").
std::variant<Options, OptionError> ParseOptions(const std::vector<std::string_view>& args);

// The text that --help prints.
std::string UsageText();

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // the port could not be offered, or went away
inline constexpr int kExitBadOption = 2;  // the command line is wrong
inline constexpr int kExitGotInput = 3;   // --fail-on-input, and bytes came in

}  // namespace ranvel::sim
