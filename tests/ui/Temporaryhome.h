#pragma once
// The user's home directory moved into a test's own directory: where the pickers start
// depends on it, and a test must not depend on the home of whoever runs it.

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <string>

namespace qln::test {

// HOME is `dir` (made when missing) while this lives; then it is what it was.
class TTemporaryHome {
 public:
  explicit TTemporaryHome(const std::string& dir) : Previous_(qgetenv("HOME")) {
    std::filesystem::create_directories(dir);
    qputenv("HOME", QByteArray::fromStdString(dir));
  }
  ~TTemporaryHome() { qputenv("HOME", Previous_); }
  TTemporaryHome(const TTemporaryHome&) = delete;
  TTemporaryHome& operator=(const TTemporaryHome&) = delete;

 private:
  QByteArray Previous_;
};

}  // namespace qln::test
