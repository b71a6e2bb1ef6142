// A picture or page read back as the XML it claims to be: parsed by a real
// parser (lxml, through Debian's python3), so that markup that only looks
// right to a substring search fails, and handed back as elements whose
// attributes and text the test can check as data.
//
//   const test_support::XmlDocument doc = test_support::ParseXml(svg);
//   ASSERT_EQ(doc.m_Error, "");
//   for (const XmlElement* line : doc.m_Root.All("polyline")) ...
//
// Where the platform's test run has no such parser (the Windows build under
// Wine), m_Skipped says so and nothing is parsed.
#ifndef VELMARIS_TESTS_SUPPORT_XML_DOCUMENT_H_
#define VELMARIS_TESTS_SUPPORT_XML_DOCUMENT_H_

#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct XmlElement {
  std::string m_Tag;  // without its namespace
  std::vector<std::pair<std::string, std::string>> m_Attributes;
  std::string m_Text;  // every text inside, children's included, in order
  std::vector<XmlElement> m_Children;

  // The attribute's value; nullptr when the element has none of that name.
  const std::string* Attribute(const std::string& name) const;
  // This element and every one below it with the tag, in document order.
  std::vector<const XmlElement*> All(const std::string& tag) const;
};

struct XmlDocument {
  std::string m_Error;    // the parser's message when the text is not XML
  std::string m_Skipped;  // why nothing was parsed here
  XmlElement m_Root;
};

// Parses `text` (UTF-8) as a whole XML document.
XmlDocument ParseXml(const std::string& text);

// Reads what tests/support/xml_dump.py writes (for the platform files).
XmlDocument ReadXmlDump(const std::string& dump);

}  // namespace test_support

#endif  // VELMARIS_TESTS_SUPPORT_XML_DOCUMENT_H_
