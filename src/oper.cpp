#include "oper.h"

#include <iostream>
#include <new>
#include <string_view>

#include "fdstream.h"
#include "output.h"
#include "words.h"

using ccsim::putline;

COperMaint::COperMaint(std::istream& in, std::ostream& out)
    : m_scid(0), m_dbid(0), m_in(in), m_out(out), m_exit(false) {
  init();
  m_cmd = m_cmdtab.end();
}

COperMaint::~COperMaint() = default;

void COperMaint::assign(long scid, long dbid) {
  m_scid = scid;
  m_dbid = dbid;
}

void COperMaint::init() {
  m_cmdtab.insert(
      {{"REG", 1}, {"UNREG", 2}, {"CALL", 3}, {"DISC", 4}, {"LACT", 5}, {"LREG", 6}, {"EXIT", 7}});
}

void COperMaint::doit() {
  // One buffer for every line: once it has grown to the longest line, reading allocates nothing.
  // A buffer grown past kReuse is given back as soon as parse has kept its line, so that a huge
  // line is held twice at most while it runs (the kept line and the message sent), and the kept
  // copy once the line has run, so that nothing of a huge line is held while the next ones run.
  constexpr std::size_t kReuse = 1 << 20;
  ccsim::CLineReader reader(m_in);
  std::string line;
  while (!m_exit && reader.next(line)) {
    try {
      const bool accepted = parse(line);
      if (line.capacity() > kReuse) std::string().swap(line);
      if (accepted) execute();
    } catch (const std::bad_alloc&) {
      // Keeping or sending the line needs a copy of it, which did not fit: the line cannot be
      // run, and neither can the rest of the input.
      m_in.setstate(std::ios::badbit);
      return;
    }
    if (m_cmdline.capacity() > kReuse) {
      // The line has run; with its copy gone there is no accepted command to carry out again.
      std::string().swap(m_cmdline);
      m_cmd = m_cmdtab.end();
    }
  }
}

bool COperMaint::parse(const std::string& line) {
  const std::string_view word = ccsim::firstword(line);
  if (word.empty()) return false;
  m_cmdline.assign(line);
  m_cmd = m_cmdtab.find(word);
  if (m_cmd == m_cmdtab.end()) {
    putline(std::cerr, word, ": command not found");
    return false;
  }
  return true;
}

void COperMaint::execute() {
  // Without an accepted command there is nothing to carry out.
  if (m_cmd == m_cmdtab.end()) return;
  switch (m_cmd->second) {
    case 1:
    case 2:
    case 6:
      send(m_dbid, m_cmdline);
      break;
    case 3:
    case 4:
    case 5:
      send(m_scid, m_cmdline);
      break;
    case 7:
      uexit();
      break;
    default:
      putline(std::cerr, "execute error");
      uexit();
      break;
  }
}

void COperMaint::receive(long sender, std::string message) {
  putline(m_out, "OperMaint output from ", ccsim::CDecimal(sender).view(), ", message: ", message);
}

void COperMaint::uexit() {
  m_exit = true;
  putline(std::cout, "Exiting on user request");
}
