/*
 * Supplies the opening and closing markup around a report body, either as a whole document or as a
 * single element for another page. Both forms draw on one style sheet, which the fragment form
 * passes through ScopedStyle first. The caller writes the body between the matching start and end
 * calls.
 */
#include "render/html_page.h"

#include "render/scoped_style.h"

namespace velmaris {

namespace {

// The pieces join into one string with no separators, so each rule must bring its own braces and
// semicolons. Keep "<" and "&" out of it: an XML parser would read them as markup inside the style
// element.
const char kStyle[] =
    ":root{color-scheme:light dark;--fg:#1a1a1a;--bg:#ffffff;--muted:#555555;"
    "--line:#c8ccd2;--head:#eef1f5;--old:#ffe1de;--new:#dcf3dc;"
    "--finding:#b3261e;--finding-bg:#fff4d6}"
    "@media (prefers-color-scheme: dark){:root{--fg:#e6e6e6;--bg:#16191e;"
    "--muted:#b4b4b4;--line:#3b414a;--head:#232831;--old:#4d2522;"
    "--new:#1f4227;--finding:#ff8a80;--finding-bg:#3d3418}}"
    "body{font-family:sans-serif;font-size:14px;color:var(--fg);"
    "background:var(--bg);margin:24px;max-width:1150px}"
    "h1{font-size:20px;margin:0 0 12px}"
    "h2{font-size:16px;margin:22px 0 6px}"
    "p{margin:4px 0}"
    ".muted{color:var(--muted)}"
    "table{border-collapse:collapse;margin:4px 0 10px}"
    "th,td{border:1px solid var(--line);padding:2px 8px;text-align:left;"
    "vertical-align:top}"
    "th{background:var(--head);font-weight:600}"
    "td{white-space:pre-wrap}"
    "th.indent{padding-left:24px}"
    "table.timetable td{text-align:right;font-variant-numeric:tabular-nums}"
    "td.old,del{background:var(--old)}"
    "td.new,ins{background:var(--new)}"
    "del,ins{text-decoration:none}"
    "td.changed{outline:2px solid var(--finding);outline-offset:-2px}"
    "td.finding{background:var(--finding-bg);"
    "box-shadow:inset 3px 0 0 var(--finding)}"
    "ul.findings{margin:2px 0 10px;padding-left:20px;color:var(--finding)}"
    "figure{margin:0 0 12px}"
    "figure svg{display:block;max-width:100%;height:auto}"
    "@media print{@page{size:A4;margin:14mm}"
    "body{margin:0;max-width:none;font-size:11px}"
    "section,figure,table.values{break-inside:avoid}"
    "tr{break-inside:avoid}thead{display:table-header-group}"
    "h2{break-after:avoid}}";

}  // namespace

std::string HtmlPage::Start(const std::string& title_markup) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<title>";
  // The title goes in twice, here and in the heading. An HTML parser shows tags inside a title
  // element as plain text, so pass escaped text without elements.
  out += title_markup;
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>";
  out += title_markup;
  out += "</h1>\n";
  return out;
}

std::string HtmlPage::End() { return "</body>\n</html>\n"; }

std::string HtmlPage::FragmentStart(const std::string& title_markup) {
  std::string out = "<div class=\"";
  out += kFragmentClass;
  out += "\">\n<style>";
  // The selector prefix must name the same element and class as the div opened above, or the rules
  // would no longer match the fragment's content.
  out += ScopedStyle::Scope(kStyle, std::string("div.") + kFragmentClass);
  out += "</style>\n<h1>";
  out += title_markup;
  out += "</h1>\n";
  return out;
}

std::string HtmlPage::FragmentEnd() { return "</div>\n"; }

}  // namespace velmaris
