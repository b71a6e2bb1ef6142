#include "tests/support/xml_document.h"

namespace test_support {

XmlDocument ParseXml(const std::string&) {
  XmlDocument document;
  // The suite runs under Wine there, where Debian's python3 is out of reach;
  // the Linux run parses the same pictures.
  document.m_Skipped = "no XML parser in the Windows build's test run";
  return document;
}

}  // namespace test_support
