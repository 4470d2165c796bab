// The operation and maintenance console: reads command lines, routes each one by its first word to
// the device that handles it, and prints the replies that come back.

#ifndef CCSIM_OPER_H_
#define CCSIM_OPER_H_

#include <array>
#include <cstddef>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "mesbus.h"

// Where std::bad_alloc or std::length_error (which the library throws past what a string holds),
// from whatever threw it, reaches the read loop before a device has the line (from reading the
// line or copying it, for instance), the line is taken to be too long to be held; once a device
// has the line, the device ran out of room. Either way the loop ends and notes how (see CEnding).
// Anything else thrown passes through doit unchanged, and stops the console where it leaves the
// input not good (with kReadFailed where bad, else kEndOfInput): what a device throws otherwise;
// the unwinding of a thread that is cancelled; the std::ios_base::failure of a stream whose
// exceptions() ask for a state that an operation sets; and, from an operation that writes a
// stream, what a flush of the stream tied to it throws. A console that has stopped (see CEnding)
// reads no more lines and keeps the ending it first stopped with.
class COperMaint : private CMessageBus {
 public:
  // How a doit ended, or the console stopped.
  enum class CEnding {
    // No further line was read, and the stream is not bad: its buffer gave the end of the input,
    // or the stream had already failed without going bad. Some buffers, such as that of std::cin
    // while it is synchronised with stdio, give the end for a failed read as well, and the line
    // that the read cut short has then run as far as it was read; that one gives nothing after its
    // end. A failure at the end that the stream's exceptions() ask for passes through doit, and
    // the console stops (see above); a last line without a newline is then lost, as std::getline
    // loses it.
    kEndOfInput,
    kExit,  // EXIT, or a command with no action; the console stops
    // The input stream is bad, and the console stops: a read failed, and the line it cut short did
    // not run; or something else made the stream bad, such as its having no buffer, a failed write
    // where it is the output stream too, a flush of the stream tied to it that threw, or
    // std::getline (on a stream buffer other than a CReadBuf) finding no memory for a line where
    // the stream's exceptions() do not ask for badbit.
    kReadFailed,
    // A line was taken to be too long to be held: it did not run and is not kept as the command
    // line. It is unread where it reads through a CReadBuf that still holds its start, or whose
    // descriptor can seek back to it; where it cannot be unread, the console stops.
    kTooLong,
    // A device ran out of room while it handled a line: the line ran in part and stays the command
    // line (unless doit forgets it for its size), and the input is left just past it; the
    // console stops.
    kOutOfRoom,
  };

  // Reads commands from in and prints replies on out; neither stream is owned. Throws
  // std::bad_alloc where there is no memory for the console, which then does not exist.
  COperMaint(std::istream& in, std::ostream& out);
  ~COperMaint() override;

  // Sets the ids of the session controller and the database device, both 0 until then.
  void assign(long scid, long dbid);
  // Fills the command table; throws std::bad_alloc where there is no memory for it.
  void init();
  // The read loop: runs each line of the input until one of the endings, and notes which. A later
  // doit on a console that has not stopped reads on from where the input was left: a line too
  // long to be held that was unread comes first, and after kEndOfInput the stream is not good, so
  // that nothing is read until the caller clears its state; what the stream buffer gives then
  // begins where the input ended, which is inside a line where the last line read had no newline
  // and the input has grown since. Within doit, the command line is forgotten after each line read
  // while it is longer than 1 MiB (2^20 bytes), unless that line's run lets a failure through.
  void doit();
  // The ending the console stopped with, or, while it has not stopped, that of the last doit that
  // returned. REQUIRES: a doit has returned, or the console has stopped.
  CEnding ending() const;
  // Whether line is a command. One whose first word is no keyword is reported on standard error,
  // and then any line that has a word is kept as the current command line.
  bool parse(std::string line);
  // Carries out the command that the last successful parse accepted, on a console that has stopped
  // as on any other; does nothing when the last line with a word was no command, no line has been
  // parsed, or the command line was forgotten.
  // A command with no action says "execute error" on standard error and stops the console
  // (uexit). Lets through what the copy of the line for its device throws, and what the device
  // throws; a device that runs out of room has stopped the console first, with the ending
  // kOutOfRoom unless it had stopped already.
  void execute();
  // Prints a reply from device sender on the output stream, which takes nothing while it is not
  // good.
  void receive(long sender, std::string message) override;
  // Stops the console, with the ending kExit unless it has stopped already, and says so on
  // standard output.
  void uexit();

 private:
  friend class CCmdIndexTest;  // the tests of the keyword index

  using CCmdTab = std::map<std::string, int>;
  static constexpr std::size_t kSlots = 16;

  // The slot of m_cmdindex where a search for key starts.
  static std::size_t slot(std::string_view key);
  // Enters every keyword of m_cmdtab in m_cmdindex. REQUIRES: m_cmdtab has fewer than kSlots keys.
  void index();
  // The entry of m_cmdtab whose keyword is word, or m_cmdtab.end().
  CCmdTab::const_iterator find(std::string_view word) const;
  // Stops the console with ending, unless it has stopped already.
  void stop(CEnding ending);
  // Drops the command line, and with it the accepted command.
  void forget();

  long m_scid;
  long m_dbid;
  std::istream& m_in;
  std::ostream& m_out;
  std::string m_cmdline;
  CCmdTab m_cmdtab;
  // The entries of m_cmdtab, each at its slot or, when that is taken, the next free one after it;
  // free slots hold m_cmdtab.end(). A word is found with one hash and, as a rule, one comparison.
  std::array<CCmdTab::const_iterator, kSlots> m_cmdindex;
  CCmdTab::const_iterator m_cmd;
  bool m_exit;
  CEnding m_ending;
};

#endif  // CCSIM_OPER_H_
