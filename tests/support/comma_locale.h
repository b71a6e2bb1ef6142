// Sets the process locale to one that writes a decimal comma, for the life
// of a scope, and puts the previous one back.
//
// The C locale is set by name, trying the names the platforms know a German
// locale by ("de_DE.UTF-8" from Debian's locales-all, "German_Germany.1252"
// on Windows). The C++ global locale gets a numpunct facet with ',' as the
// decimal point, so that streams imbued with it write a comma on every
// platform (MinGW's library knows no named locales but "C").
//
//   CommaLocale locale;
//   ASSERT_TRUE(locale.Ok()) << locale.Why();
//
// Not thread-safe: the locale belongs to the whole process.
#ifndef VELMARIS_TESTS_SUPPORT_COMMA_LOCALE_H_
#define VELMARIS_TESTS_SUPPORT_COMMA_LOCALE_H_

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>

class CommaLocale {
 public:
  CommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    m_SavedC = previous != nullptr ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE",
                             "German_Germany.1252", "de-DE"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        m_Name = name;
        break;
      }
    }
    char check[32];
    std::snprintf(check, sizeof check, "%.1f", 0.3);
    m_COk = !m_Name.empty() && std::string(check) == "0,3";
    m_SavedCxx = std::locale::global(
        std::locale(std::locale::classic(), new CommaPoint));
  }
  ~CommaLocale() {
    std::locale::global(m_SavedCxx);
    std::setlocale(LC_ALL, m_SavedC.c_str());
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool Ok() const { return m_COk; }
  std::string Why() const {
    if (m_Name.empty()) {
      return "no German locale is installed (Debian package locales-all)";
    }
    return "the locale " + m_Name + " writes no decimal comma";
  }

 private:
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };

  std::string m_SavedC;
  std::string m_Name;
  std::locale m_SavedCxx;
  bool m_COk = false;
};

#endif  // VELMARIS_TESTS_SUPPORT_COMMA_LOCALE_H_
