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

class COperMaint : private CMessageBus {
 public:
  // Reads commands from in and prints replies on out; neither stream is owned.
  COperMaint(std::istream& in, std::ostream& out);
  ~COperMaint() override;

  // Sets the ids of the session controller and the database device, both 0 until then.
  void assign(long scid, long dbid);
  // Fills the command table.
  void init();
  // The read loop: runs each line of the input until EXIT, end of input or a failed read. A line
  // that a failed read cuts short is not run; nor is a line that does not fit, in the memory
  // available or in a string, which ends the loop too (see didnotfit). An input read through a
  // CReadBuf gets either line back. A device that fails for want of room while it handles a line
  // ends the loop without giving the line back (see devicefailed). Neither std::bad_alloc nor
  // std::length_error leaves doit; any other exception passes through unchanged: what a device
  // of another kind throws, or std::ios_base::failure from a stream whose exceptions() ask for it.
  void doit();
  // Whether the last doit stopped at a line that did not fit, in the memory available or in a
  // string, before anything of it reached a device: that line and the rest of the input were not
  // run, and execute does nothing until a line is parsed again. An input read through a CReadBuf
  // is left at the start of that line. Only a CReadBuf tells such a line apart: on other stream
  // buffers std::getline takes a failed allocation for a failed read, and the loop ends as at
  // one.
  bool didnotfit() const;
  // Whether the console stopped because the device that handled a line threw std::bad_alloc or
  // std::length_error: that line ran in part and stays the command line, the rest of the input
  // is not run, and the input is left just past that line.
  bool devicefailed() const;
  // Whether line is a command; a line that has a word is kept as the current command line, and
  // one whose first word is no keyword is reported on standard error.
  bool parse(std::string line);
  // Carries out the command that the last successful parse accepted; does nothing when the last
  // line with a word was no command, or no line has been parsed. A device that fails for want of
  // room while it handles the line stops the console (see devicefailed); the copy of the line
  // for the device, made before it, throws std::bad_alloc when there is no memory for it. Within
  // doit, a command line longer than 1 MiB (2^20 bytes) is forgotten once it has run, so that a
  // later execute does nothing.
  void execute();
  // Prints a reply from device sender on the output stream.
  void receive(long sender, std::string message) override;
  // Stops the read loop and says so on standard output.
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
  bool m_didnotfit;
  bool m_devicefailed;
};

#endif  // CCSIM_OPER_H_
