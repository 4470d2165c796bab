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

// Where std::bad_alloc (no memory) or std::length_error (more than a string holds) reaches doit, it
// ends the loop: with kTooLong before a device has the line (CLineReader says which reads throw
// them), and with the console stopped (kOutOfRoom) once the device has it. Anything else thrown
// passes through doit, which first stops the console if the input was left bad (kReadFailed). A
// console that has stopped reads no more lines and keeps the ending it first stopped with.
// REQUIRES: the process has one thread, the input has a stream buffer, the same one while a doit
// runs, and none of the streams the console reads, writes or flushes sets exceptions().
class COperMaint : private CMessageBus {
 public:
  // How a doit ended, or the console stopped.
  enum class CEnding {
    // The input's stream buffer gave the end, or the stream had failed before without going bad.
    kEndOfInput,
    kExit,  // EXIT, or a command with no action; the console stops
    // The input stream is bad, however it went bad; a line that a failed read cut short did not
    // run. The console stops.
    kReadFailed,
    // A line was too long to be held: it did not run, and the command line is forgotten. Where it
    // cannot be unread (see CLineReader), the console stops.
    kTooLong,
    // A device ran out of room while it handled a line, which ran in part; the input is left just
    // past it, and the console stops.
    kOutOfRoom,
  };

  // Reads commands from in and prints replies on out; neither stream is owned. Throws
  // std::bad_alloc where there is no memory for the console.
  COperMaint(std::istream& in, std::ostream& out);
  ~COperMaint() override;

  // Sets the ids of the session controller and the database device, both 0 until then.
  void assign(long scid, long dbid);
  // Fills the command table; throws std::bad_alloc where there is no memory.
  void init();
  // The read loop: runs each line of the input until one of the endings, and notes which. On a
  // console that has not stopped, a later doit reads on where the input was left, an unread line
  // first, once the caller has cleared a stream that is not good. A command line longer than 1 MiB
  // (2^20 bytes) is forgotten as soon as its line has run without throwing, and when doit returns.
  void doit();
  // How the console stopped, or else how the last doit that returned ended. REQUIRES: a doit has
  // returned, or the console has stopped.
  CEnding ending() const;
  // Whether line is a command; one whose first word is no keyword is reported on standard error.
  // Any line that has a word becomes the command line.
  bool parse(std::string line);
  // Carries out the command line if the last parse of a line with a word accepted it, whether or
  // not the console has stopped; does nothing otherwise, or once the command line was forgotten. A
  // command with no action says "execute error" on standard error and stops the console (uexit).
  // What the copy of the line or the device throws passes through; where the device ran out of
  // room, execute stops the console (kOutOfRoom) first.
  void execute();
  // Prints a reply from device sender on the output stream, which takes nothing while not good.
  void receive(long sender, std::string message) override;
  // Stops the console (kExit) and says so on standard output.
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
  // Stops the console with ending, unless it has stopped.
  void stop(CEnding ending);
  // Drops the command line and the accepted command.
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
  bool m_exit;  // whether the console has stopped
  CEnding m_ending;
};

#endif  // CCSIM_OPER_H_
