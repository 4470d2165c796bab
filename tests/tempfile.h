// A temporary file for the tests that read through a descriptor.

#ifndef CCSIM_TESTS_TEMPFILE_H_
#define CCSIM_TESTS_TEMPFILE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// A temporary file holding text, open for reading from its start; closed when it goes.
class CTempFile {
 public:
  explicit CTempFile(const std::string& text) : m_file(std::tmpfile()) {
    EXPECT_NE(m_file, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), m_file), text.size());
    std::fflush(m_file);
    EXPECT_EQ(lseek(fd(), 0, SEEK_SET), 0);
  }
  ~CTempFile() { std::fclose(m_file); }
  CTempFile(const CTempFile&) = delete;
  CTempFile& operator=(const CTempFile&) = delete;
  int fd() const { return fileno(m_file); }

 private:
  std::FILE* m_file;
};

#endif  // CCSIM_TESTS_TEMPFILE_H_
