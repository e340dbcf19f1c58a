/*
 * Turns the command line into an Options value, or into a message about the first thing found
 * wrong. Arguments are read from left to right: each is tried as a flag without a value, then its
 * name is looked up in a table whose setters check and store the value. Rules that span several
 * options wait until the whole line is read, since options may come in any order. Only the choice
 * of what to send is checked for conflicts along the way.
 */
#include "simulator/Options.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/posix/RuntimeNames.h"
#include "simulator/EscapedText.h"

namespace ranvel::sim {

namespace {

// The highest frame rate accepted; a 9600-baud line carries about 20 of the
// usual frames a second, faster rates only send back to back.
constexpr double kMaxRate = 1000;

// The whole text has to be one number: "2.5" gives 2.5, while "2.5s", " 2.5" and "+2.5" are
// refused, because std::from_chars skips no blanks and takes no plus sign. It also ignores the
// locale, so the decimal separator is a point everywhere.
std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // std::from_chars reads "inf" and "nan" as valid doubles, so they have to be turned away here. A
  // NaN would slip through the callers' range tests, as its comparisons with <= and > are both
  // false.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Reads an unsigned whole number and refuses what does not fit: "-1" fails because no minus sign
// is accepted for an unsigned type, and a value above 64 bits gives an error instead of wrapping
// round. Zero is a valid result, so a caller that cannot use it has to check, as --count does and
// --seed does not.
std::optional<std::uint64_t> ParseCount(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// One option that takes a value: it stores the value or tells what is wrong.
using ValueSetter = std::function<std::optional<std::string>(Options&, std::string_view)>;

// A row of the option table. The name includes its dashes and is compared whole, so `--vanish` is
// not taken for `--vanish-after`.
struct ValueOption {
  std::string_view name;
  ValueSetter set;
};

// kField counts as "nothing chosen yet", so the first choice passes and a different second one is
// refused. The same choice may be repeated: `--text a --text b` keeps b, as the setter stores the
// text before it calls this. After a conflict the half-changed Options do not matter, because
// ParseOptions returns only the error.
std::optional<std::string> SetContent(Options& o, Content content) {
  if (o.content != Content::kField && o.content != content)
    return "--noise, --silence, --text and --file exclude each other";
  o.content = content;
  return std::nullopt;
}

// The table is built at the first call and never changes afterwards, so ParseOptions can keep a
// pointer to a row.
const std::vector<ValueOption>& ValueOptions() {
  static const std::vector<ValueOption> options = {
      {"--name",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         if (!platform::IsPlainDeviceName(v))
           return "--name wants letters and digits only, at most 16 (such as COM7)";
         o.name = v;
         return std::nullopt;
       }},
      {"--runtime-dir",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         // Empty values are refused because CheckTogether takes an empty runtimeDir or device to
         // mean that the option was not given.
         if (v.empty()) return "--runtime-dir wants a folder";
         o.runtimeDir = std::filesystem::path(std::string(v));
         return std::nullopt;
       }},
      {"--input-log",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty()) return "--input-log wants the path of a file";
         o.inputLog = std::filesystem::path(std::string(v));
         return std::nullopt;
       }},
      {"--device",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty()) return "--device wants the path of a serial device";
         o.device = std::filesystem::path(std::string(v));
         return std::nullopt;
       }},
      {"--rate",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         const auto rate = ParseDecimal(v);
         // Zero must stay out because the rate is used as a divisor: FrameGenerator::Next steps by
         // 1.0 / rate, and PeriodStart divides the period number by it.
         if (!rate || *rate <= 0 || *rate > kMaxRate)
           return "--rate wants frames a second, above 0 and at most 1000";
         o.rate = *rate;
         return std::nullopt;
       }},
      {"--seed",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         const auto seed = ParseCount(v);
         if (!seed) return "--seed wants a whole number";
         o.seed = *seed;
         return std::nullopt;
       }},
      {"--layout",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         if (v == "spaced")
           o.layout = Layout::kSpaced;
         else if (v == "compact")
           o.layout = Layout::kCompact;
         else if (v == "alternate")
           o.layout = Layout::kAlternate;
         else
           return "--layout wants spaced, compact or alternate";
         return std::nullopt;
       }},
      {"--text",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         auto text = Unescape(v);
         if (!text) return "--text has an unknown escape (known: \\r \\n \\t \\0 \\\\ \\xHH)";
         // The length decides, not the content, so `--text '\0'` passes as a text of one NUL byte.
         if (text->empty()) return "--text wants at least one byte";
         o.text = std::move(*text);
         return SetContent(o, Content::kText);
       }},
      {"--file",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty()) return "--file wants a path";
         // The path is only stored; nothing is opened during parsing, so a file that does not
         // exist passes here.
         o.file = std::filesystem::path(std::string(v));
         return SetContent(o, Content::kFile);
       }},
      {"--vanish-after",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         const auto seconds = ParseDecimal(v);
         if (!seconds || *seconds < 0) return "--vanish-after wants seconds, 0 or more";
         o.vanishAfter = *seconds;
         return std::nullopt;
       }},
      {"--count",
       [](Options& o, std::string_view v) -> std::optional<std::string> {
         const auto count = ParseCount(v);
         if (!count || *count == 0) return "--count wants a number of frames, 1 or more";
         o.count = *count;
         return std::nullopt;
       }},
  };
  return options;
}

