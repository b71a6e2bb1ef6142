"""Parses one file as XML with lxml and writes its elements line by line
for tests/support/xml_document.cc: "E depth tag", "A name value" and
"T text" (the element's own text and that of its children, in order), each
field escaped (backslash, tab and newline). A file that is not well-formed
XML: exit 1 and the parser's message on standard output."""

import sys

from lxml import etree


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    parser = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=True)
    try:
        root = etree.parse(sys.argv[1], parser).getroot()
    except etree.XMLSyntaxError as error:
        sys.stdout.write(escaped(str(error)) + "\n")
        return 1
    out = []

    def walk(element, depth):
        if not isinstance(element.tag, str):
            return
        out.append("E\t%d\t%s" % (depth, escaped(etree.QName(element).localname)))
        for name, value in element.attrib.items():
            out.append("A\t%s\t%s" % (escaped(etree.QName(name).localname), escaped(value)))
        out.append("T\t" + escaped("".join(element.itertext())))
        for child in element:
            walk(child, depth + 1)

    walk(root, 0)
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
