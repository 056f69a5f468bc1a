#pragma once

// Inputs are cut before their 17th reference. With more, values that repeat the one
// before multiply into millions of characters, and a run spends its time copying them
// into fresh memory instead of exploring the reader; texts at the length limit and
// stores at their bound have tests of their own (tests/data/hostile). An input of several
// files shares the bound: each function takes what is left of it.

#include "xml/dtd_additions.h"
#include "xml/xml_parser.h"

#include <QBuffer>
#include <QByteArray>
#include <QLatin1String>
#include <QXmlStreamReader>

#include <algorithm>

namespace fuzz {

constexpr int kMaxReferences = 16;

// For readers that take the text as it is (property files): "${" as written.
inline QByteArray withBoundedReferences(const QByteArray& input, int bound = kMaxReferences) {
  int at = -1;
  for (int count = 0; count <= bound; ++count) {
    at = input.indexOf("${", at + 1);
    if (at < 0) return input;
  }
  return input.left(at);
}

// The references in the attributes of what the XML reader makes of the bytes, read as
// the job and 'build rules' readers read them (only attributes are expanded as a file is
// read). Counting stops past the bound; within then holds the characters read before the
// element that passed it.
inline int xmlReferences(const QByteArray& input, qint64* within = nullptr, int bound = kMaxReferences) {
  QBuffer buffer;
  buffer.setData(input);
  if (!buffer.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  QXmlStreamReader reader(&buffer);
  const QLatin1String lead("${");
  int count = 0;
  while (!reader.atEnd()) {
    const qint64 before = reader.characterOffset();
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    for (const QXmlStreamAttribute& attribute : reader.attributes()) count += attribute.value().count(lead);
    if (count > bound) {
      if (within) *within = before;
      break;
    }
  }
  return count;
}

// For the XML readers: "${" as written (a job may load itself as a property file) and as
// decoded ("&#36;{", an entity, another encoding). A character takes at least one byte,
// so as many bytes as the characters read before the element that passed the bound hold
// no more than the bound; an input that still does is left out. An input whose
// declaration adds more than the readers take is left as it is: they refuse it before
// they build anything, and counting would build all of it here.
inline bool refusedForItsDeclaration(const QByteArray& input) {
  return dtdAdditions(input, XmlParser::kMaxDeclarationAdditions) > XmlParser::kMaxDeclarationAdditions;
}

inline QByteArray withBoundedXmlReferences(const QByteArray& input, int bound = kMaxReferences) {
  const QByteArray raw = withBoundedReferences(input, bound);
  if (refusedForItsDeclaration(raw)) return raw;
  qint64 within = 0;
  if (xmlReferences(raw, &within, bound) <= bound) return raw;
  const QByteArray cut = raw.left(static_cast<int>(within));
  return xmlReferences(cut, nullptr, bound) <= bound ? cut : QByteArray();
}

// The references of an input as the bound counts them.
inline int referencesIn(const QByteArray& input) {
  const int written = input.count("${");
  return refusedForItsDeclaration(input) ? written : std::max(written, xmlReferences(input));
}

}  // namespace fuzz