// Options without a value; false when `arg` is none of them.
bool SetFlag(Options& o, std::string_view arg, std::optional<std::string>& error) {
  // Pointers to members let one loop set the right bool for each row, and two spellings can share
  // a member. The match is against the whole argument, so `--nul=1` is not a flag and ends in
  // ParseOptions as an unknown option.
  const std::pair<std::string_view, bool Options::*> flags[] = {
      {"--help", &Options::help},
      {"-h", &Options::help},
      {"--nul", &Options::nul},
      {"--mid-line", &Options::midLine},
      {"--burst", &Options::burst},
      {"--whole", &Options::whole},
      {"--fail-on-input", &Options::failOnInput},
      {"--exit-with-parent", &Options::exitWithParent},
      {"--print-start", &Options::printStart},
  };
  for (const auto& [name, member] : flags) {
    if (arg != name) continue;
    o.*member = true;
    return true;
  }
  // These two choose the content and so can fail. The result is true even then, since the argument
  // was recognised; the caller has to look at `error` as well.
  if (arg == "--noise")
    error = SetContent(o, Content::kNoise);
  else if (arg == "--silence")
    error = SetContent(o, Content::kSilence);
  else
    return false;
  return true;
}

std::optional<std::string> CheckTogether(const Options& o) {
  // Fixed text and file lines count as frames, so `--text` together with `--nul` is accepted.
  const bool framesLess = o.content == Content::kNoise || o.content == Content::kSilence;
  if (framesLess && (o.nul || o.midLine)) return "--nul and --mid-line need frames to change";
  if (!o.device.empty() && (!o.name.empty() || !o.runtimeDir.empty()))
    return "--device sends on a port that has its own name: --name and --runtime-dir do not "
           "apply";
  // Noise is still something sent, so `--noise` may be combined with both.
  if (o.content == Content::kSilence && (o.burst || o.count))
    return "--silence sends nothing: --burst and --count do not apply";
  return std::nullopt;
}

}  // namespace

