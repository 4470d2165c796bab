// The session controller: on the bus it prints what it is sent as a device line and answers
// nothing. It also has a handler of its own for session commands, reached by a direct call.

#ifndef CCSIM_SC_H_
#define CCSIM_SC_H_

#include <string>

#include "mesbus.h"

class CSessionCon : public CMessageBus {
 public:
  CSessionCon();
  ~CSessionCon() override;

  // Sets the database device's id.
  void assign(long dbid);

  // The bus handler stays the default device line.
  using CMessageBus::receive;

  // Reads a device id, a command word and an argument from message. CALL sends
  // "SC: call initiated: " and the argument to that id, DISC "SC: active call cleared" directly
  // followed by the argument; any other word sends nothing. When the word or the argument is
  // missing, "SC: bad parameters" goes to the id; when no id can be read, nothing is sent.
  void receive(std::string message);

 private:
  long m_dbid;
};

#endif  // CCSIM_SC_H_
