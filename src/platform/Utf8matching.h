#pragma once
// File names are UTF-8 whatever locale the process runs in, so wildcards match in
// C.UTF-8 while a TUtf8Matching lives: "?" is one character, "[...]" ranges go by code
// point, and the result is the same with and without a window. The locale is loaded once a
// process: a walk over a tree matches in every folder, and loading it costs some thirty
// system calls. Switching to it costs two thread-local stores.

#include <locale.h>

namespace qln {

class TUtf8Matching {
 public:
  TUtf8Matching() : Locale_(Utf8Locale()) {
    if (Locale_) Previous_ = uselocale(Locale_);
  }
  ~TUtf8Matching() {
    if (Locale_) uselocale(Previous_);
  }
  TUtf8Matching(const TUtf8Matching&) = delete;
  TUtf8Matching& operator=(const TUtf8Matching&) = delete;

 private:
  static locale_t Utf8Locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
    return locale;
  }

  locale_t Locale_;
  locale_t Previous_ = LC_GLOBAL_LOCALE;
};

}  // namespace qln
