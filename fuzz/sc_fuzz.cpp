// Feeds arbitrary bytes to the session controller's own handler and checks that it sends exactly
// what the message calls for, worked out independently: at most one message, to the device the
// message names, and only of the shapes "SC: call initiated: ARG", "SC: active call clearedARG"
// and "SC: bad parameters"; nothing at all when the message names no device. A message that the
// controller sends to itself is printed as its device line, which is captured and checked too, so
// that the log holds only what the fuzzer says.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sc.h"
#include "testutil.h"

namespace {

constexpr std::string_view kWhite(" \t\n\v\f\r", 6);

std::string_view nextword(std::string_view& rest) {
  const std::size_t first = rest.find_first_not_of(kWhite);
  if (first == std::string_view::npos) {
    rest = {};
    return {};
  }
  const std::size_t end = std::min(rest.find_first_of(kWhite, first), rest.size());
  const std::string_view word = rest.substr(first, end - first);
  rest.remove_prefix(end);
  return word;
}

using Sent = std::vector<std::pair<long, std::string>>;

// The message that the device with id to should get from the device with id from for text, or
// nothing.
Sent expect(std::string_view text, long from, long to) {
  std::size_t i = text.find_first_not_of(kWhite);
  if (i == std::string_view::npos) return {};
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return {};
  // Accumulate the magnitude as an unsigned number to spot values outside the range of long.
  unsigned long long magnitude = 0;
  bool overflow = false;
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(std::numeric_limits<long>::max()) + 1
               : static_cast<unsigned long long>(std::numeric_limits<long>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  if (overflow) return {};
  // -(magnitude - 1) - 1 reaches the lowest long without overflowing on the way.
  const long id = negative ? -static_cast<long>(magnitude - 1) - 1 : static_cast<long>(magnitude);
  if (id != to) return {};
  std::string_view rest = text.substr(i);
  const std::string_view command = nextword(rest);
  const std::string_view argument = nextword(rest);
  if (command.empty() || argument.empty()) return {{from, "SC: bad parameters"}};
  if (command == "CALL") return {{from, "SC: call initiated: " + std::string(argument)}};
  if (command == "DISC") return {{from, "SC: active call cleared" + std::string(argument)}};
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CSessionCon sc;
  static CRecorder peer;
  const std::string message(reinterpret_cast<const char*>(data), size);
  peer.clear();
  std::string printed;
  {
    CCapture out(std::cout);
    sc.receive(message);
    printed = out.text();
  }
  // What the controller sends itself, it prints with the bus's default handler.
  std::string self;
  for (const auto& [from, text] : expect(message, sc.getid(), sc.getid())) {
    self += "Device id = " + sc.getsid() + ", sender = " + std::to_string(from) +
            ", received = " + text + "\n";
  }
  if (peer.got() != expect(message, sc.getid(), peer.getid()) || printed != self) {
    std::cerr << "sc fuzz: the session controller sent something else than expected\n";
    std::abort();
  }
  return 0;
}
