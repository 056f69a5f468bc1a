/*
 * Checks that dtdAdditions(content, limit) counts the characters that entity references and
 * default attribute values add to a document with an internal DTD. It also checks what is left
 * uncounted, where counting stops once it passes the limit, and that very deep chains of entities
 * come out as too much. Byte-order marks, CR LF line ends and UTF-16 input are covered too.
 */
#include "xml/dtd_additions.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

// Puts the declarations in the internal subset of a DOCTYPE for root p, after an XML declaration,
// followed by the body.
QByteArray declared(const char* declarations, const char* body) {
  return QByteArray("<?xml version='1.0'?>\n<!DOCTYPE p [") + declarations + "]>\n" + body + "\n";
}

// Entities e0 to e<n-1>, each but the last naming the next; the last is "x".
QByteArray chain(int n) {
  QByteArray declarations;
  // For n = 3 this gives e0 as '&e1;' and e1 as '&e2;', and the last entity, e2, is 'x'.
  for (int i = 0; i + 1 < n; ++i)
    declarations += "<!ENTITY e" + QByteArray::number(i) + " '&e" + QByteArray::number(i + 1) + ";'>";
  declarations += "<!ENTITY e" + QByteArray::number(n - 1) + " 'x'>";
  return declared(declarations.constData(), "<p>&e0;</p>");
}

// Each case is a document and what reading it adds, as Qt's reader builds it.
TEST(DtdAdditionsTest, CountsWhatReferencesAndDefaultAttributesAdd) {
  const char* const entity = "<!ENTITY e 'abcd'>";
  struct Case {
    const char* name;
    QByteArray document;
    qint64 added;
    qint64 limit = 1000;
  };
  // Worked numbers: e is 4 characters, so three references add 12. b reads as 3+3+1 = 7
  // characters, so &b;&b; adds 14. Five references would add 20 against a limit of 10, and 11
  // (limit plus one) is returned. chain(200000) gives 1001 for the same reason.
  const Case cases[] = {
      {"no declaration", "<p>&amp;&#65;</p>", 0},
      {"a declaration of neither entities nor default values", declared("<!ELEMENT p ANY>", "<p/>"), 0},
      {"each reference its text, in an attribute and in text", declared(entity, "<p a='&e;'>&e;&e;</p>"), 12},
      {"references in an entity's text: its text as read",
       declared("<!ENTITY a 'xyz'><!ENTITY b '&a;&a;-'>", "<p>&b;&b;</p>"), 14},
      {"an ampersand from a character reference starts one",
       declared("<!ENTITY a 'abcd'><!ENTITY b '&#38;a;&#38;a;'>", "<p>&b;</p>"), 8},
      {"a parameter entity that declares the entity",
       declared("<!ENTITY % d \"<!ENTITY e 'abcd'>\"> %d;", "<p>&e;&e;</p>"), 8},
      {"none in comments, CDATA sections and processing instructions",
       declared(entity, "<p><!-- &e; --><![CDATA[&e;]]><?pi &e;?>&e;</p>"), 4},
      {"nothing for predefined, character or undeclared references",
       declared(entity, "<p>&lt;&#65;&x; & e;</p>"), 0},
      {"the default values of an element, for each of its start tags",
       declared("<!ATTLIST q a CDATA '12345' b CDATA \"xy\" c CDATA #IMPLIED>", "<p><q/><q a='1'></q><r/></p>"), 14},
      {"references in a default value", declared("<!ENTITY e 'abcd'><!ATTLIST q a CDATA '&e;&e;'>", "<p><q/></p>"),
       8},
      {"start tags in an entity's text get their default values",
       declared("<!ENTITY e '<q/><q/>'><!ATTLIST q a CDATA '12345'>", "<p>&e;</p>"), 18},
      {"an entity that refers to itself counts once", declared("<!ENTITY e 'ab&e;'>", "<p>&e;</p>"), 2},
      {"counting ends past the limit", declared(entity, "<p>&e;&e;&e;&e;&e;</p>"), 11, 10},
      {"entities nested 256 deep", chain(256), 1},
      {"nested deeper: too much, however deep, and measured without a stack of that depth", chain(200000), 1001},
      {"a byte-order mark and CR LF line ends",
       "\xef\xbb\xbf<?xml version='1.0'?>\r\n<!DOCTYPE p [\r\n<!ENTITY e 'abcd'>\r\n]>\r\n<p>&e;&e;&e;</p>\r\n", 12},
      {"a document in UTF-16",
       QTextCodec::codecForName("UTF-16")->fromUnicode(
           "<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE p [<!ENTITY e 'abcd'>]>\n<p>&e;&e;&e;</p>\n"),
       12},
  };
  // A failing case reports its name.
  for (const Case& c : cases) EXPECT_EQ(c.added, dtdAdditions(c.document, c.limit)) << c.name;
}

}  // namespace