// `args` must not include the program's name, which would be refused as an unknown option. An
// empty list gives the defaults. When an option with a value is repeated the last one wins:
// `--rate 5 --rate 20` gives 20.
std::variant<Options, OptionError> ParseOptions(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::optional<std::string> error;
    if (SetFlag(options, arg, error)) {
      if (error) return OptionError{*error};
      continue;
    }
    // Only the first '=' splits, so `--text=a=b` gives the name `--text` and the value `a=b`.
    // Without one, `equals` is npos and substr returns the whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : ValueOptions())
      if (candidate.name == name) option = &candidate;
    // Bare words such as `COM7` end here too, as there are no positional arguments.
    if (option == nullptr) return OptionError{"unknown option " + std::string(arg)};

    std::string_view value;
    if (equals != std::string_view::npos) {
      // `--rate=` gives an empty value, which is left to the setter to refuse.
      value = arg.substr(equals + 1);
    } else {
      if (i + 1 == args.size()) return OptionError{std::string(name) + " wants a value"};
      // The next argument is taken whatever it looks like, so `--text --noise` sends the text
      // "--noise". Moving `i` on keeps it from being parsed again as an option.
      value = args[++i];
    }
    if (auto problem = option->set(options, value)) return OptionError{*problem};
  }
  // Help skips the checks across options, so `--silence --burst --help` still succeeds. Errors met
  // in the loop come first, even after the flag: `--help --rate 0` is an error.
  if (options.help) return options;
  if (auto problem = CheckTogether(options)) return OptionError{*problem};
  return options;
}

// This text is written by hand, not built from the tables, so a new row in ValueOptions or SetFlag
// needs its entry here too.
std::string UsageText() {
  // In a raw string the backslashes of the escapes stay as typed, and the text starts right after
  // the parenthesis because a line break there would be printed.
  return R"usage(Usage: ranvel-sim [OPTION]...
Simulates the three-axis magnetometer on a pseudo-terminal, offered as a COM
name in the per-user folder of run-time device names, at 9600 baud 8N1 line
speed. The first line of output names the port ("COM200 /dev/pts/5"). On exit
it removes the name and writes two lines to standard error: "sent N frames,
M bytes" (with "; K more bytes went unread, as always while no window is
reading" when the port's queue was full, and
"; device vanished" after --vanish-after) and "received N bytes", what was
written to the instrument.

Port:
  --device PATH        send on this existing serial device instead (the far end
                       of a null-modem cable from the program's port), set to
                       9600 baud 8N1 raw; the first line is then "- PATH", as
                       no name is offered. The run ends when the device goes
                       away (exit 1)
  --name NAME          offer this name (default: the first free of COM200..COM255);
                       a name in use is an error, a link left to a vanished
                       device or to another user's is replaced
  --runtime-dir DIR    the folder of run-time names (default:
                       $XDG_RUNTIME_DIR/ranvel/dosdevices or /tmp/ranvel-UID/dosdevices)
  --exit-with-parent   end when the process that started the simulator ends

What it sends (one of; default: readings of a slowly changing field):
  --noise              random bytes in which "Bx" never occurs
  --silence            nothing at all
  --text TEXT          TEXT as it stands, once a period; escapes \r \n \t \0 \\ \xHH
                       (give the line end yourself: --text 'Bx: 1.2345 ...\r\n')
  --file PATH          the lines of PATH, each with its own line end, one a period,
                       from the first again after the last

How it sends:
  --rate N             frames a second (default 10; a line of 9600 baud carries
                       about 20 frames of 48 bytes a second, more go back to back)
  --layout L           spaced (default), compact or alternate
  --seed N             the same field and noise on every run
  --nul                a NUL byte in every frame, before "Bz:" (else in its middle)
  --mid-line           every frame follows the second half of a frame, so a read
                       that starts with the transmission starts inside a line
  --burst              frames back to back, more than 128 bytes, once a period
  --whole              each frame arrives whole at the start of its period, as a
                       USB device delivers it in one packet, not byte by byte
  --count N            end after N frames
  --vanish-after S     after S seconds close the device as if unplugged, then end
                       (with --device the line only falls silent: a real
                       line cannot be pulled from its far end)

Checks:
  --fail-on-input      exit with 3 when anything was written to the instrument
  --input-log PATH     append each byte written to the instrument to PATH as it
                       comes in (PATH is made afresh, readable by the user only)
  --print-start        a second line of output: "start NS", when the first period
                       begins on the monotonic clock (CLOCK_MONOTONIC, nanoseconds),
                       so that a reader can tell when each byte arrived
  -h, --help           this text

Exit: 0 done, 1 the port could not be offered (or the --device went away),
2 a wrong option, 3 input with --fail-on-input. Ctrl-C and SIGTERM end it
cleanly.
)usage";
}

}  // namespace ranvel::sim
