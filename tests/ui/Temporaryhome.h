#pragma once
// The user's home directory, or another directory the program finds through the
// environment, moved into a test's own directory: where the pickers start and where the
// window keeps its size depend on them, and a test must not depend on, or change, those of
// whoever runs it.

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <string>

namespace qln::test {

// The environment variable `name` is `value` while this lives; then it is what it was.
class TScopedEnvironment {
 public:
  TScopedEnvironment(const char* name, const std::string& value)
      : Name_(name), Had_(qEnvironmentVariableIsSet(name)), Previous_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~TScopedEnvironment() {
    if (Had_)
      qputenv(Name_, Previous_);
    else
      qunsetenv(Name_);
  }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

 private:
  const char* Name_;
  bool Had_;
  QByteArray Previous_;
};

// HOME is `dir` (made when missing) while this lives; then it is what it was.
class TTemporaryHome {
 public:
  explicit TTemporaryHome(const std::string& dir) : Home_("HOME", Made(dir)) {}

 private:
  static const std::string& Made(const std::string& dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  TScopedEnvironment Home_;
};

}  // namespace qln::test
